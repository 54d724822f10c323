#include "crawler/CrawlerPool.h"

#include <typeinfo>
#include <vector>

#include <QPointer>

#include "crawler/frmCrawler.h"
#include "foundation/mod_Settings.h"

namespace {

struct Pool
{
    std::vector<QPointer<frmCrawler>> workers;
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

frmCrawler* workerAt(int crawlerId)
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

void CrawlerStoreServices::Crawlers_ForgetProject(qint32 projectId)
{
    ::Crawlers_ForgetProject(projectId);
}

void Crawlers_Init()
{
    Crawlers_Unload();
    // Without services of the program's own, the queue's deletes still reach the workers.
    if (typeid(StoreServices::current()) == typeid(StoreServices))
        StoreServices::install(&crawlerServices());

    Pool& p = pool();
    const int count = qMax(1, int(g_udtSettings.NumberCrawlers));
    p.workers.clear();
    for (int id = 0; id < count; ++id) {
        auto* worker = new frmCrawler(id);
        QObject::connect(worker, &frmCrawler::tickDone, &CrawlerEvents::instance(), &CrawlerEvents::tickDone);
        p.workers.emplace_back(worker);
    }
    p.loaded = true;
}

void Crawlers_Unload()
{
    Pool& p = pool();
    if (!p.loaded)
        return;
    for (const QPointer<frmCrawler>& worker : p.workers) {
        if (!worker)
            continue;
        // Deleted later: an unload may run inside a worker's own call chain.
        worker->shutDown();
        worker->deleteLater();
    }
    p.workers.assign(1, nullptr);
}

int Crawlers_Count()
{
    return int(pool().workers.size());
}

QString Crawlers_Status(int crawlerId)
{
    const frmCrawler* worker = workerAt(crawlerId);
    return worker ? worker->m_strStatus : QString();
}

bool Crawlers_AnyBusy()
{
    for (const QPointer<frmCrawler>& worker : pool().workers) {
        if (worker && !worker->m_strStatus.isEmpty())
            return true;
    }
    return false;
}

void Crawlers_UpdateSettings()
{
    for (const QPointer<frmCrawler>& worker : pool().workers) {
        if (worker)
            worker->m_colData.Add(frmCrawler::kUpdateSettings, 1);
    }
}

void Crawlers_ForgetProject(qint32 projectId)
{
    for (const QPointer<frmCrawler>& worker : pool().workers) {
        if (!worker)
            continue;
        bool ok = false;
        const qint64 held = worker->m_colData.Item(frmCrawler::kProjectId).toLongLong(&ok);
        if (ok && held == projectId)
            worker->m_colData.Add(frmCrawler::kProjectId, -1);
    }
}
