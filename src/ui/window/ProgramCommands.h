#pragma once
#include "ui/window/MainCommands.h"

class MainWindow;

/// The program's work behind the main window's commands: the crawler, the imports, the exports and
/// reports, the project exchange file and copy, the database files. The windows that later parts of the
/// program bring (Generate dialog, options, about box, update check, the publishing run) are reached
/// from the methods marked below; until then those methods log that the command is not built.
class ProgramPublishing;

class ProgramCommands final : public MainCommands
{
public:
    explicit ProgramCommands(MainWindow& window);

    /// The program's publishing (runs, Generate dialog); until set, the generate commands only log.
    void setPublishing(ProgramPublishing* publishing) { m_publishing = publishing; }

    void crawlRun() override;
    void crawlPause() override;
    void showCrawlWatch() override;
    void crawlProject(qint32 projectId) override;
    void addProjectViaWizard() override;
    void importFolder(qint32 projectId) override;
    void importServerLog(qint32 projectId) override;
    void importSiteSearch(qint32 projectId) override;
    void importSitemap(qint32 projectId) override;
    void importRobotsTxt(qint32 projectId) override;
    void reloadBanList() override;
    void exportTemplate(qint32 projectId) override;
    void exportRobotsTxt(qint32 projectId) override;
    void exportCoop(qint32 projectId) override;
    void showStatistics(int type, bool make) override;
    void openWebsite() override;
    void exitProgram() override;
    void exportProject(qint32 projectId, int scope) override;
    qint32 copyProject(qint32 projectId) override;
    qint32 importProject(qint32 projectId, int mode) override;
    void openProjectPlace(qint32 projectId, int what) override;
    void newDatabase() override;
    void openDatabase(int index) override;
    void compactDatabase() override;
    void setBusyPointer(bool busy) override;

    // Reached through the windows and runs of later parts of the program.
    void showGenerateDialog() override;
    void generateSitemap(qint32 projectId, const SitemapGenerateFlags& flags) override;
    void generateUrlList(qint32 projectId, const SitemapGenerateFlags& flags) override;
    void showOptions() override;
    void checkForUpdates() override;
    void showAbout() override;

private:
    MainWindow& m_window;
    ProgramPublishing* m_publishing = nullptr;
};
