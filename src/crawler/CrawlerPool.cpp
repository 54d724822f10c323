#include "crawler/CrawlerPool.h"

#include <typeinfo>
#include <vector>

#include <QPointer>

#include "crawler/CrawlWorker.h"
#include "foundation/Settings.h"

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

CrawlerStoreServices& crawlerServices()
{
    static CrawlerStoreServices instance;
    return instance;
}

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

void CrawlerStoreServices::forgetProject(qint32 projectId)
{
    ::CrawlerPool::forgetProject(projectId);
}

void CrawlerPool::init()
{
    CrawlerPool::unload();
    // Without services of the program's own, the queue's deletes still reach the workers.
    if (typeid(StoreServices::current()) == typeid(StoreServices))
        StoreServices::install(&crawlerServices());

    Pool& p = pool();
    const int count = qMax(1, int(Settings::current().NumberCrawlers));
    p.workers.clear();
    for (int id = 0; id < count; ++id) {
        auto* worker = new CrawlWorker(id);
        QObject::connect(worker, &CrawlWorker::tickDone, &CrawlerEvents::instance(), &CrawlerEvents::tickDone);
        p.workers.emplace_back(worker);
    }
    p.loaded = true;
}

void CrawlerPool::unload()
{
    Pool& p = pool();
    if (!p.loaded)
        return;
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
