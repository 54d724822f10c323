// The program keeps SQLite's locks on its open database while its file dialogs list the data folder: a
// second process sees them, never takes the database for unused, and loses nothing the program writes.
// The real window, its "Open database" and "New database" commands, and a Python process (or the program
// itself, run with "/AUTO") beside it.

#include <memory>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "crawler/CrawlerPool.h"
#include "foundation/AppInfo.h"
#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation_ui/ModalDialogs.h"
#include "shell/StartupSequence.h"
#include "store/Connections.h"
#include "store/ProjectRows.h"
#include "store/StoreTestDb.h"
#include "support/DbPeer.h"
#include "support/ProcessStateReset.h"
#include "support/RecordingPrompter.h"
#include "support/StaticSiteServer.h"
#include "ui/window/MainWindow.h"
#include "ui/window/ProgramAutoRun.h"
#include "ui/window/ProgramPublishing.h"
#include "ui/window/ProgramWiring.h"
#include "ui/wizard/NewSiteWizardLauncher.h"

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

/// A second process's view of the database: which process holds a lock that a writer would wait for on
/// the database file and on its shared-memory file (0: none), then whether the log file is still there
/// after it opened, read and closed the database itself; then a query's first column and SQLite's own
/// check. One value a line.
const char* const kPeer = R"(
import fcntl, os, sqlite3, struct, sys
db, sql = sys.argv[1], sys.argv[2]
def holder(path):
    if not os.path.exists(path):
        return 0
    with open(path, 'rb') as f:
        asked = struct.pack('hhqqi', fcntl.F_WRLCK, os.SEEK_SET, 0, 0, 0)
        kind, _, _, _, pid = struct.unpack('hhqqi', fcntl.fcntl(f.fileno(), fcntl.F_GETLK, asked))
        return 0 if kind == fcntl.F_UNLCK else pid
print(holder(db))
print(holder(db + '-shm'))
peer = sqlite3.connect(db)
peer.execute('SELECT count(*) FROM Projects').fetchone()
peer.close()
print(int(os.path.exists(db + '-wal')))
peer = sqlite3.connect(db)
print(peer.execute(sql).fetchone()[0])
print(peer.execute('PRAGMA integrity_check').fetchone()[0])
peer.close()
)";

struct PeerView
{
    qint64 databaseLock = -1;
    qint64 sharedMemoryLock = -1;
    bool logKept = false;
    QString answer;
    QString integrity;
};

/// What a new process sees of the database, reading `sql` last.
PeerView askPeer(const QString& database, const QString& sql)
{
    QProcess peer;
    peer.start(kPython, {QStringLiteral("-c"), QString::fromUtf8(kPeer), database, sql});
    EXPECT_TRUE(peer.waitForFinished(30000));
    EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().constData();
    const QStringList lines = QString::fromUtf8(peer.readAllStandardOutput()).split(u'\n');
    PeerView view;
    if (lines.size() < 5)
        return view;
    view.databaseLock = lines[0].toLongLong();
    view.sharedMemoryLock = lines[1].toLongLong();
    view.logKept = lines[2] == QStringLiteral("1");
    view.answer = lines[3];
    view.integrity = lines[4];
    return view;
}

/// Starts the real program with "/AUTO" in the test's program folder.
void startUnattended(QProcess& run)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quarrimondel"),
              {QStringLiteral("/AUTO")});
}

/// How a run ended: its exit status, or -1 when it did not end normally within `deadlineMs` (it is
/// killed then).
int endOf(QProcess& run, int deadlineMs)
{
    if (!run.waitForFinished(deadlineMs)) {
        run.kill();
        run.waitForFinished(10000);
        return -1;
    }
    return run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
}

/// Runs the real program with "/AUTO" to its end.
int runUnattended()
{
    QProcess run;
    startUnattended(run);
    return endOf(run, 120000);
}

