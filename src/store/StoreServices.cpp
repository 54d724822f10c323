/*
 * Holds the do-nothing defaults of the store's services. Actions are empty, crawl queries answer
 * false, and file dialogs return empty paths. `current` prefers the installed pointer and
 * otherwise falls back to a namespace-scope default object. `install` stores the pointer without
 * taking ownership, so installed services must outlive their use or be replaced by nullptr first.
 */
#include "store/StoreServices.h"

#include "foundation/KeyedList.h"

namespace {

StoreServices g_defaultServices;
StoreServices* g_installedServices = nullptr;

} // namespace

void StoreServices::Sitemap_Generate(qint32, const SitemapGenerateFlags&) {}

void StoreServices::forgetProject(qint32) {}

void StoreServices::CrawlerWatch_Hide() {}

void StoreServices::cmdUrlsRefresh_Click() {}

void StoreServices::setMainCaption(const QString&) {}

void StoreServices::openWebPage(const QString&) {}

void StoreServices::showNotice(const QString&, const QString&, int) {}

bool StoreServices::isCrawlRunning()
{
    // False by default, so commands that check for a running crawl go ahead.
    return false;
}

bool StoreServices::crawlerBusy()
{
    return false;
}

bool StoreServices::isProjectCrawled(qint32)
{
    return false;
}

std::unique_ptr<StoreProgress> StoreServices::openProgress(const QString&)
{
    // A do-nothing progress object rather than nullptr, so callers need no check.
    return std::make_unique<StoreProgress>();
}

QString StoreServices::saveFileName(const QString&, const QString&)
{
    // An empty path is the cancelled answer, so by default every save is abandoned.
    return {};
}

QString StoreServices::openFileName(const QString&, const QString&)
{
    return {};
}

void StoreServices::openFolder(const QString&) {}

void StoreServices::openFile(const QString&) {}

void StoreServices::DataViews_Release() {}

void StoreServices::DataViews_Bind() {}

void StoreServices::cmdProjectDb_Click(int) {}

void StoreServices::Settings_ShowRecentDatabases() {}

StoreServices& StoreServices::current()
{
    return g_installedServices ? *g_installedServices : g_defaultServices;
}

void StoreServices::install(StoreServices* services)
{
    g_installedServices = services;
}

