/*
 * Tests of the main window, driven through its load and activate steps against a test database
 * pair built by StoreTestDb. The fixture resets process state, builds the database, and provides a
 * recording prompter, a wizard launcher and a publishing object. Its load helper builds a
 * MainWindow whose end-program and auto-run hooks only count calls, then runs start-up steps whose
 * database check is forced to pass or fail. Tests then read the settings file, the debug log, the
 * prompter's recorded texts and the window's grids to see what the window did. Many tests follow
 * the order writeSettings, load, activate, close, because load reads the saved settings and
 * activation acts on what load set up.
 */
#include "ui/window/MainWindow.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

#include "crawler/CrawlDriver.h"
#include "foundation/KeyedList.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/ui/CodeComboBox.h"
#include "shell/StartupSequence.h"
#include "store/Connections.h"
#include "store/PageRecord.h"
#include "store/StoreHost.h"
#include "store/StoreTestDb.h"
#include "store/UrlStore.h"
#include "support/DbPeer.h"
#include "support/LayoutCheck.h"
#include "support/ProcessStateReset.h"
#include "support/RecordingPrompter.h"
#include "support/TestHttpServer.h"
#include "ui/project/NoWizardLauncher.h"
#include "ui/project/ProjectView.h"
#include "ui/projectlist/ProjectBinder.h"
#include "ui/tabs/StatisticsTab.h"
#include "ui/urllist/UrlListTab.h"
#include "ui/window/ProgramPublishing.h"
#include "ui/window/RecordingCommands.h"

namespace {

// Ids and name order differ on purpose: Alpha has id 2 yet sorts first by name, so the project
// list shows Alpha, Beta, Gamma in rows 0 to 2, and a fallback to the first project by name
// selects id 2, not id 1.
const QString kThreeProjects = QStringLiteral(
    "INSERT INTO Projects (ProjectId, ProjectName, MainUrl) VALUES (1, 'Beta', 'http://beta.example.com/');"
    "INSERT INTO Projects (ProjectId, ProjectName, MainUrl) VALUES (2, 'Alpha', 'http://alpha.example.com/');"
    "INSERT INTO Projects (ProjectId, ProjectName, MainUrl) VALUES (3, 'Gamma', "
    "'http://gamma.example.com/');");

/// What the program runs: the start-up sequence with its database check passed or failed.
struct Start
{
    // Adds "/AUTO" to the start-up arguments.
    bool automated = false;
    // The value the forced database check returns; false makes load fail.
    bool databaseOk = true;
};

/// A view that notes, when the binder commits, what the settings file says of the last project.
class CommitProbe final : public ProjectView
{
public:
    void showProject(qint32, bool) override {}

    // Called when the binder commits; it appends the LastProjectId held in the settings file at
    // that moment, giving one entry per commit in call order, and always returns true.
    bool writePending() override
    {
        lastProjectIdInFile << Settings::readKey(
            QStringLiteral("Settings"), QStringLiteral("LastProjectId"), {});
        return true;
    }

    QStringList lastProjectIdInFile;
};

class MainWindowTest : public ::testing::Test
{
protected:
    /// The settings file that the start-up sequence reads.
    void writeSettings(qint32 lastProjectId, bool crawlerOnStart = false)
    {
        // The start-up sequence opens whatever DatabaseFileNow names, so it is pointed at the
        // test's main database before saving.
        Settings& settings = Settings::current();
        settings.DatabaseFileNow = m_db.mainPath();
        settings.LastProjectId = lastProjectId;
        settings.CrawlerOnStart = crawlerOnStart;
        // An ASSERT in a helper returns only from the helper, so a failed save stops this function
        // but lets the calling test go on.
        ASSERT_TRUE(Settings::save());
    }

    // The window is returned even when load fails, so a test can still activate it and read the
    // log; m_loaded holds load's result for the test to check.
    std::unique_ptr<MainWindow> load(const Start& start = {})
    {
        auto window = std::make_unique<MainWindow>(m_wizard, m_publishing);
        // Both hooks only count calls; tests read the counts as m_programEnds and m_autoRuns,
        // which are never reset between the cases of one test.
        window->hooks().endProgram = [this] { ++m_programEnds; };
        window->hooks().startAutoRun = [this] { ++m_autoRuns; };
        StartupSteps steps;
        steps.arguments = {QStringLiteral("quarrimondel")};
        if (start.automated)
            steps.arguments << QStringLiteral("/AUTO");
        // The flag is captured by value, so the check returns it whatever hooks it is given.
        steps.checkDatabase = [ok = start.databaseOk](const DbCheckHooks&) { return ok; };
        m_loaded = window->load(steps);
        return window;
    }

    /// The debug log's messages written under a place, in order.
    static QStringList logLines(const QString& place)
    {
        // Reads the whole log, splits it on CRLF and keeps the text after ": place / "; for place
        // "frmMain:Form_Load", a line ending ": frmMain:Form_Load / FAILED Main_Do()" yields
        // "FAILED Main_Do()". The place must match exactly, so "frmMain" does not pick up
        // "frmMain:Form_Load" lines. An unreadable log gives an empty list.
        QFile file(Log::filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString marker = QStringLiteral(": ") + place + QStringLiteral(" / ");
        QStringList lines;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"))) {
            const qsizetype at = line.indexOf(marker);
            if (at >= 0)
                lines << line.mid(at + marker.size());
        }
        return lines;
    }