/// What the runs so far wrote into their run logs, which go: the next call tells of the later runs.
QString takeRunLogs()
{
    const QDir logs(QFileInfo(Log::filePath()).absolutePath());
    QString text;
    for (const QString& name : logs.entryList({QStringLiteral("Automate_*.LOG")}, QDir::Files)) {
        QFile log(logs.filePath(name));
        if (log.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(log.readAll());
        log.close();
        QFile::remove(logs.filePath(name));
    }
    return text;
}

/// Waits in the file dialog until its folder listing holds both database files with their types (the
/// listing's lookups are done for the whole folder then), and cancels it.
ModalAnswers::Action cancelOnceListed(const QString& mainPath, const QString& queuePath, bool* listed)
{
    return [mainPath, queuePath, listed](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(dialog, nullptr) << widget->metaObject()->className();
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        const auto typed = [model](const QString& path) {
            const QModelIndex index = model->index(path);
            return index.isValid() && !model->type(index).isEmpty();
        };
        answerWhen(
            dialog,
            [typed, mainPath, queuePath] { return typed(mainPath) && typed(queuePath); },
            [dialog, typed, mainPath, queuePath, listed] {
                *listed = typed(mainPath) && typed(queuePath);
                dialog->reject();
            });
    };
}

/// A port on 127.0.0.1 on which nothing listens.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

class DatabaseLocksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prepareDatabase();
        startWindow();
    }

    /// The database pair with the project "Site", current in the program folder's settings.
    void prepareDatabase()
    {
        // Stamped with this version: a run beside the window, which holds the database current, finds
        // nothing to upgrade.
        m_db.makePair(QStringLiteral("DELETE FROM DbInfo; INSERT INTO DbInfo (Version) VALUES (%1);"
                                     "INSERT INTO Projects (ProjectId, ProjectName, MainUrl) "
                                     "VALUES (1, 'Site', 'http://127.0.0.1:%2/');"
                                     "INSERT INTO URLs (ProjectId, URL, FullURL, Include, Crawl) "
                                     "VALUES (1, '/', 'http://127.0.0.1:%2/', -1, -1);")
                          .arg(AppInfo::versionNumber())
                          .arg(closedPort()));
        ASSERT_EQ(QFileInfo(m_db.mainPath()).absolutePath(),
                  QFileInfo(AppPaths::dataDir()).absoluteFilePath());
        Settings& settings = Settings::current();
        settings.DatabaseFileNow = m_db.mainPath();
        settings.LastProjectId = 1;
        settings.ProductAddress = QStringLiteral("https://127.0.0.1:%1/").arg(closedPort());
        ASSERT_TRUE(Settings::save());
    }

    /// Loads and shows the real window on the current database, as the program starts.
    void startWindow()
    {
        m_publishing = std::make_unique<ProgramPublishing>();
        m_wizard = std::make_unique<NewSiteWizardLauncher>(*m_publishing);
        m_window = std::make_unique<MainWindow>(*m_wizard, *m_publishing);
        m_autoRun = std::make_unique<ProgramAutoRun>(*m_window, *m_publishing);
        ProgramWiring::wire(*m_window, *m_publishing, *m_autoRun);
        // Closing the window at the end ends no event loop of the tests that follow.
        m_window->hooks().endProgram = [] {};
        StartupSteps steps;
        steps.arguments = {QStringLiteral("quarrimondel")};
        steps.checkDatabase = [](const DbCheckHooks&) { return true; };
        ASSERT_TRUE(m_window->load(steps));
        m_window->show();
        // Its first activation, as the platform delivers it before any command.
        QCoreApplication::processEvents();
        ASSERT_TRUE(Connections::main().isOpen());
        ASSERT_TRUE(QFileInfo::exists(m_db.mainPath() + QStringLiteral("-wal")));
    }

    void TearDown() override
    {
        if (m_window)
            m_window->close();
        m_autoRun.reset();
        m_window.reset();
    }

    /// Shows the command's file dialog until it has listed the data folder, then cancels it.
    void listTheDataFolderIn(const QString& key)
    {
        bool listed = false;
        {
            ModalAnswers answers({cancelOnceListed(m_db.mainPath(), m_db.queuePath(), &listed)});
            QAction* item = m_window->item(key);
            ASSERT_NE(item, nullptr);
            item->trigger();
            EXPECT_EQ(answers.pending(), 0U) << "no dialog opened";
        }
        EXPECT_TRUE(listed) << "the dialog never listed the data folder";
        EXPECT_EQ(Connections::dbFile(true), m_db.mainPath());
    }

    /// The queue entries of the test's own (numbers above 100) as "number:state", in their order.
    QString testQueueEntries() const
    {
        return askPeer(m_db.queuePath(),
                       QStringLiteral("SELECT group_concat(CrawlerQueueId || ':' || State) FROM CrawlerQueue "
                                      "WHERE CrawlerQueueId > 100"))
            .answer;
    }

    /// Through the program's own connection: an entry in a worker's hands, and one of a project whose crawl
    /// has ended. A start-up repair would put the first back and drop the second; an unattended run would
    /// empty the queue.
    static void addTestQueueEntries()
    {
        ASSERT_EQ(Connections::executeQueue(QStringLiteral(
                      "INSERT INTO CrawlerQueue (CrawlerQueueId, ProjectId, URL, FullURL, State) "
                      "VALUES (101, 9, 'x.html', 'http://127.0.0.1/x.html', 1), "
                      "(102, 8, 'y.html', 'http://127.0.0.1/y.html', 2)")),
                  2);
    }

    /// Adds a project through the program's own connection; its name.
    static QString writeProject(const QString& name)
    {
        EXPECT_EQ(
            Connections::execute(QStringLiteral("INSERT INTO Projects (ProjectName) VALUES (?)"), {name}), 1);
        return name;
    }

    /// The line of a run's log that says it did nothing beside another instance.
    QString refusalLine() const
    {
        return QStringLiteral(
                   "The database '%1' is open in another running instance of Quarrimondel; nothing was done.")
            .arg(m_db.mainPath());
    }

    ProcessStateReset m_reset;
    StoreTestDb m_db;
    RecordingPrompter m_prompter;
    std::unique_ptr<ProgramPublishing> m_publishing;
    std::unique_ptr<NewSiteWizardLauncher> m_wizard;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ProgramAutoRun> m_autoRun;
};

