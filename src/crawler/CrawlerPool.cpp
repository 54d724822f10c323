#include "crawler/CrawlerPool.h"

#include <vector>

#include <QPointer>

#include "crawler/CrawlDriver.h"
#include "crawler/CrawlWorker.h"
#include "foundation/Clock.h"
#include "foundation/Settings.h"
#include "store/CrawlerQueue.h"

namespace {

struct Pool
{
    std::vector<QPointer<CrawlWorker>> workers;
    bool loaded = false;
};

Pool& pool()
{
    static Pool instance;
    return instance;
}

/// The crawl state as the crawler knows it.
class PoolCrawlControl final : public CrawlControl
{
public:
    bool isCrawling() override { return CrawlDriver::isRunning(); }

    // The flag of the last heartbeat, or a worker busy since.
    bool isWorkerBusy() override { return CrawlDriver::crawlerBusy() || CrawlerPool::anyBusy(); }

    bool isProjectCrawled(qint32 projectId) override
    {
        // An entry in work is taken, so it counts as open; an uncountable queue counts as crawled.
        const CrawlActivity activity = CrawlDriver::currentActivity(projectId);
        return activity.crawling && activity.openEntries != 0;
    }

    void forgetProject(qint32 projectId) override { CrawlerPool::forgetProject(projectId); }

    // Reloading happens with the next entry taken, which comes from the new database.
    void forgetDatabase() override { CrawlerPool::updateSettings(); }
};

CrawlWorker* workerAt(int crawlerId)
{
    const Pool& p = pool();
    if (crawlerId < 0 || crawlerId >= int(p.workers.size()))
        return nullptr;
    return p.workers[std::size_t(crawlerId)].data();
}

} // namespace

CrawlerEvents& CrawlerEvents::instance()
{
    static CrawlerEvents events;
    return events;
}

void CrawlerPool::init()
{
    CrawlerPool::unload();
    CrawlControl::install(&CrawlerPool::crawlControl());

    Pool& p = pool();
    const int count = qMax(1, int(Settings::current().NumberCrawlers));
    p.workers.clear();
    for (int id = 0; id < count; ++id) {
        auto* worker = new CrawlWorker(id);
        QObject::connect(
            worker, &CrawlWorker::tickDone, &CrawlerEvents::instance(), &CrawlerEvents::tickDone);
        p.workers.emplace_back(worker);
    }
    p.loaded = true;
    CrawlerPool::endDetector().start();
}

void CrawlerPool::unload()
{
    Pool& p = pool();
    if (!p.loaded)
        return;
    CrawlerPool::endDetector().stop();
    for (const QPointer<CrawlWorker>& worker : p.workers) {
        if (!worker)
            continue;
        // Deleted later: an unload may run inside a worker's own call chain.
        worker->shutDown();
        worker->deleteLater();
    }
    p.workers.assign(1, nullptr);
}

int CrawlerPool::count()
{
    return int(pool().workers.size());
}

QString CrawlerPool::status(int crawlerId)
{
    const CrawlWorker* worker = workerAt(crawlerId);
    return worker ? worker->statusUrl() : QString();
}

bool CrawlerPool::anyBusy()
{
    for (const QPointer<CrawlWorker>& worker : pool().workers) {
        if (worker && !worker->statusUrl().isEmpty())
            return true;
    }
    return false;
}

void CrawlerPool::updateSettings()
{
    for (const QPointer<CrawlWorker>& worker : pool().workers) {
        if (worker)
            worker->reloadSettings();
    }
}

void CrawlerPool::forgetProject(qint32 projectId)
{
    for (const QPointer<CrawlWorker>& worker : pool().workers) {
        if (worker)
            worker->forgetProject(projectId);
    }
}

CrawlEndDetector& CrawlerPool::endDetector()
{
    static CrawlEndDetector* const detector = [] {
        static CrawlEndDetector instance(Clock::now());
        // Queued: whoever shows the end (the watch window's notice) comes first, and the end-of-crawl
        // step, which generates sitemaps and pumps events, runs outside the check.
        QObject::connect(
            &instance,
            &CrawlEndDetector::crawlEnded,
            &instance,
            [] { CrawlerQueue::crawlFinished(); },
            Qt::QueuedConnection);
        return &instance;
    }();
    return *detector;
}

CrawlControl& CrawlerPool::crawlControl()
{
    static PoolCrawlControl control;
    return control;
}