    static QString settingInFile(const char* key)
    {
        // Reads the saved file rather than Settings::current(), so it shows what the window wrote,
        // not what is held in memory.
        return Settings::readKey(QStringLiteral("Settings"), QString::fromLatin1(key), {});
    }

    /// The rows a grid of the window shows.
    static int shownRows(const MainWindow& window, const char* grid)
    {
        const auto* view = window.findChild<QTableView*>(QString::fromLatin1(grid));
        // A missing grid gives -1, which keeps it apart from an existing grid with no rows.
        return view ? view->model()->rowCount() : -1;
    }

    /// The texts of a grid's column as the window shows them.
    static QStringList shownTexts(const MainWindow& window, const char* grid, int column)
    {
        const auto* view = window.findChild<QTableView*>(QString::fromLatin1(grid));
        QStringList texts;
        // The view is tested on each pass, so a missing grid yields an empty list.
        for (int row = 0; view && row < view->model()->rowCount(); ++row)
            texts << view->model()->index(row, column).data().toString();
        return texts;
    }

    static void storeUrl(qint32 projectId, const QString& url)
    {
        // Only the project and the URL are set; every other field keeps the PageRecord default.
        PageRecord page;
        page.projectId = projectId;
        page.url = url;
        ASSERT_TRUE(UrlStore::save(page));
    }

    // Members are built in declaration order, so process state is reset before the database and
    // the other helpers are made, and they are torn down in reverse.
    ProcessStateReset m_reset;
    StoreTestDb m_db;
    RecordingPrompter m_prompter;
    NoWizardLauncher m_wizard;
    ProgramPublishing m_publishing;
    bool m_loaded = false;
    int m_programEnds = 0;
    int m_autoRuns = 0;
};

} // namespace

TEST_F(MainWindowTest, TheLastProjectIsSelectedAgainOrTheFirstByName)
{
    struct Case
    {
        qint32 lastProjectId;
        qint32 selected;
    };

    // Ids 3 and 1 exist and are selected again; 0 and 99 match no project, so selection falls back
    // to Alpha, id 2, the first by name.
    const Case kCases[] = {{3, 3}, {1, 1}, {0, 2}, {99, 2}};
    // One database serves all cases; only the saved LastProjectId changes from case to case.
    m_db.makePair(kThreeProjects);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lastProjectId);
        writeSettings(c.lastProjectId);
        auto window = load();
        ASSERT_TRUE(m_loaded);
        // Selection is checked only after activate, where the last project is resumed.
        window->activate();
        EXPECT_EQ(window->currentProjectId(), c.selected);
        EXPECT_EQ(window->binder().projectId(), c.selected);
        // Each window is closed before the next case writes its settings, so two windows never
        // share the database.
        window->close();
    }
}

TEST_F(MainWindowTest, ClosingCommitsThenStoresTheSelectedProject)
{
    m_db.makePair(kThreeProjects);
    writeSettings(1);
    auto window = load();
    window->activate();
    CommitProbe probe;
    // Registering the probe makes every later binder commit call its writePending.
    window->binder().addView(&probe);
    auto* list = window->findChild<QTableView*>(QStringLiteral("tdbProjects"));
    // Row 2 of the name-sorted list is Gamma, id 3.
    list->setCurrentIndex(list->model()->index(2, 0)); // Gamma
    ASSERT_EQ(window->currentProjectId(), 3);
    EXPECT_EQ(window->binder().projectId(), 3);
    EXPECT_TRUE(window->commit());
    EXPECT_EQ(window->binder().projectId(), 3);
    // Clears the entry left by the explicit commit above, so only commits made during close are
    // counted.
    probe.lastProjectIdInFile.clear();

    window->close();

    // While close commits, the file still says 1; afterwards it says 3. Closing therefore commits
    // first and stores the selected project after that.
    ASSERT_FALSE(probe.lastProjectIdInFile.isEmpty());
    EXPECT_EQ(probe.lastProjectIdInFile.first(), QStringLiteral("1"));
    EXPECT_EQ(settingInFile("LastProjectId"), QStringLiteral("3"));
    // Closing calls the end-program hook exactly once.
    EXPECT_EQ(m_programEnds, 1);
}

TEST_F(MainWindowTest, ClosingWithAnEmptyListKeepsTheLastProject)
{
    m_db.makePair();
    writeSettings(5);
    auto window = load();
    window->activate();
    window->close();
    // With no project to select, the saved id 5 is left as it was.
    EXPECT_EQ(settingInFile("LastProjectId"), QStringLiteral("5"));
}