/// The window starts when the test says so, beside instances that started before it.
class InstancesBesideTheWindowTest : public DatabaseLocksTest
{
protected:
    void SetUp() override { prepareDatabase(); }
};

} // namespace

TEST_F(DatabaseLocksTest, AFileDialogOverTheDataFolderLeavesTheProgramItsLocksAndItsLog)
{
    const qint64 program = QApplication::applicationPid();
    for (const QString& key : {QStringLiteral("DB_PICK"), QStringLiteral("DB_NEW")}) {
        SCOPED_TRACE(key.toStdString());
        listTheDataFolderIn(key);

        // Another process that opens, reads and closes the database leaves the log to the program.
        const PeerView before = askPeer(m_db.mainPath(), QStringLiteral("SELECT 0"));
        EXPECT_EQ(before.databaseLock, program);
        EXPECT_EQ(before.sharedMemoryLock, program);
        EXPECT_TRUE(before.logKept);

        // What the program writes afterwards reaches every new reader.
        const QString name = writeProject(QStringLiteral("After ") + key);
        const PeerView after =
            askPeer(m_db.mainPath(),
                    QStringLiteral("SELECT count(*) FROM Projects WHERE ProjectName = '%1'").arg(name));
        EXPECT_EQ(after.answer, QStringLiteral("1"));
        EXPECT_EQ(after.integrity, QStringLiteral("ok"));
    }
}

TEST_F(DatabaseLocksTest, AnUnattendedRunBesideTheWindowTakesNothingAndTheWindowLosesNothing)
{
    const QString before = writeProject(QStringLiteral("Before the run"));
    addTestQueueEntries();
    listTheDataFolderIn(QStringLiteral("DB_PICK"));

    // The window has the database current: the run does nothing to it and says so.
    EXPECT_EQ(runUnattended(), 1);
    EXPECT_TRUE(takeRunLogs().contains(refusalLine()));

    const QString after = writeProject(QStringLiteral("After the run"));
    const PeerView view = askPeer(
        m_db.mainPath(),
        QStringLiteral("SELECT (SELECT count(*) FROM Projects WHERE ProjectName IN ('%1', '%2')) || '|' || "
                       "(SELECT count(*) FROM DbInfo WHERE DateLastStart IS NOT NULL)")
            .arg(before, after));
    EXPECT_EQ(view.answer, QStringLiteral("2|0"));
    EXPECT_EQ(view.integrity, QStringLiteral("ok"));
    EXPECT_TRUE(view.logKept);
    EXPECT_EQ(testQueueEntries(), QStringLiteral("101:1,102:2"));
}

TEST_F(InstancesBesideTheWindowTest, AWindowThatStartedSecondCountsOnceTheFirstInstanceIsGone)
{
    std::optional<DbPeer> first(std::in_place, DbPeer::Kind::Instance, m_db.mainPath());
    ASSERT_TRUE(first->isHolding()) << first->errors().toStdString();
    startWindow();
    ASSERT_FALSE(HasFatalFailure());
    addTestQueueEntries();
    EXPECT_TRUE(first->close()) << first->errors().toStdString();
    first.reset();

    // The window still has the database current, with work in its queue.
    EXPECT_EQ(runUnattended(), 1);
    EXPECT_TRUE(takeRunLogs().contains(refusalLine()));
    EXPECT_EQ(testQueueEntries(), QStringLiteral("101:1,102:2"));
}

