#include "crawler/CrawlWorker.h"

#include <climits>
#include <cmath>

#include <QRandomGenerator>
#include <QTimer>

#include "crawler/CrawlDriver.h"
#include "crawler/FetchOptions.h"
#include "crawler/CrawlStep.h"
#include "foundation/Log.h"
#include "foundation/UrlRules.h"
#include "foundation/Translator.h"
#include "foundation/SqlDatabase.h"
#include "foundation/Settings.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/DbTransaction.h"
#include "store/ProjectRows.h"
#include "store/UrlStore.h"
#include "store/ProjectRecord.h"

const QString CrawlWorker::kProjectId = QStringLiteral("ProjectId");
const QString CrawlWorker::kMainUrl = QStringLiteral("MainURL");
const QString CrawlWorker::kRemoveSlash = QStringLiteral("RemoveSlash");
const QString CrawlWorker::kUpdateSettings = QStringLiteral("UpdateSettings");
const QString CrawlWorker::kCustom404 = QStringLiteral("Custom404");
const QString CrawlWorker::kActionError404 = QStringLiteral("ActionError404");
const QString CrawlWorker::kQueueId = QStringLiteral("QueueId");
const QString CrawlWorker::kLinkFrom = QStringLiteral("LinkFrom");

namespace {

constexpr int kIdleIntervalMs = 200;
constexpr double kUrlPriority = 0.5;

/// A whole number of the context; `fallback` for a key never added (the collection answers "").
qint64 contextNumber(const CrawlWorker& worker, const QString& key, qint64 fallback)
{
    bool ok = false;
    const qint64 value = worker.m_data.item(key).toLongLong(&ok);
    return ok ? value : fallback;
}

/// The project of the entry no longer exists: its entries are removed instead of being fetched.
/// Null: the projects could not be read, so nothing is decided.
std::optional<bool> projectExists(qint32 projectId)
{
    const QVariant count = Connections::scalar(
        Connections::main(), QStringLiteral("SELECT COUNT(*) FROM [TAB]Projects WHERE ProjectId = ?"), {projectId});
    if (!count.isValid())
        return std::nullopt;
    return count.toLongLong() > 0;
}

/// Gives the worker's context and engine the settings of the project; false when it cannot be loaded.
bool reloadProject(CrawlWorker& worker, qint32 projectId)
{
    ProjectRecord project;
    if (!project.load(projectId))
        return false;
    worker.m_data.add(CrawlWorker::kProjectId, projectId);
    worker.m_data.add(CrawlWorker::kMainUrl, project.mainUrl());
    worker.m_data.add(CrawlWorker::kRemoveSlash, project.removeSlash());
    worker.m_data.add(CrawlWorker::kUpdateSettings, 0);
    worker.m_data.add(CrawlWorker::kCustom404, project.custom404());
    worker.m_data.add(CrawlWorker::kActionError404, project.actionError404());

    CrawlStep& engine = *worker.m_crawler;
    engine.Custom404 = project.custom404();
    engine.setExtentionsCrawl(project.extensionCrawlList());
    engine.setExtentionsCheck(project.extensionCheckList());
    engine.UrlMain = project.mainUrl();
    engine.CaseSensitive = project.caseSensitive();
    engine.OptionRemoveHtmlComments = project.removeHtmlComments();
    engine.SetBanUrls = ProjectRows::banUrls(projectId);
    engine.SetParamDrop = ProjectRows::paramDrop(projectId);
    engine.SetParamRemove = ProjectRows::paramRemove(projectId);
    return true;
}

/// Puts an entry that was taken but not crawled back to waiting (nothing when it was deleted meanwhile).
void putBack(const CrawlWorker& worker)
{
    const auto queueId = qint32(contextNumber(worker, CrawlWorker::kQueueId, 0));
    if (queueId > 0)
        CrawlerQueue::itemDone(0, worker.m_url, queueId, false, false, QString(), 0, 0);
}

} // namespace

CrawlWorker::CrawlWorker(int crawlerId, QObject* parent)
    : QObject(parent)
    , m_crawlerId(crawlerId)
    , m_crawler(new CrawlStep(this))
    , lblInfo(Translator::text(201))
    , m_tiCrawler(new QTimer(this))
{
    setObjectName(QStringLiteral("frmCrawler"));
    // The network settings reach a worker only here: a later change takes effect with a new pool.
    static_cast<FetchOptions&>(*m_crawler) = FetchOptions::fromSettings();
    m_crawler->TimeoutSec = Settings::current().TimeoutSec;
    connect(m_crawler, &CrawlStep::finished, this, &CrawlWorker::onCrawled);

    m_tiCrawler->setObjectName(QStringLiteral("tiCrawler"));
    m_tiCrawler->setSingleShot(true);
    // The pause is the only limit of a crawl at a short wait: keep it to the millisecond.
    m_tiCrawler->setTimerType(Qt::PreciseTimer);
    connect(m_tiCrawler, &QTimer::timeout, this, &CrawlWorker::onTick);
    armTimer();
}

CrawlWorker::~CrawlWorker()
{
    shutDown();
}