TEST_F(MainWindowTest, AFailedStartUpEndsTheProgramAndActivationLogsOnce)
{
    m_db.makePair(kThreeProjects);
    writeSettings(3);
    // Interactive start-up whose database check fails.
    auto window = load({false, false});

    EXPECT_FALSE(m_loaded);
    const QStringList loadLines = logLines(QStringLiteral("frmMain:Form_Load"));
    ASSERT_FALSE(loadLines.isEmpty());
    // Load logs the failure as its last message and never logs the passed one.
    EXPECT_EQ(loadLines.last(), QStringLiteral("FAILED Main_Do()"));
    EXPECT_FALSE(loadLines.contains(QStringLiteral("Passed Main_Do()")));
    // A failed load calls the end-program hook itself, before any activation, and leaves the saved
    // LastProjectId at 3.
    EXPECT_EQ(m_programEnds, 1);
    EXPECT_EQ(settingInFile("LastProjectId"), QStringLiteral("3"));

    window->activate();
    const QStringList activateLines = logLines(QStringLiteral("frmMain:Form_Activate"));
    EXPECT_EQ(activateLines,
              QStringList({QStringLiteral("Start"), QStringLiteral("KillMe set, shutting down")}));
    window->activate();
    // A second activation logs nothing more: the activation work runs once per window.
    EXPECT_EQ(logLines(QStringLiteral("frmMain:Form_Activate")), activateLines);
}

TEST_F(MainWindowTest, ActivationRunsOnceInItsLoggedOrder)
{
    m_db.makePair(kThreeProjects);
    writeSettings(2);
    auto window = load();
    window->activate();
    // The second call adds no lines, so the expected list holds one pass of the activation steps.
    window->activate();
    EXPECT_EQ(logLines(QStringLiteral("frmMain:Form_Activate")),
              QStringList({QStringLiteral("Start"),
                           QStringLiteral("Testing automation"),
                           QStringLiteral("Resume with last project"),
                           QStringLiteral("Show project"),
                           QStringLiteral("Load CrawlerWatch"),
                           QStringLiteral("Init Crawlers"),
                           QStringLiteral("Done.")}));
    EXPECT_NE(window->crawlWatchWindow(), nullptr);
    EXPECT_FALSE(CrawlDriver::isRunning());
    // Without "/AUTO" the auto-run hook is never called.
    EXPECT_EQ(m_autoRuns, 0);
}

TEST_F(MainWindowTest, ATooLargeDatabaseIsReportedAtTheFirstActivation)
{
    struct Case
    {
        bool crawlerOnStart;
        bool automated;
        int shown;
    };

    // Each case gives the number of times the too-large message is expected: once when
    // interactive, twice when CrawlerOnStart is also set, and never when automated, where the
    // message goes to the log instead.
    const Case kCases[] = {{false, false, 1}, {true, false, 2}, {false, true, 0}};
    m_db.makePair(kThreeProjects);
    // A sparse queue file just over the limit.
    QFile queue(m_db.queuePath());
    // The queue file is sized one 4096-byte block past kCrawlDbLimitMB mebibytes, so it is over
    // the limit by any whole-file size check.
    ASSERT_TRUE(queue.resize(qint64(kCrawlDbLimitMB) * 1048576 + 4096));
    for (const Case& c : kCases) {
        SCOPED_TRACE(QStringLiteral("CrawlerOnStart %1, automated %2")
                         .arg(c.crawlerOnStart)
                         .arg(c.automated)
                         .toStdString());
        // The prompter is shared by all cases, so its record is cleared before each activation.
        m_prompter.requests.clear();
        writeSettings(2, c.crawlerOnStart);
        auto window = load({c.automated, true});
        ASSERT_TRUE(m_loaded);
        window->activate();
        EXPECT_EQ(m_prompter.texts().count(Connections::tooLargeMessage()), c.shown);
        EXPECT_FALSE(CrawlDriver::isRunning());
        if (c.automated) {
            // The automated case is last and the counter is never reset, so 1 holds only because
            // the earlier cases started no auto run.
            EXPECT_EQ(m_autoRuns, 1);
            // Automated runs record the prompt in the debug log under the place "Prompt" rather
            // than asking the user.
            EXPECT_TRUE(
                logLines(QStringLiteral("Prompt")).join(QLatin1Char('\n')).contains(Translator::text(245)));
        }
        window->close();
    }
}

TEST_F(MainWindowTest, AnEmptyDatabaseStartsAddOnlyWhenInteractive)
{
    m_db.makePair();
    for (bool automated : {false, true}) {
        SCOPED_TRACE(automated);
        writeSettings(0);
        auto window = load({automated, true});
        ASSERT_TRUE(m_loaded);
        // Spies on the Add button to see whether activation presses it.
        QSignalSpy adds(window->findChild<QPushButton*>(QStringLiteral("cmdProjectDb(0)")),
                        &QPushButton::clicked);
        m_prompter.requests.clear();
        window->activate();
        EXPECT_EQ(adds.count(), automated ? 0 : 1);
        // Interactive: the Add question (the wizard, cancelled here, adds nothing); unattended: nothing.
        EXPECT_EQ(m_prompter.texts(), automated ? QStringList() : QStringList{Translator::text(610)});
        // Both rounds leave the Projects table empty, because the wizard launcher adds nothing.
        EXPECT_EQ(
            Connections::scalar(Connections::main(), QStringLiteral("SELECT COUNT(*) FROM Projects")).toInt(),
            0);
        window->close();
    }
    // Logged once across both rounds, by the automated round only, under the exact place
    // "frmMain".
    EXPECT_EQ(logLines(QStringLiteral("frmMain"))
                  .count(QStringLiteral("No project in the database: Add skipped (/AUTO)")),
              1);
}

