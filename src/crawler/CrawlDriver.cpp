/*
 * Holds the process-wide crawl state in file-level flags and starts the crawl of a project. run
 * and checkDbSize switch crawling on or off against the database size guard, and
 * stopOnStoreFailure switches it off when a write fails. Both defer their message to the event
 * loop behind a pending flag, so a burst of workers reporting at once yields one prompt.
 * startProject empties the project's queue and refills it from its stored URLs or, failing that,
 * its main URL, then may ask whether to start. currentActivity combines the flag, the pool's busy
 * scan and a count of open queue entries for hasEnded to judge.
 */
#include "crawler/CrawlDriver.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTimer>

#include "crawler/CrawlerPool.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/SqlDatabase.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/DbTransaction.h"
#include "store/ProjectRecord.h"

namespace {

// Holds only the last value passed to setCrawlerBusy, not a live scan of the workers.
bool crawlerBusyAtRefresh = false;

bool crawlRunning = false;
// Each pending flag is set when a message is queued and cleared when the queued call runs, so at
// most one message of each kind waits at a time.
bool tooLargeMessagePending = false;
bool storeFailureMessagePending = false;

void showTooLargeMessage()
{
    Prompt::message(Connections::tooLargeMessage(), QString(), Prompt::Icon::Critical);
}

/// Queues the project's known URLs in their stored order; false when the project has none.
Result<bool> queueKnownUrls(qint32 projectId)
{
    // Ordering by UrlId after URL makes rows with equal URL text come out in a fixed order.
    QSqlQuery rows =
        Connections::query(Connections::main(),
                           QStringLiteral("SELECT FullURL, Crawl FROM [TAB]URLs WHERE ProjectId = ? "
                                          "ORDER BY URL, UrlId"),
                           {projectId});
    // One commit for all the adds: a project may know many thousand URLs.
    DbTransaction transaction(Connections::queue());
    bool any = false;
    while (rows.next()) {
        // Set for every row, even one with an empty FullURL, so a project whose rows all have
        // empty URLs still counts as knowing URLs and gets no main URL queued.
        any = true;
        const QString url = SqlValues::nzString(rows.value(0));
        if (url.isEmpty())
            continue;
        // A nonzero Crawl column passes true; the first failing add returns its error at once,
        // before any commit.
        if (Result<void> added = CrawlerQueue::add(
                projectId, url, QStringLiteral("[URL-List]"), SqlValues::nzLong(rows.value(1)) != 0);
            !added)
            return added.error();
    }
    // No commit is tried when the transaction never became active; the result then rests on the
    // adds alone.
    if (transaction.isActive() && !transaction.commit())
        return Error{transaction.error().nativeErrorCode().toInt(), transaction.error().text()};
    return any;
}

} // namespace

void CrawlDriver::run()
{
    // Checked before the flag is set, and the flag is cleared, so a refused start also switches
    // off a crawl that was on.
    if (Connections::isTooLarge(kCrawlDbLimitMB)) {
        crawlRunning = false;
        showTooLargeMessage();
        return;
    }
    crawlRunning = true;
}

void CrawlDriver::pause()
{
    crawlRunning = false;
}

bool CrawlDriver::isRunning()
{
    return crawlRunning;
}

void CrawlDriver::checkDbSize()
{
    // Short-circuits: while crawling is off the file size is not even measured.
    if (!crawlRunning || !Connections::isTooLarge(kCrawlDbLimitMB))
        return;
    // Off first, so that the other workers take nothing more and do not ask again.
    crawlRunning = false;
    Log::write(QStringLiteral("Crawl_CheckDbSize"),
               QStringLiteral("Database file above the size limit: crawling paused"));
    if (tooLargeMessagePending)
        return;
    tooLargeMessagePending = true;
    // Zero delay with the application object as context: the message runs later in the event loop,
    // after the calling worker has returned.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        tooLargeMessagePending = false;
        showTooLargeMessage();
    });
}

void CrawlDriver::stopOnStoreFailure(const Error& error)
{
    crawlRunning = false;
    Log::write(QStringLiteral("Crawl_StoreFailure"),
               QStringLiteral("Crawling paused: the database could not be written (%1): %2")
                   .arg(error.code)
                   .arg(error.detail));
    if (storeFailureMessagePending)
        return;
    storeFailureMessagePending = true;
    // From the event loop, so that no worker waits on it; the workers failing meanwhile add no message.
    QTimer::singleShot(0, QCoreApplication::instance(), [detail = error.detail] {
        storeFailureMessagePending = false;
        Prompt::message(
            Strings::replaceParams(Translator::text(6141), detail), QString(), Prompt::Icon::Critical);
    });
}

void CrawlDriver::startProject(qint32 projectId, bool quiet)
{
    CrawlerQueue::remove(projectId, QString());
    CrawlerPool::updateSettings();

    ProjectRecord project;
    if (!project.load(projectId)) {
        // Nothing to crawl: a missing project would only queue its stand-in texts.
        Log::write(QStringLiteral("Crawl_StartProject"), QStringLiteral("No project %1").arg(projectId));
        return;
    }
    const QString abortedFile = project.abortedFileName();
    // Removed so that a new crawl starts without the previous run's aborted record.
    if (QFile::exists(abortedFile))
        QFile::remove(abortedFile);

    const Result<bool> known = queueKnownUrls(projectId);
    if (!known) {
        // The queue may be partly refilled by now; crawling is switched off instead of asking to
        // start.
        CrawlDriver::stopOnStoreFailure(known.error());
        return;
    }
    if (!*known) {
        if (Result<void> added =
                CrawlerQueue::add(projectId, project.mainUrl(), QStringLiteral("[Main URL]"), true);
            !added) {
            CrawlDriver::stopOnStoreFailure(added.error());
            return;
        }
    }

    // No question when quiet, or when crawling is on already.
    if (quiet || crawlRunning)
        return;
    if (Prompt::yesNo(Translator::text(621) + QStringLiteral("\n\n") + Translator::text(622),
                      QString(),
                      true,
                      Prompt::Icon::Information))
        CrawlDriver::run();
}

bool CrawlDriver::hasEnded(const CrawlActivity& activity)
{
    // An uncounted queue (-1) never equals 0, so a crawl whose open entries cannot be counted is
    // never judged ended.
    return activity.crawling && !activity.workerBusy && activity.openEntries == 0;
}

CrawlActivity CrawlDriver::currentActivity(qint32 projectId)
{
    CrawlActivity activity;
    activity.crawling = crawlRunning;
    activity.workerBusy = CrawlerPool::anyBusy();
    // Stays -1 when the queue is closed or the count fails, which keeps hasEnded false.
    activity.openEntries = -1;
    // Closed while a database switch waits on a question: nothing is known until the next one is open.
    if (!Connections::queue().isOpen())
        return activity;
    QString sql = QStringLiteral("SELECT COUNT(*) FROM [TAB]CrawlerQueue WHERE State IN (0, 1)");
    QVariantList values;
    // Project 0 counts the open entries of every project.
    if (projectId != 0) {
        sql += QStringLiteral(" AND ProjectId = ?");
        values << projectId;
    }
    const QVariant open = Connections::scalar(Connections::queue(), sql, values);
    activity.openEntries = open.isValid() ? open.toLongLong() : -1;
    return activity;
}

bool CrawlDriver::crawlerBusy()
{
    return crawlerBusyAtRefresh;
}

void CrawlDriver::setCrawlerBusy(bool busy)
{
    crawlerBusyAtRefresh = busy;
}