void CrawlWorker::shutDown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_tiCrawler->stop();
    disconnect(m_crawler, nullptr, this, nullptr);
    if (m_working) {
        m_working = false;
        putBack(*this);
    }
    m_status.clear();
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
    m_tiCrawler->start(drawInterval(Settings::current().AverageWait, QRandomGenerator::global()->generateDouble()));
}

void CrawlWorker::onTick()
{
    if (m_shutDown)
        return;
    if (!CrawlWorker::takeNext(*this)) {
        m_status.clear();
        lblInfo = Translator::text(201);
        armTimer();
        emit tickDone(m_crawlerId);
        return;
    }
    // The timer stays off until the page is done, so that the worker never takes a second entry.
    m_status = m_url;
    lblInfo = m_url;
    m_working = true;
    if (!m_crawler->start(m_url))
        onCrawled();
}

void CrawlWorker::onCrawled()
{
    if (!m_working)
        return;
    m_working = false;
    CrawlWorker::storeResult(*this);
    armTimer();
    emit tickDone(m_crawlerId);
}

bool CrawlWorker::takeNext(CrawlWorker& worker)
{
    if (!CrawlDriver::isRunning())
        return false;
    QueueEntry entry;
    if (!CrawlerQueue::takeNext(entry))
        return false;

    const bool reload = contextNumber(worker, CrawlWorker::kUpdateSettings, 0) == 1
                        || contextNumber(worker, CrawlWorker::kProjectId, -1) != entry.ProjectId;
    if (reload && !reloadProject(worker, entry.ProjectId)) {
        const std::optional<bool> exists = projectExists(entry.ProjectId);
        if (exists.has_value() && !*exists) {
            // Its entries would otherwise stay in work forever; nobody could see their results.
            Log::write(QStringLiteral("Crawler_GetNext"),
                      QStringLiteral("Queue entries of the deleted project %1 removed").arg(entry.ProjectId));
            CrawlerQueue::remove(entry.ProjectId, QString());
        } else {
            CrawlerQueue::itemDone(
                entry.ProjectId, entry.FullURL, entry.CrawlerQueueId, false, false, QString(), 0, 0);
        }
        return false;
    }

    worker.m_data.add(CrawlWorker::kQueueId, entry.CrawlerQueueId);
    worker.m_data.add(CrawlWorker::kLinkFrom, entry.FullLinkFrom);
    worker.m_url = entry.FullURL;
    return true;
}

QString CrawlWorker::linkToQueue(const QString& link, bool removeSlash, const QString& mainUrl)
{
    if (removeSlash && link.endsWith(QLatin1Char('/')) && link.size() > mainUrl.size())
        return link.chopped(1);
    return link;
}

void CrawlWorker::storeResult(CrawlWorker& worker)
{
    const auto projectId = qint32(contextNumber(worker, CrawlWorker::kProjectId, 0));
    if (projectId < 1) {
        // Forgotten while the page was in work: nothing of it is stored. The entry, when it still
        // exists, waits again instead of staying in work for good.
        putBack(worker);
        return;
    }

    const CrawlStep& engine = *worker.m_crawler;
    const bool failed = !engine.UrlError.isEmpty();
    const QString linkFrom = worker.m_data.item(CrawlWorker::kLinkFrom).toString();
    const QString url = worker.m_url;
    {
        // One commit per database for the whole page.
        DbTransaction mainWrites(Connections::main());
        DbTransaction queueWrites(Connections::queue());

        if (!failed && (linkFrom.startsWith(QLatin1Char('[')) || UrlRules::robotsIndexAllowed(engine.UrlRobots)))
            UrlStore::save(projectId,
                      url,
                      linkFrom,
                      engine.UrlDescription,
                      engine.UrlKeywords,
                      engine.UrlDate,
                      engine.UrlTitle,
                      engine.UrlRobots,
                      qint32(qMin<qint64>(engine.UrlPageSize, INT_MAX)),
                      engine.UrlPageHash,
                      kUrlPriority,
                      kFrequencyFromChangeDate,
                      engine.TimeDownloadSecs,
                      engine.TimeParseSecs,
                      engine.UrlJustChecked);

        CrawlerQueue::itemDone(projectId,
                       url,
                       qint32(contextNumber(worker, CrawlWorker::kQueueId, 0)),
                       !failed,
                       failed,
                       engine.UrlError,
                       qint16(contextNumber(worker, CrawlWorker::kActionError404, 0)),
                       engine.UrlResult);

        if (!failed && UrlRules::robotsFollowAllowed(engine.UrlRobots)) {
            const bool removeSlash = worker.m_data.item(CrawlWorker::kRemoveSlash).toBool();
            const QString mainUrl = worker.m_data.item(CrawlWorker::kMainUrl).toString();
            QStringList links = engine.UrlLinks.texts();
            for (QString& link : links)
                link = CrawlWorker::linkToQueue(link, removeSlash, mainUrl);
            CrawlerQueue::addAll(projectId, links, url, true);
        }

        if (queueWrites.isActive())
            queueWrites.commit();
        if (mainWrites.isActive())
            mainWrites.commit();
    }
    CrawlDriver::checkDbSize();
}
