#pragma once
#include <memory>

#include <QString>

class KeyedList;

/// The options of a sitemap run (`Sitemap_Generate`), in the order the generators take them.
struct SitemapGenerateFlags
{
    bool silent = false;     ///< no dialog, no question; upload and ping go ahead when the project uploads
    bool log = false;        ///< also write into the automation logs
    bool useOptions = false; ///< the three flags below decide instead of questions
    bool openFolder = false;
    bool upload = false;
    bool ping = false;
};

/// A small progress window of a long store operation: a label and a bar from 0 to a maximum.
class StoreProgress
{
public:
    virtual ~StoreProgress() = default;
    virtual void setLabel(const QString&) {}
    /// The bar runs from 0 to the maximum and starts at 0.
    virtual void setMaximum(qint64) {}
    virtual void setValue(qint64) {}
    virtual void setBarVisible(bool) {}
};

/// What the project store asks of the layers above it: the generators, the crawl driver, the crawler
/// watch window and the main window. The store calls only this interface; the shell installs the real
/// implementation, and tests install fakes. The default does nothing.
class StoreServices
{
public:
    virtual ~StoreServices() = default;

    /// `Sitemap_Generate` for one project with the main window as owner.
    virtual void Sitemap_Generate(qint32 projectId, const SitemapGenerateFlags& flags);

    /// `CrawlerPool::forgetProject`: every worker drops what it holds of the project.
    virtual void forgetProject(qint32 projectId);

    /// Hides the crawler watch window.
    virtual void CrawlerWatch_Hide();

    /// The main window's `cmdUrlsRefresh_Click`: commits edits and reloads the URL list.
    virtual void cmdUrlsRefresh_Click();

    /// Replaces the main window's caption.
    virtual void setMainCaption(const QString& caption);

    /// Opens a web page in the desktop's browser (callers pass only http and https addresses).
    virtual void openWebPage(const QString& url);

    /// `NoticeWindow::showNotice`: a self-closing notice (never shown in an unattended run).
    virtual void showNotice(const QString& caption, const QString& text, int seconds);

    // Crawl state (the crawl driver's) and the main window's parts that the store's commands use.
    /// `CrawlDriver::isRunning`: crawling is switched on.
    virtual bool isCrawlRunning();
    /// `CrawlDriver::crawlerBusy()`: a worker had a URL in work at the watch window's last refresh.
    virtual bool crawlerBusy();
    /// True while the crawl works on the project (its entries are being fetched or wait to be).
    virtual bool isProjectCrawled(qint32 projectId);
    /// A progress window with that caption, not blocking the main window, with the busy pointer; it
    /// closes when released. The default shows nothing.
    virtual std::unique_ptr<StoreProgress> openProgress(const QString& caption);
    /// The save / open dialog on the main window's `cmDialog` (filters as `FileDialogs::saveFile` takes them);
    /// the chosen path, or empty when cancelled. The default cancels.
    virtual QString saveFileName(const QString& proposedPath, const QString& filter);
    virtual QString openFileName(const QString& startPath, const QString& filter);
    /// Opens a local folder in the desktop's file manager.
    virtual void openFolder(const QString& path);
    /// Opens a local file with the desktop's program for it (a written file shown for review).
    virtual void openFile(const QString& path);
    /// The main window's data views let go of the shared main connection before it closes, and bind to
    /// it again (project list sorted by name) after it opened.
    virtual void DataViews_Release();
    virtual void DataViews_Bind();
    /// The main window's `cmdProjectDb_Click` (0 adds a project).
    virtual void cmdProjectDb_Click(int index);
    /// `Settings_ShowRecentDatabases`: the toolbar's recent-database items follow the settings.
    virtual void Settings_ShowRecentDatabases();

    /// The services in use: the installed ones, or the do-nothing default.
    static StoreServices& current();

    /// Installs services (not owned); nullptr restores the default.
    static void install(StoreServices* services);
};