TEST_F(MainWindowTest, RecentDatabaseItemsFollowTheList)
{
    // Built without load; only the recent-database menu is under test.
    MainWindow window(m_wizard, m_publishing);
    window.hooks().endProgram = [] {};
    // Cleared first so slots left from earlier tests cannot make an item visible; slot 10 is
    // filled to show that slots past 9 get no item.
    Settings::current().DatabaseFileLast = {};
    Settings::current().DatabaseFileLast[1] = QStringLiteral("/data/One.db3");
    Settings::current().DatabaseFileLast[2] = QStringLiteral("/data/Two.db3");
    Settings::current().DatabaseFileLast[3] = QStringLiteral("/data/Three.db3");
    Settings::current().DatabaseFileLast[10] = QStringLiteral("/data/Ten.db3");

    window.showRecentDatabases();

    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        // The number is padded to two digits, so n = 1 gives "DB_01" and n = 9 gives "DB_09".
        QAction* entry = window.item(QStringLiteral("DB_%1").arg(n, 2, 10, QLatin1Char('0')));
        ASSERT_NE(entry, nullptr);
        // Only items whose slot holds a path are visible; here slots 1 to 3.
        EXPECT_EQ(entry->isVisible(), n <= 3);
        if (n <= 3) {
            EXPECT_EQ(entry->text(), Settings::recentDatabaseCaption(n));
        }
    }
    // The caption is an accelerator "&" plus the slot number, two spaces and the full path.
    EXPECT_EQ(window.item(QStringLiteral("DB_01"))->text(), QStringLiteral("&1  /data/One.db3"));
    // No item exists for slot 10, so the menu holds at most the nine items DB_01 to DB_09.
    EXPECT_EQ(window.item(QStringLiteral("DB_10")), nullptr);
}

TEST_F(MainWindowTest, TheLayoutKeepsItsMinimumTheUpdateButtonAndThePanel)
{
    m_db.makePair(kThreeProjects);
    writeSettings(2);
    auto window = load();
    ASSERT_TRUE(m_loaded);
    // Without a stored place: the design's 785 x 637, widened to the minimum width, centred.
    EXPECT_EQ(window->size(), QSize(793, 637));
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // A difference of up to 2 pixels is allowed, to absorb rounding when the window is centred.
    EXPECT_LE(std::abs(window->frameGeometry().center().x() - screen.center().x()), 2);
    window->show();
    window->activate();

    window->resize(100, 100);
    // Resizing below the minimum clamps to 793 x 533, so the minimum height is smaller than the
    // starting height.
    EXPECT_EQ(window->size(), QSize(793, 533));

    auto* update = window->findChild<QPushButton*>(QStringLiteral("cmdProjUpdate"));
    // Tabs are visited out of order, so each check follows a different previous tab.
    for (int tab : {1, 4, 0, 3, 2}) {
        SCOPED_TRACE(tab);
        window->showTab(MainTab(tab));
        EXPECT_EQ(update->isVisible(), tab == 0);
    }

    window->showAutomationPanel(true);
    window->resize(1100, 760);
    // Lets the pending layout run before geometries are compared.
    QApplication::processEvents();
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    auto* panel = window->findChild<QWidget*>(QStringLiteral("fraAutomateSimple"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), tabs->geometry());
    // Geometry alone is relative to each widget's parent, so positions are also compared in window
    // coordinates.
    EXPECT_EQ(panel->mapTo(window.get(), QPoint()), tabs->mapTo(window.get(), QPoint()));
    window->showAutomationPanel(false);
    EXPECT_FALSE(panel->isVisible());
    window->close();
}

TEST_F(MainWindowTest, CompactionIsRefusedWhileTheCrawlerWorksAndOtherwiseKeepsABackup)
{
    m_db.makePair(kThreeProjects);
    writeSettings(2);
    auto window = load();
    ASSERT_TRUE(m_loaded);
    window->activate();
    auto* list = window->findChild<QTableView*>(QStringLiteral("tdbProjects"));

    // While the crawler is busy, compaction is refused with a prompt, makes no backup and leaves
    // the database open.
    CrawlDriver::setCrawlerBusy(true);
    window->runCommand(QStringLiteral("FILE_COMPRESS"));
    EXPECT_EQ(m_prompter.texts(), QStringList{Translator::text(635)});
    EXPECT_FALSE(QFileInfo::exists(m_db.file(QStringLiteral("Test.BAK"))));
    EXPECT_TRUE(Connections::main().isOpen());

    CrawlDriver::setCrawlerBusy(false);
    // With the crawler idle, compaction writes a backup of both files, reopens the database and
    // keeps the list, the selection and the program running.
    window->runCommand(QStringLiteral("FILE_COMPRESS"));
    EXPECT_TRUE(QFileInfo::exists(m_db.file(QStringLiteral("Test.BAK"))));
    EXPECT_TRUE(QFileInfo::exists(m_db.file(QStringLiteral("Test-Queue.BAK"))));
    EXPECT_TRUE(Connections::main().isOpen());
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(window->currentProjectId(), 2);
    EXPECT_EQ(m_programEnds, 0);

    // Another process that has the database open keeps it as it is, and the user is told so.
    for (const char* backup : {"Test.BAK", "Test-Queue.BAK"})
        ASSERT_TRUE(QFile::remove(m_db.file(QLatin1String(backup))));
    m_prompter.requests.clear();
    // A separate process holding the main file open.
    DbPeer other(DbPeer::Kind::Outside, m_db.mainPath());
    ASSERT_TRUE(other.isHolding()) << other.errors().toStdString();
    window->runCommand(QStringLiteral("FILE_COMPRESS"));
    // The prompt names the database path in place of the text's parameter.
    EXPECT_EQ(m_prompter.texts(),
              QStringList{Strings::replaceParams(Translator::text(747), m_db.mainPath())});
    EXPECT_FALSE(QFileInfo::exists(m_db.file(QStringLiteral("Test.BAK"))));
    EXPECT_TRUE(Connections::main().isOpen());
    EXPECT_EQ(list->model()->rowCount(), 3);
    // The other process can still write and close, the file passes SQLite's integrity check, and
    // its row is visible through the window's connection.
    EXPECT_TRUE(other.writeProject(QStringLiteral("Written beside")));
    EXPECT_TRUE(other.close()) << other.errors().toStdString();
    EXPECT_EQ(Connections::scalar(Connections::main(), QStringLiteral("PRAGMA integrity_check")).toString(),
              QStringLiteral("ok"));
    EXPECT_EQ(Connections::scalar(Connections::main(),
                                  QStringLiteral("SELECT COUNT(*) FROM Projects WHERE ProjectName = ?"),
                                  {QStringLiteral("Written beside")})
                  .toInt(),
              1);
    window->close();
}

