#include "crawler/CrawlWorker.h"

#include <climits>
#include <cmath>

#include <QRandomGenerator>
#include <QTimer>

#include "crawler/CrawlDriver.h"
#include "crawler/CrawlStep.h"
#include "crawler/FetchOptions.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/UrlRules.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/DbTransaction.h"
#include "store/ProjectRecord.h"
#include "store/ProjectRows.h"
#include "store/UrlStore.h"

namespace {

constexpr int kIdleIntervalMs = 200;
constexpr double kUrlPriority = 0.5;

/// The project of the entry no longer exists: its entries are removed instead of being fetched.
/// Null: the projects could not be read, so nothing is decided.
std::optional<bool> projectExists(qint32 projectId)
{
    const QVariant count =
        Connections::scalar(Connections::main(),
                            QStringLiteral("SELECT COUNT(*) FROM [TAB]Projects WHERE ProjectId = ?"),
                            {projectId});
    if (!count.isValid())
        return std::nullopt;
    return count.toLongLong() > 0;
}

Error transactionError(const DbTransaction& transaction)
{
    return Error{transaction.error().nativeErrorCode().toInt(), transaction.error().text()};
}

} // namespace

CrawlWorker::CrawlWorker(int crawlerId, QObject* parent)
    : QObject(parent)
    , m_crawlerId(crawlerId)
    , m_crawler(new CrawlStep(this))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("frmCrawler"));
    // The network settings reach a worker only here: a later change takes effect with a new pool.
    FetchOptions options = FetchOptions::fromSettings();
    options.TimeoutSec = Settings::current().TimeoutSec;
    m_crawler->setFetchOptions(options);
    connect(m_crawler, &CrawlStep::finished, this, &CrawlWorker::onCrawled);

    m_timer->setObjectName(QStringLiteral("tiCrawler"));
    m_timer->setSingleShot(true);
    // The pause is the only limit of a crawl at a short wait: keep it to the millisecond.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &CrawlWorker::onTick);
    armTimer();
}

CrawlWorker::~CrawlWorker()
{
    shutDown();
}

void CrawlWorker::forgetProject(qint32 projectId)
{
    if (m_state.projectId == projectId)
        m_state.projectId = 0;
}

void CrawlWorker::shutDown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_timer->stop();
    disconnect(m_crawler, nullptr, this, nullptr);
    if (m_working) {
        m_working = false;
        putBack();
    }
    m_statusUrl.clear();
}

int CrawlWorker::drawInterval(double averageWaitSecs, double random)
{
    const double ms = std::round((random * 1.4 + 0.3) * 1000.0 * averageWaitSecs);
    if (!(ms >= 1))
        return kIdleIntervalMs;
    return ms >= double(INT_MAX) ? INT_MAX : int(ms);
}

void CrawlWorker::armTimer()
{
    if (m_shutDown)
        return;
    m_timer->start(
        drawInterval(Settings::current().AverageWait, QRandomGenerator::global()->generateDouble()));
}

void CrawlWorker::onTick()
{
    if (m_shutDown)
        return;
    if (!takeNext()) {
        m_statusUrl.clear();
        armTimer();
        emit tickDone(m_crawlerId);
        return;
    }
    // The timer stays off until the page is done, so that the worker never takes a second entry.
    m_statusUrl = m_state.entry.FullURL;
    m_working = true;
    if (!m_crawler->start(m_state.entry.FullURL))
        onCrawled();
}

void CrawlWorker::onCrawled()
{
    if (!m_working)
        return;
    m_working = false;
    storeResult();
    armTimer();
    emit tickDone(m_crawlerId);
}

bool CrawlWorker::reloadProject(qint32 projectId)
{
    ProjectRecord project;
    if (!project.load(projectId))
        return false;
    m_state.projectId = projectId;
    m_state.mainUrl = project.mainUrl();
    m_state.removeSlash = project.removeSlash();
    m_state.reloadSettings = false;
    m_state.actionError404 = project.actionError404();

    CrawlRules rules;
    rules.mainUrl = project.mainUrl();
    rules.caseSensitive = project.caseSensitive();
    rules.removeHtmlComments = project.removeHtmlComments();
    rules.custom404 = project.custom404();
    rules.extensionsCrawl = project.extensionCrawlList();
    rules.extensionsCheck = project.extensionCheckList();
    rules.banUrls = ProjectRows::banUrls(projectId);
    rules.paramDrop = ProjectRows::paramDrop(projectId);
    rules.paramRemove = ProjectRows::paramRemove(projectId);
    m_crawler->setRules(rules);
    return true;
}

