/*
 * Builds and runs the program's main window: menus and a toolbar whose items carry command keys as
 * object names, the project list beside the tabbed project views, and a panel laid over the tabs
 * during an unattended run. Each item's trigger sends its key to the command dispatcher. The
 * binder keeps the tabs in step with the list's current row, and m_selecting silences the
 * row-change handler whenever the window moves the selection itself. load installs the store host
 * and must come first. The first activation then resumes the last project and starts the crawlers,
 * and shutDown commits, saves and unloads them once.
 */
#include "ui/window/MainWindow.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "crawler/CrawlDriver.h"
#include "crawler/CrawlerPool.h"
#include "crawler/ui/CrawlWatchWindow.h"
#include "foundation/AppInfo.h"
#include "foundation/Log.h"
#include "foundation/Prompter.h"
#include "foundation/Settings.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/WindowPlacement.h"
#include "shell/DatabaseCommands.h"
#include "shell/StartupSequence.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/StoreHost.h"
#include "ui/projectlist/ProjectBinder.h"
#include "ui/projectlist/ProjectListCommands.h"
#include "ui/projectlist/ProjectListModel.h"
#include "ui/tabs/FiltersTab.h"
#include "ui/tabs/ProjectTab.h"
#include "ui/tabs/SettingsTab.h"
#include "ui/tabs/StatisticsTab.h"
#include "ui/urllist/UrlListTab.h"
#include "ui/window/CommandDispatcher.h"
#include "ui/window/ProgramCommands.h"
#include "ui/window/ProgramHost.h"

namespace {

// The window's object name, also used as the key of its stored placement and as a log source.
const QString kWindowName = QLatin1String(MainWindow::kObjectName);

/// The window's size without a stored place, and its smallest size.
constexpr QSize kInitialSize(785, 637);
constexpr QSize kMinimumSize(793, 533);

/// The left column: the project list's width and its buttons.
constexpr int kProjectListWidth = 165;
constexpr QSize kProjectButtonSize(81, 25);

// Items disabled while a publishing run is going on: the Generate button's main part and its first
// two entries.
const char* const kPublishingKeys[] = {"GENERATE_MAIN", "GEN_SITEMAP", "GEN_YAHOO"};

} // namespace

MainWindow::MainWindow(WizardLauncher& wizard, ProgramPublishing& publishing, QWidget* parent)
    : QMainWindow(parent)
    , m_wizard(wizard)
{
    setObjectName(kWindowName);
    setWindowTitle(QStringLiteral("Quarrimondel"));
    setMinimumSize(kMinimumSize);
    resize(kInitialSize);

    // The command object is made first because the dispatcher and the store host both take
    // references to it. connectItems must follow all three build steps, since it wires only the
    // items that exist by then.
    m_programCommands = std::make_unique<ProgramCommands>(*this, publishing);
    m_dispatcher = std::make_unique<CommandDispatcher>(*this, *m_programCommands);
    m_host = std::make_unique<ProgramHost>(*this, *m_programCommands);

    buildMenus();
    buildToolbar();
    buildCentre();
    connectItems();

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("sbStatus"));
    // Two status panels, with the stretch on the second. The crawl watch window fills them by
    // panel number 1 or 2.
    for (int i = 0; i < 2; ++i) {
        m_statusPanels[i] = new QLabel(bar);
        m_statusPanels[i]->setObjectName(QStringLiteral("sbStatus(%1)").arg(i + 1));
        m_statusPanels[i]->setTextFormat(Qt::PlainText);
        bar->addWidget(m_statusPanels[i], i == 0 ? 0 : 1);
    }
    setStatusBar(bar);
}