TEST_F(MainWindowTest, AStartBesideAnotherInstanceLeavesThatInstancesWorkInItsQueue)
{
    // Project 1 is crawled: one entry in a worker's hands, one waiting; project 2's crawl has ended.
    const QString queue = QStringLiteral("DELETE FROM CrawlerQueue;"
                                         "INSERT INTO CrawlerQueue (CrawlerQueueId, ProjectId, State) VALUES "
                                         "(1, 1, 1), (2, 1, 0), (3, 2, 2);");
    m_db.makePair(kThreeProjects, queue);
    ASSERT_TRUE(QDir().mkpath(m_db.file(QStringLiteral("elsewhere"))));
    const QString link = m_db.file(QStringLiteral("elsewhere/Shop.db3"));
    ASSERT_TRUE(QFile::link(m_db.mainPath(), link));
    // The queue link is named by queueFileFor, so opening the link finds its queue beside it.
    ASSERT_TRUE(QFile::link(m_db.queuePath(), Connections::queueFileFor(link)));
    for (const bool beside : {true, false}) {
        SCOPED_TRACE(beside ? "another instance has the database current by its real path" : "alone");
        // The queue is rebuilt each round, since the alone round changes it.
        StoreTestDb::make(m_db.queuePath(), queue);
        std::optional<DbPeer> other;
        if (beside) {
            other.emplace(DbPeer::Kind::Instance, m_db.mainPath());
            ASSERT_TRUE(other->isHolding()) << other->errors().toStdString();
        }
        writeSettings(1);
        // Saved after writeSettings, so the window opens the database through the link while the
        // other instance holds it by its real path.
        Settings::current().DatabaseFileNow = link;
        ASSERT_TRUE(Settings::save());

        auto window = load();
        ASSERT_TRUE(m_loaded);

        // Rows are written as "id|state" joined by commas. Beside another instance the queue is
        // untouched; alone, entry 1 goes back to waiting and entry 3 of the ended crawl is
        // removed.
        EXPECT_EQ(StoreTestDb::rows(m_db.queuePath(),
                                    QStringLiteral("SELECT CrawlerQueueId, State FROM CrawlerQueue "
                                                   "ORDER BY CrawlerQueueId")),
                  beside ? QStringLiteral("1|1,2|0,3|2") : QStringLiteral("1|0,2|0"));
        // The window and its connections are closed before the other process, so the next round
        // starts with no connection open.
        window->close();
        window.reset();
        Connections::close();
        if (other) {
            EXPECT_TRUE(other->close()) << other->errors().toStdString();
        }
    }
}

TEST_F(MainWindowTest, ADropDownLeavesItsToolbarButtonUnpressedWhenItsMenuCloses)
{
    m_db.makePair(kThreeProjects);
    writeSettings(2);
    auto window = load();
    ASSERT_TRUE(m_loaded);
    window->show();
    window->activate();
    for (const char* key : {"IMPORT_MAIN", "CRAWL_MAIN", "GENERATE_MAIN"}) {
        SCOPED_TRACE(key);
        auto* button = window->findChild<QToolButton*>(QLatin1String(key));
        ASSERT_TRUE(button && button->menu());
        // As the button stands while its menu is open: hovered and down.
        button->setAttribute(Qt::WA_UnderMouse, true);
        button->setDown(true);
        // The cursor is moved near the bottom-right corner, away from the toolbar button, so the
        // button must not stay hovered.
        QCursor::setPos(window->mapToGlobal(QPoint(window->width() - 5, window->height() - 5)));
        // The signal is emitted directly, so no menu has to be opened.
        emit button->menu()->aboutToHide();
        EXPECT_FALSE(button->isDown());
        EXPECT_FALSE(button->testAttribute(Qt::WA_UnderMouse));
    }
    window->close();
}

/// Saves where the test says and opens nothing.
class SavingHost final : public StoreHost
{
public:
    // Returns the path the test chose, without a dialog; openFile and openFolder do nothing, so an
    // export opens no file or folder.
    QString pickSaveFile(const QString&, const QString&) override { return answer; }

