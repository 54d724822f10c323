#pragma once
#include <QtGlobal>

#include "store/ProjectExchange.h"
#include "store/SitemapGenerateFlags.h"
#include "ui/tabs/StatisticsTab.h"

/// The work behind the main window's toolbar and menu commands. The command dispatcher decides what runs,
/// commits first and reselects projects afterwards; an implementation only does the work. The program's
/// implementation is `ProgramCommands`; tests record the calls.
class MainCommands
{
public:
    virtual ~MainCommands() = default;

    // Crawler.
    virtual void crawlRun() = 0;
    virtual void crawlPause() = 0;
    /// Shows the crawler watch window, restored when it was minimised.
    virtual void showCrawlWatch() = 0;
    /// Requeues the project and asks whether to start crawling.
    virtual void crawlProject(qint32 projectId) = 0;

    /// The new-site wizard.
    virtual void addProjectViaWizard() = 0;

    // Imports into the project.
    virtual void importFolder(qint32 projectId) = 0;
    virtual void importServerLog(qint32 projectId) = 0;
    virtual void importSiteSearch(qint32 projectId) = 0;
    virtual void importSitemap(qint32 projectId) = 0;
    virtual void importRobotsTxt(qint32 projectId) = 0;
    /// The ban list shows the project's rows again (after the robots.txt import).
    virtual void reloadBanList() = 0;

    // Generators and exports.
    virtual void showGenerateDialog() = 0;
    virtual void generateSitemap(qint32 projectId, const SitemapGenerateFlags& flags) = 0;
    virtual void generateUrlList(qint32 projectId, const SitemapGenerateFlags& flags) = 0;
    virtual void exportTemplate(qint32 projectId) = 0;
    virtual void exportRobotsTxt(qint32 projectId) = 0;
    virtual void exportCoop(qint32 projectId) = 0;

    /// The Statistics tab's report type is chosen; with `make` the tab's Make command runs for it.
    virtual void showStatistics(StatisticsTab::StatType type, bool make) = 0;

    // Program.
    virtual void showOptions() = 0;
    virtual void openWebsite() = 0;
    virtual void checkForUpdates() = 0;
    virtual void showAbout() = 0;
    /// Closes the main window, which ends the program.
    virtual void exitProgram() = 0;

    // Project exchange file, copy, folders.
    virtual void exportProject(qint32 projectId, ExportScope scope) = 0;
    /// The new project's number; 0 when none was made.
    virtual qint32 copyProject(qint32 projectId) = 0;
    /// The number of the project that got the data; 0: none.
    virtual qint32 importProject(qint32 projectId, ExchangeImportMode mode) = 0;
    virtual void openProjectPlace(qint32 projectId, ProjectPlace place) = 0;

    // Database files.
    virtual void newDatabase() = 0;
    /// -1: the open dialog; 1 to 10: that entry of the recent list.
    virtual void openDatabase(int index) = 0;
    /// Checks and compacts the current database in place.
    virtual void compactDatabase() = 0;

    /// The busy pointer of a command that works without a window of its own.
    virtual void setBusyPointer(bool busy) = 0;
};
