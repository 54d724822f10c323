#include "crawler/CrawlDriver.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTimer>

#include "crawler/CrawlerPool.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/clsXTranslator.h"
#include "foundation/modXDAO.h"
#include "store/CrawlDb.h"
#include "store/CrawlerQueue.h"
#include "store/DbTransaction.h"
#include "store/clsCProject.h"

bool g_blnCrawlerBusy = false;

namespace {

bool g_crawlRunning = false;
bool g_tooLargeMessagePending = false;

void showTooLargeMessage()
{
    Prompt::message(CrawlDb_TooLargeMessage(), QString(), Prompt::Icon::Critical);
}

/// Queues the project's known URLs in their stored order; false when the project has none.
bool queueKnownUrls(qint32 projectId)
{
    QSqlQuery rows = CrawlDb_Query(g_objDbMain(),
                                   QStringLiteral("SELECT FullURL, Crawl FROM [TAB]URLs WHERE ProjectId = ? "
                                                  "ORDER BY URL, UrlId"),
                                   {projectId});
    // One commit for all the adds: a project may know many thousand URLs.
    DbTransaction transaction(g_objDbQueue());
    bool any = false;
    while (rows.next()) {
        any = true;
        const QString url = Db_NzString(rows.value(0));
        if (url.isEmpty())
            continue;
        Queue_Add(projectId, url, QStringLiteral("[URL-List]"), Db_NzLong(rows.value(1)) != 0);
    }
    if (transaction.isActive())
        transaction.commit();
    return any;
}

} // namespace

void Crawl_Run()
{
    if (CrawlDb_IsTooLarge(kCrawlDbLimitMB)) {
        g_crawlRunning = false;
        showTooLargeMessage();
        return;
    }
    g_crawlRunning = true;
}

void Crawl_Pause()
{
    g_crawlRunning = false;
}

bool Crawl_IsRunning()
{
    return g_crawlRunning;
}

void Crawl_CheckDbSize()
{
    if (!g_crawlRunning || !CrawlDb_IsTooLarge(kCrawlDbLimitMB))
        return;
    // Off first, so that the other workers take nothing more and do not ask again.
    g_crawlRunning = false;
    Log_Write(QStringLiteral("Crawl_CheckDbSize"),
              QStringLiteral("Database file above the size limit: crawling paused"));
    if (g_tooLargeMessagePending)
        return;
    g_tooLargeMessagePending = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        g_tooLargeMessagePending = false;
        showTooLargeMessage();
    });
}

void Crawl_StartProject(qint32 projectId, bool quiet)
{
    Queue_Delete(projectId, QString());
    Crawlers_UpdateSettings();

    clsCProject project;
    if (!project.GetProject(projectId)) {
        // Nothing to crawl: a missing project would only queue its stand-in texts.
        Log_Write(QStringLiteral("Crawl_StartProject"), QStringLiteral("No project %1").arg(projectId));
        return;
    }
    const QString abortedFile = project.FileName_Aborted();
    if (QFile::exists(abortedFile))
        QFile::remove(abortedFile);

    if (!queueKnownUrls(projectId))
        Queue_Add(projectId, project.MainUrl(), QStringLiteral("[Main URL]"), true);

    if (quiet || g_crawlRunning)
        return;
    if (Prompt::yesNo(g_objTranslator.T(621) + QStringLiteral("\n\n") + g_objTranslator.T(622),
                      QString(),
                      true,
                      Prompt::Icon::Information))
        Crawl_Run();
}

bool Crawl_HasEnded(const CrawlActivity& activity)
{
    return activity.crawling && !activity.workerBusy && activity.openEntries == 0;
}

CrawlActivity Crawl_CurrentActivity(qint32 projectId)
{
    CrawlActivity activity;
    activity.crawling = g_crawlRunning;
    activity.workerBusy = Crawlers_AnyBusy();
    QString sql = QStringLiteral("SELECT COUNT(*) FROM [TAB]CrawlerQueue WHERE State IN (0, 1)");
    QVariantList values;
    if (projectId != 0) {
        sql += QStringLiteral(" AND ProjectId = ?");
        values << projectId;
    }
    const QVariant open = CrawlDb_Scalar(g_objDbQueue(), sql, values);
    activity.openEntries = open.isValid() ? open.toLongLong() : -1;
    return activity;
}
