#include "crawler/frmCrawler.h"

#include <climits>
#include <cmath>

#include <QRandomGenerator>
#include <QTimer>

#include "crawler/CrawlDriver.h"
#include "crawler/FetchOptions.h"
#include "crawler/clsHtmlCrawler.h"
#include "foundation/Log.h"
#include "foundation/UrlRules.h"
#include "foundation/clsXTranslator.h"
#include "foundation/modXDAO.h"
#include "foundation/mod_Settings.h"
#include "store/CrawlDb.h"
#include "store/CrawlerQueue.h"
#include "store/DbTransaction.h"
#include "store/ProjectRows.h"
#include "store/UrlStore.h"
#include "store/clsCProject.h"

const QString frmCrawler::kProjectId = QStringLiteral("ProjectId");
const QString frmCrawler::kMainUrl = QStringLiteral("MainURL");
const QString frmCrawler::kRemoveSlash = QStringLiteral("RemoveSlash");
const QString frmCrawler::kUpdateSettings = QStringLiteral("UpdateSettings");
const QString frmCrawler::kCustom404 = QStringLiteral("Custom404");
const QString frmCrawler::kActionError404 = QStringLiteral("ActionError404");
const QString frmCrawler::kQueueId = QStringLiteral("QueueId");
const QString frmCrawler::kLinkFrom = QStringLiteral("LinkFrom");

namespace {

constexpr int kIdleIntervalMs = 200;
constexpr double kUrlPriority = 0.5;

/// A whole number of the context; `fallback` for a key never added (the collection answers "").
qint64 contextNumber(const frmCrawler& worker, const QString& key, qint64 fallback)
{
    bool ok = false;
    const qint64 value = worker.m_colData.Item(key).toLongLong(&ok);
    return ok ? value : fallback;
}

/// The project of the entry no longer exists: its entries are removed instead of being fetched.
/// Null: the projects could not be read, so nothing is decided.
std::optional<bool> projectExists(qint32 projectId)
{
    const QVariant count = CrawlDb_Scalar(
        g_objDbMain(), QStringLiteral("SELECT COUNT(*) FROM [TAB]Projects WHERE ProjectId = ?"), {projectId});
    if (!count.isValid())
        return std::nullopt;
    return count.toLongLong() > 0;
}

/// Gives the worker's context and engine the settings of the project; false when it cannot be loaded.
bool reloadProject(frmCrawler& worker, qint32 projectId)
{
    clsCProject project;
    if (!project.GetProject(projectId))
        return false;
    worker.m_colData.Add(frmCrawler::kProjectId, projectId);
    worker.m_colData.Add(frmCrawler::kMainUrl, project.MainUrl());
    worker.m_colData.Add(frmCrawler::kRemoveSlash, project.RemoveSlash());
    worker.m_colData.Add(frmCrawler::kUpdateSettings, 0);
    worker.m_colData.Add(frmCrawler::kCustom404, project.Custom404());
    worker.m_colData.Add(frmCrawler::kActionError404, project.ActionError404());

    clsHtmlCrawler& engine = *worker.m_objCrawler;
    engine.Custom404 = project.Custom404();
    engine.setExtentionsCrawl(project.ExtentionCrawlList());
    engine.setExtentionsCheck(project.ExtentionCheckList());
    engine.UrlMain = project.MainUrl();
    engine.CaseSensitive = project.CaseSensitive();
    engine.OptionRemoveHtmlComments = project.RemoveHtmlComments();
    engine.SetBanUrls = Project_GetBanUrls(projectId);
    engine.SetParamDrop = Project_GetParamDrop(projectId);
    engine.SetParamRemove = Project_GetParamRemove(projectId);
    return true;
}

/// Puts an entry that was taken but not crawled back to waiting (nothing when it was deleted meanwhile).
void putBack(const frmCrawler& worker)
{
    const auto queueId = qint32(contextNumber(worker, frmCrawler::kQueueId, 0));
    if (queueId > 0)
        Queue_ItemDone(0, worker.m_strURL, queueId, false, false, QString(), 0, 0);
}

} // namespace

frmCrawler::frmCrawler(int crawlerId, QObject* parent)
    : QObject(parent)
    , m_intCrawlerId(crawlerId)
    , m_objCrawler(new clsHtmlCrawler(this))
    , lblInfo(g_objTranslator.T(201))
    , m_tiCrawler(new QTimer(this))
{
    setObjectName(QStringLiteral("frmCrawler"));
    // The network settings reach a worker only here: a later change takes effect with a new pool.
    static_cast<FetchOptions&>(*m_objCrawler) = FetchOptions_FromSettings();
    m_objCrawler->TimeoutSec = g_udtSettings.TimeoutSec;
    connect(m_objCrawler, &clsHtmlCrawler::finished, this, &frmCrawler::onCrawled);

    m_tiCrawler->setObjectName(QStringLiteral("tiCrawler"));
    m_tiCrawler->setSingleShot(true);
    // The pause is the only limit of a crawl at a short wait: keep it to the millisecond.
    m_tiCrawler->setTimerType(Qt::PreciseTimer);
    connect(m_tiCrawler, &QTimer::timeout, this, &frmCrawler::tiCrawler_Timer);
    armTimer();
}