bool CrawlWorker::takeNext()
{
    if (!CrawlDriver::isRunning())
        return false;
    QueueEntry entry;
    switch (CrawlerQueue::takeNext(entry)) {
    case TakeResult::Taken:
        break;
    case TakeResult::Empty:
        return false;
    case TakeResult::Failed:
        // Without this the crawl would neither advance nor end; the queue logged the database's reason.
        CrawlDriver::stopOnStoreFailure(Error{0, QStringLiteral("the crawler queue cannot be read")});
        return false;
    }

    if ((m_state.reloadSettings || m_state.projectId != entry.ProjectId) && !reloadProject(entry.ProjectId)) {
        const std::optional<bool> exists = projectExists(entry.ProjectId);
        if (exists.has_value() && !*exists) {
            // Its entries would otherwise stay in work forever; nobody could see their results.
            Log::write(
                QStringLiteral("Crawler_GetNext"),
                QStringLiteral("Queue entries of the deleted project %1 removed").arg(entry.ProjectId));
            CrawlerQueue::remove(entry.ProjectId, QString());
        } else if (const Result<void> back = CrawlerQueue::itemDone(entry, QueueOutcome()); !back) {
            CrawlDriver::stopOnStoreFailure(back.error());
        }
        return false;
    }
    m_state.entry = entry;
    return true;
}

QString CrawlWorker::linkToQueue(const QString& link, bool removeSlash, const QString& mainUrl)
{
    if (removeSlash && link.endsWith(QLatin1Char('/')) && link.size() > mainUrl.size())
        return link.chopped(1);
    return link;
}

void CrawlWorker::putBack()
{
    if (m_state.entry.CrawlerQueueId <= 0)
        return;
    // Failing too (logged), the entry stays taken until the start-up repair puts it back.
    if (const Result<void> back = CrawlerQueue::itemDone(m_state.entry, QueueOutcome()); !back)
        Log::write(QStringLiteral("Crawler_PutBack"), back.error().detail);
}

void CrawlWorker::storeResult()
{
    if (m_state.projectId < 1) {
        // Forgotten while the page was in work: nothing of it is stored. The entry, when it still
        // exists, waits again instead of staying in work for good.
        putBack();
        return;
    }
    const Result<void> written = writeResult(m_crawler->result());
    if (!written) {
        // The transactions are rolled back by now: the entry waits again and the page comes again. The
        // queue's memory of recently added URLs holds the page's links that were rolled back: without
        // forgetting them they would not be queued when the page comes again.
        CrawlerQueue::clearSeen();
        putBack();
        CrawlDriver::stopOnStoreFailure(written.error());
        return;
    }
    CrawlDriver::checkDbSize();
}

Result<void> CrawlWorker::writeResult(const CrawlResult& page)
{
    const qint32 projectId = m_state.projectId;
    QueueEntry entry = m_state.entry;
    entry.ProjectId = projectId;
    const QString& linkFrom = entry.FullLinkFrom;

    DbTransaction mainWrites(Connections::main());
    if (!mainWrites.isActive())
        return transactionError(mainWrites);
    DbTransaction queueWrites(Connections::queue());
    if (!queueWrites.isActive())
        return transactionError(queueWrites);

    if (!page.failed()
        && (linkFrom.startsWith(QLatin1Char('[')) || UrlRules::robotsIndexAllowed(page.robots))) {
        PageRecord record;
        record.projectId = projectId;
        record.url = entry.FullURL;
        record.source = linkFrom;
        record.description = page.description;
        record.keywords = page.keywords;
        record.dateLastChange = page.date;
        record.title = page.title;
        record.robots = page.robots;
        record.pageSize = qint32(qMin<qint64>(page.pageSize, INT_MAX));
        record.pageHash = page.pageHash;
        record.priority = kUrlPriority;
        record.frequency = kFrequencyFromChangeDate;
        record.timeDownloadSecs = page.timeDownloadSecs;
        record.timeParseSecs = page.timeParseSecs;
        record.checkedOnly = page.justChecked;
        if (const Result<void> saved = UrlStore::save(record); !saved)
            return saved.error();
    }

    QueueOutcome outcome;
    outcome.result = page.failed() ? QueueResult::Failed : QueueResult::Crawled;
    outcome.errorText = page.error;
    outcome.notFoundAction = m_state.actionError404;
    outcome.resultCode = page.result;
    if (const Result<void> done = CrawlerQueue::itemDone(entry, outcome); !done)
        return done.error();

    if (!page.failed() && UrlRules::robotsFollowAllowed(page.robots)) {
        QStringList links = page.links.texts();
        for (QString& link : links)
            link = CrawlWorker::linkToQueue(link, m_state.removeSlash, m_state.mainUrl);
        if (const Result<void> added = CrawlerQueue::addAll(projectId, links, entry.FullURL, true); !added)
            return added.error();
    }

    // The URL row first: should the queue's commit fail, the entry is crawled again and nothing is lost.
    if (!mainWrites.commit())
        return transactionError(mainWrites);
    if (!queueWrites.commit())
        return transactionError(queueWrites);
    return {};
}
