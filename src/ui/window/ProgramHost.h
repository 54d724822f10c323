#pragma once
#include "store/StoreHost.h"

class MainCommands;
class MainWindow;

/// The store's host in the program: the main window's views, caption and recent databases, its file
/// dialogs, the desktop's file manager and browser, notices, the progress window with the busy pointer,
/// the crawler watch window, the Add of a database without projects and the sitemap run after a crawl.
class ProgramHost final : public StoreHost
{
public:
    ProgramHost(MainWindow& window, MainCommands& commands);

    void generateSitemap(qint32 projectId, const SitemapGenerateFlags& flags) override;
    void hideCrawlWatchWindow() override;
    void refreshUrlList() override;
    void releaseDataViews() override;
    void bindDataViews() override;
    void addProject() override;
    void showRecentDatabases() override;
    void setCaption(const QString& caption) override;
    [[nodiscard]] QString pickSaveFile(const QString& proposedPath, const QString& filter) override;
    [[nodiscard]] QString pickSaveTarget(const QString& proposedPath,
                                         const QString& filter,
                                         const std::function<bool(const QString& path)>& refused) override;
    [[nodiscard]] QString pickOpenFile(const QString& startPath, const QString& filter) override;
    void openFolder(const QString& path) override;
    void openFile(const QString& path) override;
    void openWebPage(const QString& url) override;
    void showNotice(const QString& caption, const QString& text, int seconds) override;
    std::unique_ptr<StoreProgress> openProgress(const QString& caption) override;

private:
    MainWindow& m_window;
    MainCommands& m_commands;
};