    void openFile(const QString&) override {}

    void openFolder(const QString&) override {}

    QString answer;
};

TEST_F(MainWindowTest, RobotsTxtAndCoopExportEndByNamingTheFileWritten)
{
    m_db.makePair(kThreeProjects);
    writeSettings(2);
    auto window = load();
    ASSERT_TRUE(m_loaded);
    window->activate();
    SavingHost host;
    StoreHost::install(&host);
    for (const char* command : {"GEN_ROBOTS", "GEN_COOP1"}) {
        SCOPED_TRACE(command);
        m_prompter.requests.clear();
        // Each command writes to its own file, named after the command.
        host.answer = m_db.file(QLatin1String(command) + QStringLiteral(".txt"));
        window->runCommand(QLatin1String(command));
        ASSERT_TRUE(QFileInfo::exists(host.answer));
        // The closing message is text 161, a newline and the path written.
        EXPECT_EQ(m_prompter.texts(), QStringList{Translator::text(161) + QLatin1Char('\n') + host.answer});
    }
    // Uninstalled before the local host goes out of scope.
    StoreHost::install(nullptr);
    window->close();
}

TEST_F(MainWindowTest, ScreenshotsOfEachTab)
{
    m_db.makePair(kThreeProjects);
    writeSettings(2);
    auto window = load();
    ASSERT_TRUE(m_loaded);
    window->show();
    window->activate();
    // Tabs 0 to 4 are visited in turn; each picture is checked against the layout under its own
    // name.
    for (int tab = 0; tab < 5; ++tab) {
        window->showTab(MainTab(tab));
        QApplication::processEvents();
        // Each picture is for its tab of the selected project.
        EXPECT_EQ(window->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->currentIndex(), tab);
        EXPECT_EQ(window->currentProjectId(), 2);
        LayoutCheck::expectFits(*window, QStringLiteral("mainwindow-tab%1").arg(tab));
    }
    window->showAutomationPanel(true);
    QApplication::processEvents();
    EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("fraAutomateSimple"))->isVisible());
    LayoutCheck::expectFits(*window, QStringLiteral("mainwindow-automation"));
    window->close();
}

TEST_F(MainWindowTest, LoadingFillsTheTabsCodeListsAndTexts)
{
    m_db.makePair(kThreeProjects);
    writeSettings(2);
    MainWindow window(m_wizard, m_publishing);
    window.hooks().endProgram = [] {};
    StartupSteps steps;
    // Calls load directly with no arguments and no auto-run hook, so it takes the non-automated
    // path.
    steps.checkDatabase = [](const DbCheckHooks&) { return true; };

    ASSERT_TRUE(window.load(steps));

    // Controls of the tab pages, found by their names as the pages carry them.
    auto* statType = window.findChild<CodeComboBox*>(QStringLiteral("spcStatType"));
    auto* action404 = window.findChild<CodeComboBox*>(QStringLiteral("spcAction404"));
    auto* infoAuto = window.findChild<QLabel*>(QStringLiteral("lblInfoAuto"));
    auto* search = window.findChild<QLineEdit*>(QStringLiteral("txtSearchUrl"));
    auto* stat = window.findChild<QWidget*>(QStringLiteral("txtStat"));
    ASSERT_TRUE(statType && action404 && infoAuto && search && stat);
    // The statistics type starts at code 1; setting code 5 changes the shown text, so each code
    // maps to its own text.
    EXPECT_EQ(statType->value(), 1);
    EXPECT_EQ(statType->text(), Translator::text(630));
    statType->setValue(5);
    EXPECT_EQ(statType->text(), Translator::text(652));
    EXPECT_EQ(action404->value(), 0);
    EXPECT_EQ(action404->text(), Translator::text(597));
    // Built from four texts: the first three joined by spaces, then " \n\n" before the fourth.
    EXPECT_EQ(infoAuto->text(),
              Translator::text(601) + QLatin1Char(' ') + Translator::text(602) + QLatin1Char(' ')
                  + Translator::text(603) + QStringLiteral(" \n\n") + Translator::text(604));
    EXPECT_EQ(search->text(), Translator::text(633));
    EXPECT_EQ(stat->property("plainText").toString(), Translator::text(634));
    // The title ends with the database file name in brackets.
    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral(" [Test.db3]")));
}

