#pragma once
#include "ui/window/MainCommands.h"

class MainWindow;
class ProgramPublishing;

/// The program's work behind the main window's commands: the crawler, the imports, the exports and
/// reports, the publishing runs and the Generate dialog, the project exchange file and copy, the database
/// files and the program's own windows (options, about box, update check).
class ProgramCommands final : public MainCommands
{
public:
    ProgramCommands(MainWindow& window, ProgramPublishing& publishing);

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
    void showStatistics(StatisticsTab::StatType type, bool make) override;
    void openWebsite() override;
    void exitProgram() override;
    void exportProject(qint32 projectId, ExportScope scope) override;
    qint32 copyProject(qint32 projectId) override;
    qint32 importProject(qint32 projectId, ExchangeImportMode mode) override;
    void openProjectPlace(qint32 projectId, ProjectPlace place) override;
    void newDatabase() override;
    void openDatabase(int index) override;
    void compactDatabase() override;
    void setBusyPointer(bool busy) override;
    void showGenerateDialog() override;
    void generateSitemap(qint32 projectId, const SitemapGenerateFlags& flags) override;
    void generateUrlList(qint32 projectId, const SitemapGenerateFlags& flags) override;
    void showOptions() override;
    void checkForUpdates() override;
    void showAbout() override;

private:
    void showCrawlState();

    MainWindow& m_window;
    ProgramPublishing& m_publishing;
};