MainWindow::~MainWindow()
{
    // Uninstalls the store host only when it is still this window's, so a host installed elsewhere
    // stays in place.
    if (&StoreHost::current() == m_host.get())
        StoreHost::install(nullptr);
    // The watch window has no parent, so the window deletes it itself, calling allowUnload first
    // as shutDown does.
    if (m_watch) {
        m_watch->allowUnload();
        delete m_watch;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Composition

QAction* MainWindow::addItem(QWidget* owner, const char* key, const QString& caption)
{
    // The action's object name is the command key that connectItems later dispatches. items()
    // skips unnamed actions, so every key passed here must be non-empty.
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(key));
    owner->addAction(action);
    return action;
}

void MainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("suiToolbar"));

    auto* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FILE"));
    addItem(file, "FILE_OPTIONS", QStringLiteral("Global Options"));
    file->addSeparator();
    addItem(file, "PROJ_EXPORT_ALL", QStringLiteral("Export full project"));
    addItem(file, "PROJ_EXPORT_SET", QStringLiteral("Export project settings + filters"));
    addItem(file, "PROJ_EXPORT_FIL", QStringLiteral("Export project filters"));
    file->addSeparator();
    addItem(file, "OPEN_PFOLD", QStringLiteral("Open main project folder"));
    addItem(file, "OPEN_SFOLD", QStringLiteral("Open sitemap file folder"));
    addItem(file, "OPEN_SMWEB", QStringLiteral("Open Google Sitemaps (web)"));
    file->addSeparator();
    addItem(file, "PROJ_IMPORT_ALL", QStringLiteral("Import new project"));
    addItem(file, "PROJ_IMPORT_EDIT", QStringLiteral("Import project settings / filters"));
    file->addSeparator();
    addItem(file, "PROJ_COPY", QStringLiteral("Create a copy of this project"));
    file->addSeparator();
    auto* databases = file->addMenu(QStringLiteral("Choose database"));
    databases->setObjectName(QStringLiteral("DB_SUBMENU"));
    addItem(databases, "DB_NEW", QStringLiteral("New database"));
    addItem(databases, "DB_PICK", QStringLiteral("Pick database ..."));
    databases->addSeparator();
    // Nine hidden recent-database items, DB_01 to DB_09. For n = 3 the key is "DB_03" and the
    // caption "&3 database ...". showRecentDatabases later shows the ones that have a stored
    // caption.
    for (int n = 1; n <= 9; ++n) {
        const QByteArray key = QStringLiteral("DB_%1").arg(n, 2, 10, QLatin1Char('0')).toLatin1();
        QAction* entry = addItem(databases, key.constData(), QStringLiteral("&%1 database ...").arg(n));
        entry->setVisible(false);
    }
    addItem(file, "FILE_COMPRESS", QStringLiteral("Compress database"));
    file->addSeparator();
    addItem(file, "FILE_EXIT", QStringLiteral("E&xit"));

    auto* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HELP"));
    addItem(help, "HELP_WEB", QStringLiteral("Visit website"));
    help->addSeparator();
    addItem(help, "HELP_UPDATES", QStringLiteral("Check for updates"));
    help->addSeparator();
    addItem(help, "HELP_ABOUT", QStringLiteral("&About Quarrimondel"));
}