frmCrawler::~frmCrawler()
{
    shutDown();
}

void frmCrawler::shutDown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_tiCrawler->stop();
    disconnect(m_objCrawler, nullptr, this, nullptr);
    if (m_working) {
        m_working = false;
        putBack(*this);
    }
    m_strStatus.clear();
}

int frmCrawler::drawInterval(double averageWaitSecs, double random)
{
    const double ms = std::round((random * 1.4 + 0.3) * 1000.0 * averageWaitSecs);
    if (!(ms >= 1))
        return kIdleIntervalMs;
    return ms >= double(INT_MAX) ? INT_MAX : int(ms);
}

void frmCrawler::armTimer()
{
    if (m_shutDown)
        return;
    m_tiCrawler->start(drawInterval(g_udtSettings.AverageWait, QRandomGenerator::global()->generateDouble()));
}

void frmCrawler::tiCrawler_Timer()
{
    if (m_shutDown)
        return;
    if (!Crawler_GetNext(*this)) {
        m_strStatus.clear();
        lblInfo = g_objTranslator.T(201);
        armTimer();
        emit tickDone(m_intCrawlerId);
        return;
    }
    // The timer stays off until the page is done, so that the worker never takes a second entry.
    m_strStatus = m_strURL;
    lblInfo = m_strURL;
    m_working = true;
    if (!m_objCrawler->start(m_strURL))
        onCrawled();
}

void frmCrawler::onCrawled()
{
    if (!m_working)
        return;
    m_working = false;
    Crawler_StoreResult(*this);
    armTimer();
    emit tickDone(m_intCrawlerId);
}

bool Crawler_GetNext(frmCrawler& worker)
{
    if (!Crawl_IsRunning())
        return false;
    typQueueEntry entry;
    if (!Queue_GetNext(entry))
        return false;

    const bool reload = contextNumber(worker, frmCrawler::kUpdateSettings, 0) == 1
                        || contextNumber(worker, frmCrawler::kProjectId, -1) != entry.ProjectId;
    if (reload && !reloadProject(worker, entry.ProjectId)) {
        const std::optional<bool> exists = projectExists(entry.ProjectId);
        if (exists.has_value() && !*exists) {
            // Its entries would otherwise stay in work forever; nobody could see their results.
            Log_Write(QStringLiteral("Crawler_GetNext"),
                      QStringLiteral("Queue entries of the deleted project %1 removed").arg(entry.ProjectId));
            Queue_Delete(entry.ProjectId, QString());
        } else {
            Queue_ItemDone(
                entry.ProjectId, entry.FullURL, entry.CrawlerQueueId, false, false, QString(), 0, 0);
        }
        return false;
    }

    worker.m_colData.Add(frmCrawler::kQueueId, entry.CrawlerQueueId);
    worker.m_colData.Add(frmCrawler::kLinkFrom, entry.FullLinkFrom);
    worker.m_strURL = entry.FullURL;
    return true;
}

QString Crawler_LinkToQueue(const QString& link, bool removeSlash, const QString& mainUrl)
{
    if (removeSlash && link.endsWith(QLatin1Char('/')) && link.size() > mainUrl.size())
        return link.chopped(1);
    return link;
}

void Crawler_StoreResult(frmCrawler& worker)
{
    const auto projectId = qint32(contextNumber(worker, frmCrawler::kProjectId, 0));
    if (projectId < 1) {
        // Forgotten while the page was in work: nothing of it is stored. The entry, when it still
        // exists, waits again instead of staying in work for good.
        putBack(worker);
        return;
    }

    const clsHtmlCrawler& engine = *worker.m_objCrawler;
    const bool failed = !engine.UrlError.isEmpty();
    const QString linkFrom = worker.m_colData.Item(frmCrawler::kLinkFrom).toString();
    const QString url = worker.m_strURL;
    {
        // One commit per database for the whole page.
        DbTransaction mainWrites(g_objDbMain());
        DbTransaction queueWrites(g_objDbQueue());

        if (!failed && (linkFrom.startsWith(QLatin1Char('[')) || Robots_IndexAllowed(engine.UrlRobots)))
            Urls_Save(projectId,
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

        Queue_ItemDone(projectId,
                       url,
                       qint32(contextNumber(worker, frmCrawler::kQueueId, 0)),
                       !failed,
                       failed,
                       engine.UrlError,
                       qint16(contextNumber(worker, frmCrawler::kActionError404, 0)),
                       engine.UrlResult);

        if (!failed && Robots_FollowAllowed(engine.UrlRobots)) {
            const bool removeSlash = worker.m_colData.Item(frmCrawler::kRemoveSlash).toBool();
            const QString mainUrl = worker.m_colData.Item(frmCrawler::kMainUrl).toString();
            QStringList links = engine.UrlLinks.Texts();
            for (QString& link : links)
                link = Crawler_LinkToQueue(link, removeSlash, mainUrl);
            Queue_AddAll(projectId, links, url, true);
        }

        if (queueWrites.isActive())
            queueWrites.commit();
        if (mainWrites.isActive())
            mainWrites.commit();
    }
    Crawl_CheckDbSize();
}
