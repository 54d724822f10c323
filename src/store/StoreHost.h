#pragma once
#include <functional>
#include <memory>

#include <QString>

#include "store/SitemapGenerateFlags.h"
#include "store/StoreProgress.h"

/// What the store asks of the program above it: the views to refresh or rebind, files and folders to
/// pick or open, notices, progress and the caption, and the sitemap run after a crawl. The store opens
/// no window itself; the shell installs the real host, tests install fakes. The default does nothing
/// and cancels every choice.
class StoreHost
{
public:
    virtual ~StoreHost() = default;

    /// Generates the project's sitemap (the end of a crawl asks for it).
    virtual void generateSitemap(qint32 projectId, const SitemapGenerateFlags& flags);

    /// Hides the crawler watch window.
    virtual void hideCrawlWatchWindow();

    /// Reads the URL list of the selected project again, pending edits committed first.
    virtual void refreshUrlList();

    /// The data views let go of the shared main connection before it closes, and bind to it again
    /// (project list sorted by name) after it opened.
    virtual void releaseDataViews();
    virtual void bindDataViews();

    /// Starts adding a project, as the project list's Add command does (a database without projects).
    virtual void addProject();

    /// The toolbar's recent-database items follow the settings.
    virtual void showRecentDatabases();

    /// Puts the text on the main window's caption.
    virtual void setCaption(const QString& caption);

    /// The path chosen in a save or open dialog (filters as "Text|*.ext"); empty when cancelled.
    [[nodiscard]] virtual QString pickSaveFile(const QString& proposedPath, const QString& filter);
    [[nodiscard]] virtual QString pickOpenFile(const QString& startPath, const QString& filter);

    /// `pickSaveFile` for a target the caller may refuse: a chosen path that `refused` names comes back
    /// without the question whether to replace it. The default is `pickSaveFile`.
    [[nodiscard]] virtual QString pickSaveTarget(const QString& proposedPath,
                                                 const QString& filter,
                                                 const std::function<bool(const QString& path)>& refused);

    /// Opens a local folder in the desktop's file manager.
    virtual void openFolder(const QString& path);

    /// Opens a local file with the desktop's program for it (a written file shown for review).
    virtual void openFile(const QString& path);

    /// Opens a web page in the desktop's browser (callers pass only http and https addresses).
    virtual void openWebPage(const QString& url);

    /// A self-closing notice (never shown in an unattended run).
    virtual void showNotice(const QString& caption, const QString& text, int seconds);

    /// A progress window with that caption, not blocking the main window, with the busy pointer; it
    /// closes when released.
    virtual std::unique_ptr<StoreProgress> openProgress(const QString& caption);

    /// The installed host, or the do-nothing default.
    static StoreHost& current();

    /// Installs a host (not owned); nullptr restores the default.
    static void install(StoreHost* host);
};
