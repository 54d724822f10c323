/*
 * Holds the do-nothing defaults of the host. Every action is empty, every file choice comes back
 * empty (cancelled), and progress windows do nothing. `current` returns the installed host, or a
 * function-local static default instance. `install` keeps only a raw pointer, so the caller owns
 * the host and must keep it alive until it installs another one or nullptr.
 */
#include "store/StoreHost.h"

namespace {

StoreHost* installedHost = nullptr;

} // namespace

void StoreHost::generateSitemap(qint32, const SitemapGenerateFlags&) {}

void StoreHost::hideCrawlWatchWindow() {}

void StoreHost::refreshUrlList() {}

void StoreHost::releaseDataViews() {}

void StoreHost::bindDataViews() {}

void StoreHost::addProject() {}

void StoreHost::showRecentDatabases() {}

void StoreHost::setCaption(const QString&) {}

QString StoreHost::pickSaveFile(const QString&, const QString&)
{
    return {};
}

QString StoreHost::pickOpenFile(const QString&, const QString&)
{
    return {};
}

QString StoreHost::pickSaveTarget(const QString& proposedPath,
                                  const QString& filter,
                                  const std::function<bool(const QString&)>&)
{
    // The `refused` test is ignored, and the call goes through virtual dispatch, so a host that
    // overrides only `pickSaveFile` is also used here.
    return pickSaveFile(proposedPath, filter);
}

void StoreHost::openFolder(const QString&) {}

void StoreHost::openFile(const QString&) {}

void StoreHost::openWebPage(const QString&) {}

void StoreHost::showNotice(const QString&, const QString&, int) {}

std::unique_ptr<StoreProgress> StoreHost::openProgress(const QString&)
{
    // A real, do-nothing progress object rather than nullptr, so callers can use the result
    // without checking it.
    return std::make_unique<StoreProgress>();
}

StoreHost& StoreHost::current()
{
    static StoreHost defaultHost;
    return installedHost ? *installedHost : defaultHost;
}

void StoreHost::install(StoreHost* host)
{
    installedHost = host;
}