void MainWindow::buildToolbar()
{
    auto* bar = new QToolBar(this);
    m_toolbar = bar;
    bar->setObjectName(QStringLiteral("suiToolbarItems"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, bar);

    // Labels are widgets, not actions. items() never wires them, so clicking them dispatches
    // nothing.
    const auto label = [bar](const char* key, const QString& caption) {
        auto* text = new QLabel(caption, bar);
        text->setObjectName(QString::fromLatin1(key));
        text->setContentsMargins(6, 0, 4, 0);
        bar->addWidget(text);
    };

    label("CRAWL", QStringLiteral("Crawler:"));
    addItem(bar, "CRAWL_START", QStringLiteral("Start"));
    // Pause starts hidden. The watch window can show or hide items by key through its
    // toolbarItemVisibilityChanged signal.
    addItem(bar, "CRAWL_PAUSE", QStringLiteral("Pause"))->setVisible(false);
    addItem(bar, "CRAWL_SHOW", QStringLiteral("Show"));
    bar->addSeparator();
    label("PROJECT_C", QStringLiteral("Project:"));
    addItem(bar, "PROJECT_ADD", QStringLiteral("Add new project"));

    struct DropDown
    {
        const char* key;
        const char* caption;
        std::vector<std::pair<const char*, const char*>> entries;
    };

    const DropDown dropDowns[] = {
        {"IMPORT_MAIN",
         "Import",
         {{"IMPORT_LOG", "URLs from Log-File"},
          {"IMPORT_GOOGLE", "URLs from Google"},
          {"IMPORT_SITEMAP", "Existing Google Sitemap"},
          {"IMPORT_ROBOTS", "ROBOTS.TXT from Website"},
          {"IMPORT_DIR", "Files from local directory"}}},
        {"CRAWL_MAIN", "(Re)Crawl", {{"CRAWL_PROJECT", "This project"}}},
        {"GENERATE_MAIN",
         "Generate",
         {{"GEN_SITEMAP", "Google Sitemap-File"},
          {"GEN_YAHOO", "Yahoo! urllist.txt"},
          {"GEN_EXPORT", "URL list for export"},
          {"GEN_ROBOTS", "Robots.txt from Ban URLs filter"},
          {"GEN_COOP1", "Google Co-op subscription feed"}}},
        {"STAT_MAIN",
         "Statistics",
         {{"STAT_GEN", "Generate general stats + show"},
          {"STAT_ABORTED", "Aborted URLs"},
          {"STAT_ROBOTS", "Last ROBOTS.TXT"},
          {"STAT_SPEED", "Page speed"},
          {"STAT_DUP", "Duplicate content"}}},
    };
    for (const DropDown& dropDown : dropDowns) {
        auto* button = new QToolButton(bar);
        button->setObjectName(QString::fromLatin1(dropDown.key));
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The main part runs the button's own key.
        auto* main = new QAction(QString::fromLatin1(dropDown.caption), bar);
        main->setObjectName(QString::fromLatin1(dropDown.key));
        // As the default action it gives the button its caption and fires on a click on the main
        // part. The table redirects that key, for example IMPORT_MAIN to IMPORT_LOG.
        button->setDefaultAction(main);
        auto* menu = new QMenu(button);
        // The suffix keeps the menu's name apart from the button's key.
        menu->setObjectName(QString::fromLatin1(dropDown.key) + QStringLiteral("_menu"));
        for (const auto& [key, caption] : dropDown.entries)
            addItem(menu, key, QString::fromLatin1(caption));
        button->setMenu(menu);
        // The pointer is on the menu, not on the button, when the menu closes: the button would keep its
        // hover frame (or look pressed) until the pointer crossed it again.
        connect(menu, &QMenu::aboutToHide, button, [button] {
            button->setDown(false);
            button->setAttribute(Qt::WA_UnderMouse,
                                 button->rect().contains(button->mapFromGlobal(QCursor::pos())));
            button->update();
        });
        bar->addWidget(button);
    }
}

void MainWindow::buildCentre()
{
    auto* centre = new QWidget(this);
    centre->setObjectName(QStringLiteral("frmMainCentre"));
    auto* columns = new QHBoxLayout(centre);
    columns->setContentsMargins(4, 4, 4, 4);
    columns->setSpacing(4);

    // The project list with Add and Delete below it.
    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    auto* heading = new QLabel(QStringLiteral("Available projects:"), centre);
    heading->setObjectName(QStringLiteral("Label1(1)"));
    left->addWidget(heading);
    // The window owns the model. The view shows one row per project with single-row selection, no
    // editing and no headers.
    m_projects = new ProjectListModel(this);
    m_tdbProjects = new QTableView(centre);
    m_tdbProjects->setObjectName(QStringLiteral("tdbProjects"));
    m_tdbProjects->setModel(m_projects);
    m_tdbProjects->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tdbProjects->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tdbProjects->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tdbProjects->verticalHeader()->hide();
    // Row height follows the font: its line height plus 6 pixels.
    m_tdbProjects->verticalHeader()->setDefaultSectionSize(m_tdbProjects->fontMetrics().height() + 6);
    m_tdbProjects->horizontalHeader()->setStretchLastSection(true);
    m_tdbProjects->horizontalHeader()->hide();
    m_tdbProjects->setShowGrid(false);
    m_tdbProjects->setFixedWidth(kProjectListWidth);
    left->addWidget(m_tdbProjects, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    const QString captions[2] = {QStringLiteral("Add"), QStringLiteral("Delete")};
    for (int i = 0; i < 2; ++i) {
        m_cmdProjectDb[i] = new QPushButton(captions[i], centre);
        m_cmdProjectDb[i]->setObjectName(QStringLiteral("cmdProjectDb(%1)").arg(i));
        m_cmdProjectDb[i]->setFixedSize(kProjectButtonSize);
        buttons->addWidget(m_cmdProjectDb[i]);
    }
    buttons->addStretch(1);
    left->addLayout(buttons);
    columns->addLayout(left);

    m_line1 = new QFrame(centre);
    m_line1->setObjectName(QStringLiteral("Line1"));
    m_line1->setFrameShape(QFrame::VLine);
    m_line1->setFrameShadow(QFrame::Sunken);
    columns->addWidget(m_line1);

    // The tabs, and the unattended run's panel laid over them.
    m_stack = new QStackedWidget(centre);
    m_stack->setObjectName(QStringLiteral("stkMain"));
    m_sstab1 = new QTabWidget(m_stack);
    m_sstab1->setObjectName(QStringLiteral("SSTab1"));

    auto* projectPage = new QWidget(m_sstab1);
    projectPage->setObjectName(QStringLiteral("SSTab1(0)"));
    auto* projectLayout = new QVBoxLayout(projectPage);
    projectLayout->setContentsMargins(0, 0, 0, 0);
    m_projectTab = new ProjectTab(*this, projectPage);
    projectLayout->addWidget(m_projectTab, 1);
    auto* updateRow = new QHBoxLayout;
    updateRow->addStretch(1);
    m_cmdProjUpdate = new QPushButton(QStringLiteral("Update"), projectPage);
    m_cmdProjUpdate->setObjectName(QStringLiteral("cmdProjUpdate"));
    m_cmdProjUpdate->setMinimumWidth(kProjectButtonSize.width());
    updateRow->addWidget(m_cmdProjUpdate);
    updateRow->setContentsMargins(0, 0, 12, 8);
    projectLayout->addLayout(updateRow);

    m_settingsTab = new SettingsTab(*this, m_sstab1);
    m_filtersTab = new FiltersTab(*this, m_sstab1);
    m_urlListTab = new UrlListTab(*this, m_sstab1);
    m_statisticsTab = new StatisticsTab(*this, m_sstab1);
    m_sstab1->addTab(projectPage, QStringLiteral("Project"));
    m_sstab1->addTab(m_settingsTab, QStringLiteral("Settings"));
    m_sstab1->addTab(m_filtersTab, QStringLiteral("Filters"));
    m_sstab1->addTab(m_urlListTab, QStringLiteral("URL list"));
    m_sstab1->addTab(m_statisticsTab, QStringLiteral("Statistics"));
    m_stack->addWidget(m_sstab1);
    buildAutomationPanel();
    columns->addWidget(m_stack, 1);
    setCentralWidget(centre);

    // The binder fills the Project and Settings tabs and the added views from the current project;
    // the Statistics tab is added as a report view.
    m_binder = new ProjectBinder(*m_projectTab, *m_settingsTab, this);
    m_binder->addView(m_filtersTab);
    m_binder->addView(m_urlListTab);
    m_binder->addView(m_statisticsTab, ProjectBinder::ViewKind::Report);
    m_projectCommands = new ProjectListCommands(*this, m_wizard, *m_projectTab, *m_settingsTab, this);

    connect(m_cmdProjectDb[0], &QPushButton::clicked, m_projectCommands, &ProjectListCommands::add);
    connect(m_cmdProjectDb[1], &QPushButton::clicked, m_projectCommands, &ProjectListCommands::remove);
    // Update commits the pending edits; the commit's result is not used here.
    connect(m_cmdProjUpdate, &QPushButton::clicked, this, [this] { static_cast<void>(commit()); });
    // The Update button is shown only on the Project tab, index 0.
    connect(m_sstab1, &QTabWidget::currentChanged, this, &MainWindow::onTabChanged);
    // Row changes the user makes reach the binder through onProjectRowChanged. Changes made by
    // selectRow, reloadList or releaseList are screened out by m_selecting.
    connect(m_tdbProjects->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            &MainWindow::onProjectRowChanged);
}

void MainWindow::buildAutomationPanel()
{
    m_fraAutomateSimple = new QFrame(m_stack);
    m_fraAutomateSimple->setObjectName(QStringLiteral("fraAutomateSimple"));
    m_fraAutomateSimple->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(m_fraAutomateSimple);
    layout->setContentsMargins(8, 20, 20, 8);
    layout->setSpacing(10);
    m_label8 = new QLabel(QStringLiteral("Automation is running, please do not abort."), m_fraAutomateSimple);
    m_label8->setObjectName(QStringLiteral("Label8(0)"));
    m_label8->setWordWrap(true);
    QFont large = m_label8->font();
    large.setBold(true);
    // The heading is bold and one and a half times the default point size.
    large.setPointSizeF(large.pointSizeF() * 1.5);
    m_label8->setFont(large);
    layout->addWidget(m_label8);
    for (int i = 0; i < 3; ++i) {
        m_lblAutoStatus[i] = new QLabel(m_fraAutomateSimple);
        m_lblAutoStatus[i]->setObjectName(QStringLiteral("lblAutoStatus(%1)").arg(i));
        m_lblAutoStatus[i]->setTextFormat(Qt::PlainText);
        if (i == 0) {
            QFont bold = m_lblAutoStatus[i]->font();
            bold.setBold(true);
            m_lblAutoStatus[i]->setFont(bold);
        }
        layout->addWidget(m_lblAutoStatus[i]);
    }
    m_pbAutoBar = new QProgressBar(m_fraAutomateSimple);
    m_pbAutoBar->setObjectName(QStringLiteral("pbAutoBar"));
    m_pbAutoBar->setTextVisible(false);
    layout->addWidget(m_pbAutoBar);
    layout->addStretch(1);
    m_stack->addWidget(m_fraAutomateSimple);
    // Every page takes the stack's whole geometry, so the panel lies exactly over the tabs at any size;
    // it is shown only while the unattended run works.
    if (auto* stacked = qobject_cast<QStackedLayout*>(m_stack->layout()))
        stacked->setStackingMode(QStackedLayout::StackAll);
    // The panel paints its background, so the tabs beneath do not show through while it is on top.
    m_fraAutomateSimple->setAutoFillBackground(true);
    m_fraAutomateSimple->hide();
}

QList<QAction*> MainWindow::items() const
{
    // findChildren searches recursively, so drop-down entries, their main actions and the
    // recent-database items are all included. The list is rebuilt on each call and reflects the
    // current items.
    QList<QAction*> all;
    for (const QWidget* owner :
         {static_cast<const QWidget*>(menuWidget()), static_cast<const QWidget*>(m_toolbar)}) {
        for (QAction* action : owner->findChildren<QAction*>()) {
            if (!action->objectName().isEmpty())
                all.append(action);
        }
    }
    return all;
}

void MainWindow::connectItems()
{
    // Each action sends its own object name, read at the moment it is triggered.
    for (QAction* action : items())
        connect(action, &QAction::triggered, this, [this, action] { runCommand(action->objectName()); });
}

CrawlWatchWindow* MainWindow::crawlWatchWindow() const
{
    return m_watch;
}

// Linear search by key; returns nullptr when no item carries it.
QAction* MainWindow::item(const QString& key) const
{
    for (QAction* action : items()) {
        if (action->objectName() == key)
            return action;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Loading

void MainWindow::logLoad(const QString& message)
{
    Log::write(QStringLiteral("frmMain:Form_Load"), message, 1);
}

void MainWindow::logActivate(const QString& message)
{
    Log::write(QStringLiteral("frmMain:Form_Activate"), message, 1);
}

// Runs the start-up sequence and prepares the window. It returns false, after shutting down and
// closing, when the sequence fails.
bool MainWindow::load(const StartupSteps& steps)
{
    m_killMe = false;
    logLoad(QStringLiteral("Start"));
    setWindowTitle(QStringLiteral("Quarrimondel"));
    // The store reaches the window through its host from the start-up sequence on.
    StoreHost::install(m_host.get());

    logLoad(QStringLiteral("Try Main_Do()"));
    // An unattended run refused beside another instance leaves every file but its logs as it found them.
    StartupSteps ownSteps = steps;
    // The wrapper marks this window as refused, then passes the reason on to the caller's handler
    // if there is one. shutDown reads the mark.
    ownSteps.automationRefused = [this, refused = steps.automationRefused](const QString& reason) {
        m_automationRefused = true;
        if (refused)
            refused(reason);
    };
    if (!StartupSequence::run(ownSteps)) {
        logLoad(QStringLiteral("FAILED Main_Do()"));
        m_killMe = true;
        // An activation that still comes ends the program again.
        m_activated = false;
        shutDown();
        close();
        return false;
    }
    logLoad(QStringLiteral("Passed Main_Do()"));
    DatabaseCommands::setCaption();

    logLoad(QStringLiteral("Translating form"));
    FormTranslation::translate(*this);
    showRecentDatabases();

    logLoad(QStringLiteral("Initializing Databases"));
    logLoad(QStringLiteral("CrawlDb_Open()"));
    // The database connections open only after the start-up sequence has succeeded.
    Connections::open();

    logLoad(QStringLiteral("Set component captions"));
    showTexts();
    showFirstTabs();
    // Cleared again so that the first activation after a successful load runs in full.
    m_activated = false;

    logLoad(QStringLiteral("Set window position"));
    WindowPlacement::restore(this, kWindowName, true, false, true);

    logLoad(QStringLiteral("Done."));

    // The project list opens on its first row, which the binder loads.
    bindDataViews();
    return true;
}

void MainWindow::showTexts()
{
    m_projectTab->showTexts();
    m_settingsTab->showTexts();
    m_urlListTab->showTexts();
    m_statisticsTab->showTexts();
}

void MainWindow::showFirstTabs()
{
    // Opens on the Project tab, the ban-URL filter list and the first Settings page. onTabChanged
    // is called directly because setCurrentIndex emits no change signal when the index is already
    // 0.
    m_sstab1->setCurrentIndex(0);
    m_filtersTab->showList(FiltersTab::List::BanUrls);
    m_settingsTab->pages().setCurrentIndex(0);
    onTabChanged(m_sstab1->currentIndex());
}

void MainWindow::onTabChanged(int index)
{
    m_cmdProjUpdate->setVisible(index == 0);
}

// ---------------------------------------------------------------------------------------------------------
// Project list

qint32 MainWindow::currentProjectId() const
{
    // 0 stands for no current row.
    const QModelIndex current = m_tdbProjects->currentIndex();
    return current.isValid() ? m_projects->projectIdAt(current.row()) : 0;
}

bool MainWindow::commit()
{
    // After the commit, the same project is reselected by id in the reloaded list. If rowOf gives
    // no row inside the list, selectRow clears the selection. The binder is not repositioned here.
    const bool stored = m_binder->commit();
    // A renamed project takes its place in the list; the binder keeps showing it.
    const qint32 projectId = currentProjectId();
    reloadList();
    selectRow(m_projects->rowOf(projectId));
    return stored;
}

void MainWindow::reloadProjects(qint32 selectProjectId)
{
    // A project that is not found falls back to the first row. The binder is repositioned
    // explicitly because selectRow silences the row-change handler.
    reloadList();
    const int row = m_projects->rowOf(selectProjectId);
    selectRow(row >= 0 ? row : 0);
    m_binder->reposition(currentProjectId());
}

void MainWindow::showTab(MainTab tab)
{
    // The enum's values serve as tab indexes, so they must follow the addTab order in buildCentre:
    // Project, Settings, Filters, URL list, Statistics.
    m_sstab1->setCurrentIndex(int(tab));
}

void MainWindow::selectRow(int row)
{
    // Set around the change so onProjectRowChanged leaves the binder alone; the caller repositions
    // it when needed.
    m_selecting = true;
    if (row >= 0 && row < m_projects->rowCount()) {
        const QModelIndex index = m_projects->index(row, 0);
        m_tdbProjects->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_tdbProjects->scrollTo(index);
    } else {
        // A row outside the list, -1 included, leaves no current row, so currentProjectId then
        // gives 0.
        m_tdbProjects->selectionModel()->clear();
    }
    m_selecting = false;
}

void MainWindow::reloadList()
{
    // The list's reset moves no project into the binder; the caller decides which row is current.
    m_selecting = true;
    m_projects->reload();
    m_selecting = false;
}

void MainWindow::releaseList()
{
    m_selecting = true;
    m_projects->release();
    m_selecting = false;
}

void MainWindow::onProjectRowChanged()
{
    if (m_selecting)
        return;
    m_binder->reposition(currentProjectId());
}

void MainWindow::releaseDataViews()
{
    // The binder writes what is pending while the database is still open, then shows no project.
    m_binder->reposition(0);
    // The list is released after the binder has let go, with row changes silenced, and the
    // selection is then cleared.
    releaseList();
    selectRow(-1);
}

void MainWindow::bindDataViews()
{
    // Loads the list and selects its first row. With an empty list the selection is cleared and
    // the binder gets project 0.
    reloadList();
    selectRow(0);
    m_binder->reposition(currentProjectId());
}

void MainWindow::reshowProject()
{
    m_binder->reshow(currentProjectId());
}

void MainWindow::addProjectToEmptyList()
{
    if (AppInfo::isAutomated()) {
        // Nobody could answer the Add question; nothing is added.
        Log::write(kWindowName, QStringLiteral("No project in the database: Add skipped (/AUTO)"), 1);
        return;
    }
    // As a click on Add does.
    m_cmdProjectDb[0]->click();
}

void MainWindow::refreshUrlList()
{
    // A hook set by the caller replaces the tab's own refresh.
    if (m_hooks.refreshUrlList) {
        m_hooks.refreshUrlList();
        return;
    }
    m_urlListTab->refresh();
}

void MainWindow::showRecentDatabases()
{
    // The tenth entry of the list has no item.
    for (int n = 1; n <= 9; ++n) {
        QAction* entry = item(QStringLiteral("DB_%1").arg(n, 2, 10, QLatin1Char('0')));
        if (entry == nullptr)
            continue;
        // An entry with an empty caption stays hidden; the others show their stored caption.
        const QString caption = Settings::recentDatabaseCaption(n);
        entry->setVisible(!caption.isEmpty());
        if (!caption.isEmpty())
            entry->setText(caption);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Commands

void MainWindow::runCommand(const QString& key)
{
    m_dispatcher->dispatch(key);
}

void MainWindow::setCommands(MainCommands* commands)
{
    // Replaces the dispatcher. nullptr goes back to the program's own commands.
    m_dispatcher = std::make_unique<CommandDispatcher>(
        *this, commands != nullptr ? *commands : static_cast<MainCommands&>(*m_programCommands));
}

void MainWindow::showAutomationPanel(bool shown)
{
    m_fraAutomateSimple->setVisible(shown);
    m_stack->setCurrentWidget(shown ? static_cast<QWidget*>(m_fraAutomateSimple) : m_sstab1);
}

void MainWindow::setItemsEnabled(bool enabled)
{
    for (QAction* action : items()) {
        // CRAWL_SHOW keeps its state in every case, so the crawler watch window can still be
        // opened.
        if (action->objectName() != QLatin1String("CRAWL_SHOW"))
            action->setEnabled(enabled);
    }
}

void MainWindow::enterAutomation()
{
    // Only the crawler watch command stays: the run owns the window until it closes it.
    setItemsEnabled(false);
    m_tdbProjects->setEnabled(false);
    for (QPushButton* button : {m_cmdProjectDb[0], m_cmdProjectDb[1], m_cmdProjUpdate})
        button->setEnabled(false);
    showAutomationPanel(true);
    // The status lines start empty for each run.
    for (QLabel* line : m_lblAutoStatus)
        line->clear();
}

void MainWindow::setAutomationStatus(const QString& text)
{
    m_lblAutoStatus[0]->setText(text);
}

void MainWindow::showAutomationProgress(bool shown)
{
    if (shown) {
        // The bar restarts at 0 of 100 each time it is shown, until the watch window's progress
        // signal sets its real maximum.
        m_pbAutoBar->setRange(0, 100);
        m_pbAutoBar->setValue(0);
    }
    m_pbAutoBar->setVisible(shown);
}

void MainWindow::setPublishingRunning(bool running)
{
    for (QAction* action : items()) {
        // Each named item is compared with the three publishing keys; all other items keep their
        // state.
        for (const char* key : kPublishingKeys) {
            if (action->objectName() == QLatin1String(key))
                action->setEnabled(!running);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// First activation

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Activation changes can arrive many times, but activate does its work only the first time.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        activate();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A platform that never activates the window (offscreen) still gets the first activation.
    QTimer::singleShot(0, this, [this] { activate(); });
}

void MainWindow::activate()
{
    // A window closed before its first activation starts nothing, unless its start-up failed.
    if (m_activated || (m_shutDown && !m_killMe))
        return;
    // Set before any work, so the deferred call from showEvent and later activation changes return
    // at once.
    m_activated = true;
    logActivate(QStringLiteral("Start"));

    // After a failed load, the first activation only shuts down. shutDown returns at once if it
    // has already run.
    if (m_killMe) {
        logActivate(QStringLiteral("KillMe set, shutting down"));
        shutDown();
        return;
    }

    logActivate(QStringLiteral("Testing automation"));
    const bool automated = AppInfo::isAutomated();
    if (automated) {
        logActivate(QStringLiteral("Start automation"));
        if (m_hooks.startAutoRun)
            m_hooks.startAutoRun();
    }

    // The wait cursor covers resuming, loading the watch window and starting the crawlers. It is
    // restored on each path out of the function.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!automated) {
        logActivate(QStringLiteral("Resume with last project"));
        // processEvents may close or delete the window. The QPointer and m_shutDown catch both
        // cases, and the function then leaves without touching the list.
        QPointer<MainWindow> self(this);
        QCoreApplication::processEvents();
        if (!self || m_shutDown) {
            QApplication::restoreOverrideCursor();
            return;
        }
        const int row = m_projects->rowOf(Settings::current().LastProjectId);
        // Moves to the last project only when it is still in the list and not already current, so
        // an unchanged row causes no second binder load.
        if (row >= 0 && m_projects->projectIdAt(row) != currentProjectId()) {
            selectRow(row);
            m_binder->reposition(currentProjectId());
        }
        logActivate(QStringLiteral("Show project"));
        if (m_hooks.showLastProject)
            m_hooks.showLastProject();
    }

    logActivate(QStringLiteral("Load CrawlerWatch"));
    loadWatchWindow();

    logActivate(QStringLiteral("Init Crawlers"));
    CrawlerPool::init();

    // CrawlerOnStart decides whether the crawlers start running or wait paused.
    if (Settings::current().CrawlerOnStart)
        CrawlDriver::run();
    else
        CrawlDriver::pause();

    // In "/AUTO" the prompter logs the warning instead of showing it.
    if (Connections::isTooLarge(kCrawlDbLimitMB))
        Prompt::message(Connections::tooLargeMessage(), {}, Prompt::Icon::Critical);

    logActivate(QStringLiteral("Done."));
    QApplication::restoreOverrideCursor();

    if (m_hooks.buildPageTools)
        m_hooks.buildPageTools();

    // An empty project list asks for a first project only at the end, after the wait cursor is
    // restored.
    if (m_projects->rowCount() == 0)
        addProjectToEmptyList();
}

void MainWindow::loadWatchWindow()
{
    // Created only once and kept without a parent; the destructor and shutDown release it.
    if (m_watch)
        return;
    m_watch = new CrawlWatchWindow(nullptr);
    connect(m_watch, &CrawlWatchWindow::statusPanelChanged, this, [this](int panel, const QString& text) {
        // Panels 1 and 2 map to m_statusPanels[0] and [1]; other panel numbers are ignored.
        if (panel >= 1 && panel <= 2)
            m_statusPanels[panel - 1]->setText(text);
    });
    connect(m_watch,
            &CrawlWatchWindow::toolbarItemVisibilityChanged,
            this,
            [this](const QString& key, int shown) {
                // Unknown keys are ignored, and any non-zero value shows the item.
                if (QAction* action = item(key))
                    action->setVisible(shown != 0);
            });
    connect(m_watch, &CrawlWatchWindow::automationStatusChanged, this, [this](const QString& line) {
        m_lblAutoStatus[2]->setText(line);
    });
    connect(
        m_watch, &CrawlWatchWindow::automationProgressChanged, this, [this](qint64 maximum, qint64 value) {
            // The bar counts in int; large queues are scaled down together.
            qint64 scale = 1;
            // Example: a queue of 4,500,000,000 is above 2,147,483,647, so scale is 10 and the bar
            // runs to 450,000,000. The value is capped at the maximum before it is scaled.
            while (maximum / scale > std::numeric_limits<int>::max())
                scale *= 10;
            m_pbAutoBar->setMaximum(int(maximum / scale));
            m_pbAutoBar->setValue(int(std::min(value, maximum) / scale));
        });
}

// ---------------------------------------------------------------------------------------------------------
// Shutdown

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The close is always accepted; shutDown does the saving and ends the program.
    shutDown();
    event->accept();
}

void MainWindow::shutDown()
{
    // Runs once, whether it is reached from closeEvent, from a failed load or from the first
    // activation after that.
    if (m_shutDown)
        return;
    m_shutDown = true;
    // A window whose start-up failed commits nothing.
    if (!m_killMe)
        static_cast<void>(commit());
    const qint32 projectId = currentProjectId();
    // Project 0, meaning no current row, leaves the stored last project as it was, so the next
    // start can still resume it.
    if (projectId != 0)
        Settings::current().LastProjectId = projectId;
    // A refused run would write over what the other instance saves in the same program folder.
    if (!m_automationRefused) {
        if (!Settings::save())
            Log::write(kWindowName, QStringLiteral("Settings could not be saved"), 1);
        WindowPlacement::save(this, kWindowName);
    }
    if (m_watch) {
        m_watch->allowUnload();
        m_watch->close();
    }
    // The crawlers started with the window end with it; a page in work waits again in the queue, and so
    // does every entry taken for them and not handed out yet: another instance's crawl waits for them.
    CrawlerPool::unload();
    CrawlerQueue::releaseBuffer();
    // A hook set by the caller takes the place of ending the event loop with code 0.
    if (m_hooks.endProgram)
        m_hooks.endProgram();
    else
        QCoreApplication::exit(0);
}