TEST_F(MainWindowTest, TheUnattendedRunTakesTheWindowAndShowsItsStatus)
{
    m_db.makePair(kThreeProjects);
    writeSettings(2);
    auto window = load();
    ASSERT_TRUE(m_loaded);
    window->show();
    window->activate();
    QList<QLabel*> lines;
    for (int i = 0; i < 3; ++i) {
        lines << window->findChild<QLabel*>(QStringLiteral("lblAutoStatus(%1)").arg(i));
        ASSERT_NE(lines.last(), nullptr);
        // Set beforehand so that the check below shows enterAutomation clears the status lines.
        lines.last()->setText(QStringLiteral("earlier"));
    }

    window->enterAutomation();
    QApplication::processEvents();

    EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("fraAutomateSimple"))->isVisible());
    for (const QLabel* line : std::as_const(lines))
        EXPECT_TRUE(line->text().isEmpty());
    // The project list and project buttons are disabled, while CRAWL_SHOW stays enabled and
    // GEN_SITEMAP does not.
    for (const char* name : {"tdbProjects", "cmdProjectDb(0)", "cmdProjectDb(1)", "cmdProjUpdate"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(window->findChild<QWidget*>(QString::fromLatin1(name))->isEnabled());
    }
    EXPECT_TRUE(window->item(QStringLiteral("CRAWL_SHOW"))->isEnabled());
    EXPECT_FALSE(window->item(QStringLiteral("GEN_SITEMAP"))->isEnabled());

    window->setAutomationStatus(QStringLiteral("Project b"));
    // The status text goes to the first status line, lblAutoStatus(0).
    EXPECT_EQ(lines.first()->text(), QStringLiteral("Project b"));
    auto* bar = window->findChild<QProgressBar*>(QStringLiteral("pbAutoBar"));
    // Set to 40 so that the check below shows showing the bar resets it to 0.
    bar->setValue(40);
    window->showAutomationProgress(true);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), 0);
    window->showAutomationProgress(false);
    EXPECT_FALSE(bar->isVisible());
    window->close();
}

TEST_F(MainWindowTest, ToolbarAndMenuItemsRunTheirKeys)
{
    MainWindow window(m_wizard, m_publishing);
    window.hooks().endProgram = [] {};
    QStringList calls;
    // RecordingCommands appends a label to calls for each piece of work it is asked to do.
    RecordingCommands work(calls);
    window.setCommands(&work);

    // The main part of a drop-down button runs its own key, its list the entries' keys.
    auto* generate = window.findChild<QToolButton*>(QStringLiteral("GENERATE_MAIN"));
    ASSERT_NE(generate, nullptr);
    generate->defaultAction()->trigger();
    // Triggers the second entry of the drop-down list.
    generate->menu()->actions().at(1)->trigger();
    window.findChild<QToolButton*>(QStringLiteral("IMPORT_MAIN"))->defaultAction()->trigger();
    window.item(QStringLiteral("CRAWL_SHOW"))->trigger();
    window.item(QStringLiteral("HELP_ABOUT"))->trigger();

    // No project is current, so only the work without a project runs.
    EXPECT_EQ(
        calls,
        QStringList({QStringLiteral("generate dialog"), QStringLiteral("watch"), QStringLiteral("about")}));

    // While publishing runs, the Generate button and GEN_SITEMAP are disabled but GEN_EXPORT stays
    // enabled.
    window.setPublishingRunning(true);
    EXPECT_FALSE(generate->isEnabled());
    EXPECT_FALSE(window.item(QStringLiteral("GEN_SITEMAP"))->isEnabled());
    EXPECT_TRUE(window.item(QStringLiteral("GEN_EXPORT"))->isEnabled());
    window.setPublishingRunning(false);
    EXPECT_TRUE(generate->isEnabled());
}

TEST_F(MainWindowTest, StatisticsAndProjectCopyCommandsReachTheTabsAndTheList)
{
    m_db.makePair(kThreeProjects);
    writeSettings(2);
    auto window = load();
    ASSERT_TRUE(m_loaded);
    window->activate();
    auto* statType = window->findChild<CodeComboBox*>(QStringLiteral("spcStatType"));
    ASSERT_NE(statType, nullptr);
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    const StatisticsTab& statistics = window->statisticsTab();

    // The aborted URLs are only shown; the general statistics are made anew.
    window->runCommand(QStringLiteral("STAT_ABORTED"));
    // STAT_ABORTED switches to tab 4 with type code 2 and writes no statistics file.
    EXPECT_EQ(tabs->currentIndex(), 4);
    EXPECT_EQ(statType->value(), 2);
    EXPECT_FALSE(QFile::exists(statistics.fileName()));
    // Switches away so that the next check shows STAT_MAIN bringing tab 4 back.
    window->showTab(MainTab::Project);
    window->runCommand(QStringLiteral("STAT_MAIN"));
    EXPECT_EQ(tabs->currentIndex(), 4);
    EXPECT_EQ(statType->value(), 1);
    // STAT_MAIN selects type code 1 and writes the statistics file.
    EXPECT_TRUE(QFile::exists(statistics.fileName()));

    // The copy becomes the current project.
    window->runCommand(QStringLiteral("PROJ_COPY"));
    const qint32 copyId = window->currentProjectId();
    // The copy gets a new id above the three existing ones and shows as a fourth row.
    EXPECT_GT(copyId, 3);
    EXPECT_EQ(window->binder().projectId(), copyId);
    EXPECT_EQ(window->findChild<QTableView*>(QStringLiteral("tdbProjects"))->model()->rowCount(), 4);
    window->close();
}