TEST_F(InstancesBesideTheWindowTest, TheCompactCommandKeepsTheDatabaseCurrentWhileItsConnectionsAreClosed)
{
    // The command waits for no crawl.
    Settings::current().CrawlerOnStart = false;
    startWindow();
    ASSERT_FALSE(HasFatalFailure());
    addTestQueueEntries();

    // While the files are compacted, another instance starts, and an unattended run comes.
    std::optional<DbPeer> other;
    bool closedMeanwhile = false;
    int runDuring = -2;
    QTimer::singleShot(0, m_window.get(), [&] {
        closedMeanwhile = !Connections::main().isOpen();
        other.emplace(DbPeer::Kind::LockOnly, m_db.mainPath());
        runDuring = runUnattended();
    });
    QAction* command = m_window->item(QStringLiteral("FILE_COMPRESS"));
    ASSERT_NE(command, nullptr);
    command->trigger();

    ASSERT_TRUE(closedMeanwhile) << "the run did not come while the connections were closed";
    EXPECT_EQ(runDuring, 1);
    ASSERT_TRUE(other && other->isHolding()) << (other ? other->errors().toStdString() : std::string());
    EXPECT_TRUE(Connections::main().isOpen());
    // Once that instance has gone, the window still counts.
    EXPECT_TRUE(other->close()) << other->errors().toStdString();
    EXPECT_EQ(runUnattended(), 1);
    EXPECT_EQ(takeRunLogs().count(refusalLine()), 2);
    EXPECT_EQ(testQueueEntries(), QStringLiteral("101:1,102:2"));
}

TEST_F(InstancesBesideTheWindowTest, AWindowClosedAfterItsCrawlerTookABatchGivesItBackToTheOtherCrawl)
{
    // A site whose home page links to many pages: more than a batch waits in the queue while it is crawled.
    constexpr int kPages = 150;
    QTemporaryDir web;
    ASSERT_TRUE(web.isValid());
    QByteArray home = "<html><head><title>Home</title></head><body>";
    for (int page = 1; page <= kPages; ++page) {
        QFile file(web.filePath(QStringLiteral("p%1.html").arg(page)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<html><head><title>Page %1</title></head><body>%1</body></html>")
                       .arg(page)
                       .toUtf8());
        home += QStringLiteral("<a href=\"p%1.html\">%1</a> ").arg(page).toUtf8();
    }
    {
        QFile file(web.filePath(QStringLiteral("index.html")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(home + "</body></html>");
    }
    StaticSiteServer site;
    ASSERT_TRUE(site.start(web.path())) << qPrintable(site.error());
    // A project as the program makes it, in place of the fixture's, marked for the unattended run.
    Connections::open();
    ASSERT_EQ(Connections::execute(QStringLiteral("DELETE FROM URLs")), 1);
    ASSERT_EQ(Connections::execute(QStringLiteral("DELETE FROM Projects")), 1);
    const qint32 project = ProjectRows::newProject();
    ASSERT_GT(project, 0);
    ASSERT_EQ(
        Connections::execute(
            QStringLiteral("UPDATE Projects SET ProjectName = 'Site', MainUrl = ?, SimpleAutomation = -1"),
            {site.url(QStringLiteral("/"))}),
        1);
    Connections::close();
    Settings& settings = Settings::current();
    settings.NumberCrawlers = 2;
    settings.AverageWait = 0.1;
    settings.CrawlerOnStart = true;
    ASSERT_TRUE(Settings::save());

    // The other instance crawls the site unattended; the window starts beside it once the home page's
    // links wait in the queue.
    QProcess other;
    startUnattended(other);
    const auto waiting = [this] {
        return StoreTestDb::scalar(m_db.queuePath(),
                                   QStringLiteral("SELECT count(*) FROM CrawlerQueue WHERE State = 0"))
            .toInt();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting() >= 100; }, 60000)) << "the other crawl queued nothing";
    startWindow();
    ASSERT_FALSE(HasFatalFailure());
    // The window's crawler has taken a batch once one of its workers fetches.
    ASSERT_TRUE(QTest::qWaitFor([] { return CrawlerPool::anyBusy(); }, 30000))
        << "the window crawled nothing";
    m_window->close();

    // Every entry it took waits again: the other crawl reaches every page and ends.
    EXPECT_EQ(endOf(other, 150000), 0);
    EXPECT_EQ(StoreTestDb::scalar(m_db.mainPath(),
                                  QStringLiteral("SELECT count(*) FROM URLs WHERE DateLastCrawl IS NOT NULL"))
                  .toInt(),
              kPages + 1);
    EXPECT_EQ(StoreTestDb::scalar(m_db.queuePath(),
                                  QStringLiteral("SELECT count(*) FROM CrawlerQueue WHERE State = 1"))
                  .toInt(),
              0);
}
