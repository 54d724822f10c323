#pragma once
#include <functional>
#include <memory>

#include <QMainWindow>
#include <QPointer>

#include "store/SitemapGenerateFlags.h"
#include "ui/project/ProjectContext.h"

class CommandDispatcher;
class CrawlWatchWindow;
class FiltersTab;
class MainCommands;
class ProgramCommands;
class ProgramHost;
class ProgramPublishing;
class ProjectBinder;
class ProjectListCommands;
class ProjectListModel;
class ProjectTab;
class SettingsTab;
class StatisticsTab;
class UrlListTab;
class WizardLauncher;
class QAction;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QToolBar;
struct StartupSteps;

/// The seams of the main window that other parts of the program fill in; each one left empty does the
/// least.
struct MainWindowHooks
{
    /// Starts the unattended run ("/AUTO") at the first activation.
    std::function<void()> startAutoRun;
    /// After the last project was made current at the first activation: the FTP frame follows the
    /// project's FTP box and the URL grid marks its sorted column.
    std::function<void()> showLastProject;
    /// Builds the URL list tab's page-tools menu at the end of the first activation.
    std::function<void()> buildPageTools;
    /// The URL list reads its rows again (pending edits are committed first). Empty: the URL list tab is
    /// shown its project again.
    std::function<void()> refreshUrlList;
    /// Ends the program after the close (default: the application's event loops end).
    std::function<void()> endProgram;
};

/// The program's main window: toolbar and menus, the project list with Add and Delete, the five tabs of
/// the current project, the status bar and the unattended run's panel. Loading it runs the start-up
/// sequence; its first activation starts the crawler workers and returns to the last project; closing it
/// commits, stores the last project, saves the settings and its place, and ends the program.
class MainWindow final : public QMainWindow, public ProjectContext
{
    Q_OBJECT
public:
    /// The window's object name: its text table and its saved place are found by it.
    static constexpr char kObjectName[] = "frmMain";

    /// The generate commands run through `publishing`.
    MainWindow(WizardLauncher& wizard, ProgramPublishing& publishing, QWidget* parent = nullptr);
    ~MainWindow() override;

    /// Installs the program's store host and runs the start-up sequence, then sets the window up. False
    /// when the start-up failed: the window has then been closed (settings and place saved) and the
    /// program must end.
    [[nodiscard]] bool load(const StartupSteps& steps);

    /// The first activation's work (later calls do nothing): the unattended run or the last project, the
    /// crawler watch window and workers, the crawl switch, the size warning and, for an empty list, Add.
    void activate();

    // ProjectContext
    [[nodiscard]] qint32 currentProjectId() const override;
    [[nodiscard]] bool commit() override;
    void reloadProjects(qint32 selectProjectId) override;
    void reshowProject() override;
    void showTab(MainTab tab) override;

    MainWindowHooks& hooks() { return m_hooks; }

    /// Runs a toolbar or menu command by its key.
    void runCommand(const QString& key);

    /// Replaces the work behind the commands (not owned; nullptr: the program's own).
    void setCommands(MainCommands* commands);

    /// A toolbar or menu item by its key (also inside menus and drop-downs); nullptr when none.
    QAction* item(const QString& key) const;

    /// The recent-database entries `DB_01` to `DB_09` follow the settings' list.
    void showRecentDatabases();

    /// The data views let go of the database before it closes, and bind to it again after it opened.
    void releaseDataViews();
    void bindDataViews();

    /// The Add of a project list without projects; skipped (logged) in an unattended run.
    void addProjectToEmptyList();

    /// The URL list reads its rows again, pending edits committed first.
    void refreshUrlList();

    /// The unattended run's panel over the tabs, and every item but `CRAWL_SHOW` disabled or enabled.
    void showAutomationPanel(bool shown);
    void setItemsEnabled(bool enabled);

    /// The unattended run takes the window: every item but `CRAWL_SHOW`, the project list and its buttons
    /// disabled, the panel shown with its lines empty.
    void enterAutomation();

    /// The panel's first line.
    void setAutomationStatus(const QString& text);

    /// The panel's progress bar, from 0 when shown.
    void showAutomationProgress(bool shown);

    /// While a publishing run works, the commands that would start another one are disabled.
    void setPublishingRunning(bool running);

    ProjectBinder& binder() { return *m_binder; }

    ProjectListCommands& projectListCommands() { return *m_projectCommands; }

    SettingsTab& settingsTab() { return *m_settingsTab; }

    FiltersTab& filtersTab() { return *m_filtersTab; }

    UrlListTab& urlListTab() { return *m_urlListTab; }

    StatisticsTab& statisticsTab() { return *m_statisticsTab; }

    WizardLauncher& wizard() { return m_wizard; }

    /// Loaded at the first activation; nullptr before.
    CrawlWatchWindow* crawlWatchWindow() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildCentre();
    void buildAutomationPanel();
    QAction* addItem(QWidget* owner, const char* key, const QString& caption);
    /// Every keyed item of the menu bar and the toolbar.
    QList<QAction*> items() const;
    void connectItems();
    /// The tabs take the texts of the translation table that was loaded.
    void showTexts();
    void showFirstTabs();
    void onTabChanged(int index);
    void onProjectRowChanged();
    /// Makes a row current without the reposition that a user's change runs.
    void selectRow(int row);
    void reloadList();
    void releaseList();
    void loadWatchWindow();
    void shutDown();
    void logLoad(const QString& message);
    void logActivate(const QString& message);

    WizardLauncher& m_wizard;
    MainWindowHooks m_hooks;

    ProjectListModel* m_projects = nullptr;
    QTableView* m_tdbProjects = nullptr;
    QPushButton* m_cmdProjectDb[2] = {};
    QFrame* m_line1 = nullptr;
    QStackedWidget* m_stack = nullptr;
    QTabWidget* m_sstab1 = nullptr;
    ProjectTab* m_projectTab = nullptr;
    SettingsTab* m_settingsTab = nullptr;
    FiltersTab* m_filtersTab = nullptr;
    UrlListTab* m_urlListTab = nullptr;
    StatisticsTab* m_statisticsTab = nullptr;
    QPushButton* m_cmdProjUpdate = nullptr;
    QLabel* m_statusPanels[2] = {};
    QFrame* m_fraAutomateSimple = nullptr;
    QLabel* m_label8 = nullptr;
    QLabel* m_lblAutoStatus[3] = {};
    QProgressBar* m_pbAutoBar = nullptr;
    QToolBar* m_toolbar = nullptr;

    ProjectBinder* m_binder = nullptr;
    ProjectListCommands* m_projectCommands = nullptr;
    std::unique_ptr<ProgramCommands> m_programCommands;
    std::unique_ptr<CommandDispatcher> m_dispatcher;
    std::unique_ptr<ProgramHost> m_host;
    QPointer<CrawlWatchWindow> m_watch;

    bool m_killMe = false;
    /// The start-up refused an unattended run: the run saves nothing.
    bool m_automationRefused = false;
    /// Nothing is activated before the load has run.
    bool m_activated = true;
    bool m_shutDown = false;
    bool m_selecting = false;
};