TEST_F(MainWindowTest, ARecentDatabaseRebindsTheListCaptionAndRecentItems)
{
    m_db.makePair(kThreeProjects);
    const QString other = m_db.file(QStringLiteral("Other.db3"));
    StoreTestDb::make(other,
                      QStringLiteral("INSERT INTO Projects (ProjectId, ProjectName) VALUES (8, 'Delta');"));
    // The other database needs its own queue file beside it.
    StoreTestDb::make(Connections::queueFileFor(other));
    writeSettings(2);
    auto window = load();
    ASSERT_TRUE(m_loaded);
    window->activate();
    Settings::current().CompressMode = 1;
    // Recent slot 2 now names the other database, so running DB_02 switches to it.
    Settings::current().DatabaseFileLast[2] = other;

    window->runCommand(QStringLiteral("DB_02"));

    EXPECT_TRUE(m_prompter.texts().isEmpty()) << m_prompter.texts().join(QLatin1Char('\n')).toStdString();
    // After the switch the list shows only Delta, which becomes current in both the window and the
    // binder.
    EXPECT_EQ(window->findChild<QTableView*>(QStringLiteral("tdbProjects"))->model()->rowCount(), 1);
    EXPECT_EQ(window->currentProjectId(), 8);
    EXPECT_EQ(window->binder().projectId(), 8);
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" [Other.db3]")));
    // The recent items are rebuilt from the settings, so DB_01's caption matches slot 1 after the
    // switch.
    EXPECT_EQ(window->item(QStringLiteral("DB_01"))->text(), Settings::recentDatabaseCaption(1));
    EXPECT_TRUE(window->item(QStringLiteral("DB_02"))->isVisible());
    window->close();
}

TEST_F(MainWindowTest, RefreshShowsTheProjectAnewOnEveryTab)
{
    m_db.makePair(kThreeProjects);
    writeSettings(2);
    auto window = load();
    ASSERT_TRUE(m_loaded);
    window->activate();
    ASSERT_EQ(window->currentProjectId(), 2);
    auto* host = window->findChild<QLineEdit*>(QStringLiteral("txtFtpHost"));
    ASSERT_NE(host, nullptr);

    struct Way
    {
        const char* name;
        std::function<void()> refresh;
    };

    // The Refresh Table button and a store-host refresh, as a finished crawl makes, must both
    // reload every tab.
    const Way ways[] = {
        {"Refresh Table",
         [&] { window->findChild<QPushButton*>(QStringLiteral("cmdUrlsRefresh"))->click(); }},
        {"end of a crawl", [] { StoreHost::current().refreshUrlList(); }},
    };
    int round = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ++round;
        // Changed behind the tabs, as a crawl or an import does, with nothing pending in the window.
        ASSERT_TRUE(window->commit());
        // The round number keeps each round's rows distinct; rows add up, so after round 2 each
        // grid shows 2 rows and the host reads "ftp2.alpha.example.com".
        const QString suffix = QString::number(round);
        ASSERT_EQ(Connections::execute(QStringLiteral("INSERT INTO UrlBan (ProjectId, Url) VALUES (2, ?)"),
                                       {QStringLiteral("http://alpha.example.com/ban") + suffix}),
                  1);
        ASSERT_EQ(
            Connections::execute(QStringLiteral("INSERT INTO ParamDrop (ProjectId, ParamText) VALUES (2, ?)"),
                                 {QStringLiteral("drop") + suffix}),
            1);
        KeyedList ftp;
        ftp.add(QStringLiteral("Host"), QStringLiteral("ftp%1.alpha.example.com").arg(round));
        ASSERT_EQ(
            Connections::execute(QStringLiteral("UPDATE Projects SET FtpSettings = ? WHERE ProjectId = 2"),
                                 {ftp.serialText()}),
            1);
        storeUrl(2, QStringLiteral("http://alpha.example.com/page%1.html").arg(round));

        way.refresh();

        EXPECT_EQ(shownRows(*window, "tdgBanUrls"), round);
        EXPECT_EQ(shownRows(*window, "tdgParamDrop"), round);
        EXPECT_EQ(host->text(), QStringLiteral("ftp%1.alpha.example.com").arg(round));
        EXPECT_EQ(shownRows(*window, "tdgUrls"), round);
    }
    window->close();
}

TEST_F(MainWindowTest, TheToolbarRobotsImportAndTheRefilterShowTheirRowsAtOnce)
{
    TestHttpServer server;
    server.addPage("/robots.txt", "User-agent: *\nDisallow: /private/\n", "text/plain");
    m_db.makePair(kThreeProjects
                  + QStringLiteral("UPDATE Projects SET MainUrl = '%1' WHERE ProjectId = 2;")
                        .arg(server.url(QStringLiteral("/"))));
    writeSettings(2);
    auto window = load();
    ASSERT_TRUE(m_loaded);
    window->activate();
    ASSERT_EQ(window->currentProjectId(), 2);
    storeUrl(2, server.url(QStringLiteral("/private/a.html")));
    storeUrl(2, server.url(QStringLiteral("/public.html")));
    window->findChild<QPushButton*>(QStringLiteral("cmdUrlsRefresh"))->click();
    // Both stored URLs show before the import.
    ASSERT_EQ(shownRows(*window, "tdgUrls"), 2);

    window->runCommand(QStringLiteral("IMPORT_ROBOTS"));
    // The import turns the Disallow line into one ban row: the server's /private/ URL.
    EXPECT_EQ(shownTexts(*window, "tdgBanUrls", 0), QStringList{server.url(QStringLiteral("/private/"))});

    window->findChild<QPushButton*>(QStringLiteral("cmdRefilter"))->click();
    // Refiltering with that ban removes /private/a.html, leaving only /public.html.
    EXPECT_EQ(shownRows(*window, "tdgUrls"), 1);
    window->close();
}
