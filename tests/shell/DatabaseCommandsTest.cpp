/*
 * Exercises DatabaseCommands end to end: compaction when a database is opened or on command,
 * building a new database, opening one from the dialog or the recent list, and every case where a
 * file is refused and left alone. The DbChooseTest fixture builds on StoreOpsTest, whose m_ops
 * records the dialogs, calls, progress captions and labels, notices and caption the commands
 * produce, and answers the save and open dialogs. RecordingPrompter collects each message shown
 * and plays back scripted answers. DbPeer plays another instance or SQLite process holding a file,
 * so the tests can prove a held file keeps every byte.
 */
#include "shell/DatabaseCommands.h"

#include <iostream>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include "foundation/AppInfo.h"
#include "foundation/AppPaths.h"
#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/Settings.h"
#include "foundation/SqlDatabase.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/ProjectRows.h"
#include "store/StoreOpsFixture.h"
#include "support/DbPeer.h"
#include "support/ProcessStateReset.h"
#include "support/ReadOnlyMount.h"
#include "support/RecordingPrompter.h"

namespace {

// A file that cannot be opened yields an empty array, so a comparison with bytes captured earlier
// fails instead of aborting the test.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DbChooseTest : public StoreOpsTest
{
protected:
    // Runs before every test of the fixture, after the store fixture has made the test database,
    // so each test starts from the same settings and clock.
    void SetUp() override
    {
        StoreOpsTest::SetUp();
        // Mode 1 never compacts and never asks (see CompressModeDecidesWhetherToCompact), so
        // opening a database does nothing extra unless a test changes the mode.
        Settings::current().CompressMode = 1;
        // Starts with an empty recent list, so the positions the tests fill are the only entries.
        Settings::current().DatabaseFileLast = {};
        // A fixed clock makes time-derived values such as the default name offered in the
        // new-database dialog the same on every run.
        Clock::set([] { return QDateTime(QDate(2008, 1, 6), QTime(12, 0)); });
    }

    /// A database pair from the template beside the test database; its main path.
    QString makePair(const QString& name, const QString& mainScript = {}) const
    {
        // The main file goes beside the test database; name may hold a subfolder, e.g. "real/Shop"
        // gives real/Shop.db3, whose folder the caller must create first.
        const QString path = m_db.file(name + QStringLiteral(".db3"));
        StoreTestDb::make(path, mainScript);
        // The queue file sits at the name queueFileFor derives, which other tests show as
        // X-Queue.db3 beside X.db3; without it the pair would be incomplete.
        StoreTestDb::make(Connections::queueFileFor(path));
        return path;
    }

    // The table text is appended as it stands, so a caller may pass a WHERE clause with it, as the
    // held-database test does.
    static int count(const QString& path, const QString& table)
    {
        return StoreTestDb::scalar(path, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }

    QString connectedFile() const
    {
        // Keeps the part of the connection's database name before the first '?', then only its
        // file name, so tests compare e.g. "Test.db3" whatever folder or options the connection
        // uses.
        return Files::namePart(Connections::main().databaseName().section(QLatin1Char('?'), 0, 0));
    }

    /// A project of the current database queues its main URL, and the queue hands it out.
    static void expectQueueHandsOut()
    {
        // The ASSERTs here end only this helper; callers that must stop after a failure check the
        // result themselves.
        const qint32 projectId = ProjectRows::newProject();
        ASSERT_GT(projectId, 0);
        const QString url = QStringLiteral("http://www.example.com/");
        ASSERT_TRUE(CrawlerQueue::add(projectId, url, QStringLiteral("[Main URL]"), true));
        QueueEntry entry;
        ASSERT_EQ(CrawlerQueue::takeNext(entry), TakeResult::Taken);
        EXPECT_EQ(entry.FullURL, url);
        CrawlerQueue::releaseBuffer();
    }
};

} // namespace

// Fills the database with rows, deletes most of them so free space remains, then compacts with
// mode 2 and checks the file shrank, every row survived, and backups and progress were reported.
TEST_F(DbChooseTest, CompactionKeepsTheDataAndABackup)
{
    const qint32 projectId = addProject();
    // 400 rows each carrying over a kilobyte of padding; keeping only UrlId up to 10 afterwards
    // leaves many free pages that compaction can return.
    for (int i = 0; i < 400; ++i) {
        Connections::execute(
            QStringLiteral("INSERT INTO URLs (ProjectId, FullURL) VALUES (?, ?)"),
            {projectId,
             QStringLiteral("http://www.example.com/%1/").arg(i) + QString(1000, QLatin1Char('x'))});
    }
    Connections::execute(QStringLiteral("DELETE FROM URLs WHERE UrlId > 10"));
    const QString rowsBefore =
        StoreTestDb::rows(m_db.mainPath(), QStringLiteral("SELECT * FROM URLs ORDER BY UrlId"));
    // The connections are closed before the size is read and before compaction works on the path
    // itself.
    Connections::close();
    const qint64 sizeBefore = QFileInfo(m_db.mainPath()).size();
    // Mode 2 compacts without asking, so no prompter answer is needed.
    Settings::current().CompressMode = 2;

    DatabaseCommands::compactOnOpen(m_db.mainPath());

    EXPECT_LT(QFileInfo(m_db.mainPath()).size(), sizeBefore);
    EXPECT_EQ(StoreTestDb::rows(m_db.mainPath(), QStringLiteral("SELECT * FROM URLs ORDER BY UrlId")),
              rowsBefore);
    // The .BAK file holds the database as it was before compaction, so its rows equal those read
    // before.
    EXPECT_EQ(StoreTestDb::rows(m_db.file(QStringLiteral("Test.BAK")),
                                QStringLiteral("SELECT * FROM URLs ORDER BY UrlId")),
              rowsBefore);
    EXPECT_TRUE(QFileInfo::exists(m_db.file(QStringLiteral("Test-Queue.BAK"))));
    // The .$ file is the work copy (compactWorkFile maps Shop.db3 to Shop.$); none may be left for
    // either file once compaction ends.
    EXPECT_FALSE(QFileInfo::exists(m_db.file(QStringLiteral("Test.$"))));
    EXPECT_FALSE(QFileInfo::exists(m_db.file(QStringLiteral("Test-Queue.$"))));
    // Exactly one progress caption is shown for the whole run, and among the labels is one naming
    // the queue file.
    EXPECT_EQ(m_ops.progressCaptions, QStringList{Translator::text(256)});
    EXPECT_TRUE(
        m_ops.progressLabels.contains(Strings::replaceParams(Translator::text(259), m_db.queuePath())));
}

// Both the main file and its queue file are reached through symbolic links; compaction must
// rewrite the files the links lead to instead of replacing the links.
TEST_F(DbChooseTest, CompactionThroughALinkReplacesTheFileItLeadsTo)
{
    ASSERT_TRUE(QDir().mkpath(m_db.file(QStringLiteral("real"))));
    const QString real = makePair(QStringLiteral("real/Shop"),
                                  QStringLiteral("INSERT INTO Projects (ProjectName) VALUES ('Shop')"));
    const QString link = m_db.file(QStringLiteral("Shop.db3"));
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(QFile::link(Connections::queueFileFor(real), Connections::queueFileFor(link)));
    Settings::current().CompressMode = 2;

    DatabaseCommands::compactOnOpen(link);

    // The links still lead to the compacted files; the backups lie beside them.
    for (const QString& linkPath : {link, Connections::queueFileFor(link)}) {
        SCOPED_TRACE(linkPath.toStdString());
        // A link replaced by a plain file would fail this check.
        EXPECT_TRUE(QFileInfo(linkPath).isSymLink());
    }
    EXPECT_EQ(StoreTestDb::scalar(link, QStringLiteral("SELECT ProjectName FROM Projects")),
              QVariant(QStringLiteral("Shop")));
    // The backups are written beside the real files in real/, and none beside the link.
    EXPECT_TRUE(QFileInfo::exists(m_db.file(QStringLiteral("real/Shop.BAK"))));
    EXPECT_TRUE(QFileInfo::exists(m_db.file(QStringLiteral("real/Shop-Queue.BAK"))));
    EXPECT_FALSE(QFileInfo::exists(m_db.file(QStringLiteral("Shop.BAK"))));
}

// For every kind of holder, and whether either side uses the real path or a link, compaction must
// leave the file unchanged; only the case with no holder compacts.
TEST_F(DbChooseTest, ADatabaseThatAnotherConnectionHoldsIsNeverCompacted)
{
    struct Case
    {
        const char* what;
        std::optional<DbPeer::Kind> other;
        bool otherThroughLink;
        bool thisThroughLink;
    };

    // LockOnly holds only the instance lock with no open connection; Outside is a plain SQLite
    // connection with no instance lock; Instance holds both.
    const Case kCases[] = {
        {"another instance by the real path, this one through a link", DbPeer::Kind::Instance, false, true},
        {"another instance through a link, this one by the real path", DbPeer::Kind::Instance, true, false},
        {"an SQLite process of its own by the real path", DbPeer::Kind::Outside, false, false},
        {"another instance with its connections closed, by the real path, this one through a link",
         DbPeer::Kind::LockOnly,
         false,
         true},
        {"another instance with its connections closed, through a link, this one by the real path",
         DbPeer::Kind::LockOnly,
         true,
         false},
        {"nobody else", std::nullopt, false, false},
    };
    Settings::current().CompressMode = 2;
    int number = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A file with room to win: its rows were added and deleted again.
        const QString folder = QStringLiteral("case%1").arg(++number);
        ASSERT_TRUE(QDir().mkpath(m_db.file(folder + QStringLiteral("/real"))));
        // 300 rows padded to about 900 digits are inserted and then deleted in the same script, so
        // the file has free pages and would shrink if compacted.
        const QString real =
            makePair(folder + QStringLiteral("/real/Shop"),
                     QStringLiteral(
                         "INSERT INTO Projects (ProjectId, ProjectName) VALUES (1, 'Shop');"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                         "INSERT INTO URLs (ProjectId, FullURL) SELECT 1, printf('http://x/%d/%0900d', i, i) "
                         "FROM n; DELETE FROM URLs;"));
        const QString link = m_db.file(folder + QStringLiteral("/Shop.db3"));
        ASSERT_TRUE(QFile::link(real, link));
        ASSERT_TRUE(QFile::link(Connections::queueFileFor(real), Connections::queueFileFor(link)));
        // Captured from the real path before any holder opens it, so the comparison below covers
        // the whole run.
        const QByteArray bytesBefore = readBytes(real);
        const QString backup = m_db.file(folder + QStringLiteral("/real/Shop.BAK"));

        std::optional<DbPeer> other;
        if (c.other) {
            // The holder uses the link or the real path as the case says, to show that both names
            // are recognised as the same file.
            other.emplace(*c.other, c.otherThroughLink ? link : real);
            ASSERT_TRUE(other->isHolding()) << other->errors().toStdString();
        }

        const QString thisName = c.thisThroughLink ? link : real;
        DatabaseCommands::compactOnOpen(thisName);

        // A connection of another process keeps even a step that does not ask the instance lock off the
        // file, whatever name either uses.
        const bool connected = other && *c.other != DbPeer::Kind::LockOnly;
        if (connected) {
            StoreProgress progress;
            EXPECT_EQ(DatabaseCommands::repairCompact(thisName, progress),
                      DatabaseCommands::CompactOutcome::InUse);
        }
        if (other) {
            // Byte equality proves neither the compaction nor the repair step wrote anything, not
            // even a header change.
            EXPECT_TRUE(readBytes(real) == bytesBefore)
                << "changed while another instance or connection held it";
            EXPECT_FALSE(QFileInfo::exists(backup));
            if (connected) {
                // The holder can still write after the attempts, showing its connection was
                // neither broken nor locked out.
                EXPECT_TRUE(other->writeProject(QStringLiteral("Written after")));
            }
            EXPECT_TRUE(other->close()) << other->errors().toStdString();
        } else {
            // With no holder the same file must shrink and its backup must hold the project row.
            EXPECT_LT(QFileInfo(real).size(), bytesBefore.size());
            EXPECT_EQ(StoreTestDb::rows(backup, QStringLiteral("SELECT ProjectName FROM Projects")),
                      QStringLiteral("Shop"));
        }
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(StoreTestDb::scalar(real, QStringLiteral("PRAGMA integrity_check")).toString(),
                  QStringLiteral("ok"));
        // A connected holder added one project row; LockOnly never writes, so its file keeps only
        // the original row.
        EXPECT_EQ(
            StoreTestDb::rows(real, QStringLiteral("SELECT ProjectName FROM Projects ORDER BY ProjectId")),
            other && *c.other != DbPeer::Kind::LockOnly ? QStringLiteral("Shop,Written after")
                                                        : QStringLiteral("Shop"));
    }
}

// Runs compactCurrent once with an outside SQLite process holding the current database and once
// without, checking the message shown and the notice given each time.
TEST_F(DbChooseTest, TheCompactCommandSaysWhatBecameOfTheDatabase)
{
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "another program holds the database" : "nobody else");
        // Backups from the previous round are removed, so their presence afterwards belongs only
        // to this round.
        for (const char* backup : {"Test.BAK", "Test-Queue.BAK"})
            QFile::remove(m_db.file(QLatin1String(backup)));
        m_ops.notices.clear();
        RecordingPrompter prompter;
        std::optional<DbPeer> other;
        if (held) {
            other.emplace(DbPeer::Kind::Outside, m_db.mainPath());
            ASSERT_TRUE(other->isHolding()) << other->errors().toStdString();
        }

        DatabaseCommands::compactCurrent();

        // Whether compaction ran or was refused, the main connection is open again at the end.
        EXPECT_TRUE(Connections::main().isOpen());
        EXPECT_EQ(QFileInfo::exists(m_db.file(QStringLiteral("Test.BAK"))), !held);
        if (held) {
            // When held, exactly one message naming the database is shown and no notice is given.
            EXPECT_EQ(prompter.texts(),
                      QStringList{Strings::replaceParams(Translator::text(747), m_db.mainPath())});
            EXPECT_TRUE(m_ops.notices.isEmpty());
            EXPECT_TRUE(other->writeProject(QStringLiteral("Written beside")));
            EXPECT_TRUE(other->close()) << other->errors().toStdString();
            // After the outside process wrote and closed, the current connection still sees a
            // whole database containing that write.
            EXPECT_EQ(
                Connections::scalar(Connections::main(), QStringLiteral("PRAGMA integrity_check")).toString(),
                QStringLiteral("ok"));
            EXPECT_EQ(count(m_db.mainPath(), QStringLiteral("Projects WHERE ProjectName = 'Written beside'")),
                      1);
        } else {
            EXPECT_TRUE(prompter.texts().isEmpty());
            // Without a holder no message is shown; instead exactly one notice names the compacted
            // database.
            EXPECT_EQ(m_ops.notices,
                      QStringList{Strings::replaceParams(Translator::text(742), m_db.mainPath())});
        }
    }
}

// Files that repairCompact cannot take (empty, not a database, on a read-only mount) give an
// outcome and at most one message, while the file and its folder stay unchanged.
TEST_F(DbChooseTest, AFileThatCannotBeTakenIsLeftAsItIsAndTheReasonIsSaid)
{
    struct Case
    {
        const char* what;
        QByteArray content;
        bool readOnlyMedia;
        DatabaseCommands::CompactOutcome outcome;
        /// The text shown; none when nothing is said.
        std::optional<int> textNumber;
    };

    // An empty file counts as no file and is passed over in silence; a non-database file and a
    // read-only one both fail, each with its own message.
    const Case kCases[] = {
        {"an empty file", {}, false, DatabaseCommands::CompactOutcome::NoFile, std::nullopt},
        {"a file that is no database",
         QByteArray(8192, 'x'),
         false,
         DatabaseCommands::CompactOutcome::Failed,
         749},
        {"a database on read-only media", {}, true, DatabaseCommands::CompactOutcome::Failed, 748},
    };
    int number = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const QString folder = m_db.file(QStringLiteral("case%1").arg(++number));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/Shop.db3");
        // The read-only case needs a real database, made before the folder is mounted read-only.
        if (c.readOnlyMedia) {
            StoreTestDb::make(path, QStringLiteral("INSERT INTO Projects (ProjectName) VALUES ('Shop')"));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(c.content), c.content.size());
        }
        const QByteArray before = readBytes(path);
        // Hidden files are listed too, so any side file created during the attempt would show up
        // in the comparison.
        const QStringList filesBefore = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        std::optional<ReadOnlyMount> readOnly;
        if (c.readOnlyMedia) {
            readOnly.emplace(folder);
            // Where a read-only mount is not possible the case is skipped with a line on standard
            // output rather than failed.
            if (!readOnly->isActive()) {
                std::cout << "skipped: cannot mount read-only here: " << qPrintable(readOnly->problem())
                          << '\n';
                continue;
            }
        }
        RecordingPrompter prompter;
        StoreProgress progress;

        EXPECT_EQ(DatabaseCommands::repairCompact(path, progress), c.outcome);

        EXPECT_EQ(prompter.texts().size(), c.textNumber ? 1 : 0);
        // startsWith allows the message to carry more text after the part that names the file.
        if (c.textNumber && !prompter.texts().isEmpty()) {
            EXPECT_TRUE(prompter.texts().first().startsWith(
                Strings::replaceParams(Translator::text(*c.textNumber), path)))
                << prompter.texts().first().toStdString();
        }
        EXPECT_TRUE(readBytes(path) == before);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), filesBefore);
    }
}

// A database whose last page is damaged must be reported once with a critical message, and neither
// the file nor a backup or work file may change or appear.
TEST_F(DbChooseTest, ADamagedFileIsReportedAndLeftAlone)
{
    const QString path = m_db.file(QStringLiteral("Broken.db3"));
    StoreTestDb::make(
        path,
        QStringLiteral("CREATE TABLE t (a TEXT); CREATE INDEX t_a ON t (a); "
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                       "INSERT INTO t SELECT printf('%0100d', i) FROM n;"),
        false);
    // Scribble over the header of the last page.
    QByteArray bytes = readBytes(path);
    // More than two 4096-byte blocks, so the block written over is never the first one.
    ASSERT_GT(bytes.size(), 8192);
    bytes.replace(bytes.size() - 4096, 8, QByteArray(8, '\x7f'));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    RecordingPrompter prompter;
    StoreProgress progress;

    // The outcome is not checked here; the message and the files on disk are.
    DatabaseCommands::repairCompact(path, progress);

    ASSERT_EQ(prompter.requests.size(), 1);
    EXPECT_TRUE(
        prompter.requests.first().text.startsWith(Strings::replaceParams(Translator::text(260), path)));
    EXPECT_EQ(prompter.requests.first().icon, Prompt::Icon::Critical);
    EXPECT_EQ(readBytes(path), bytes);
    EXPECT_FALSE(QFileInfo::exists(m_db.file(QStringLiteral("Broken.BAK"))));
    EXPECT_FALSE(QFileInfo::exists(m_db.file(QStringLiteral("Broken.$"))));
}

// Each case sets CompressMode and the automated flag and checks whether the question is asked and
// whether a backup (the sign of compaction) appears.
TEST_F(DbChooseTest, CompressModeDecidesWhetherToCompact)
{
    struct Case
    {
        int mode;
        bool automated;
        std::optional<Prompt::Answer> answer;
        bool compacted;
    };

    // Mode 1 never compacts; mode 0 asks unless automated and compacts only on Yes; mode 2
    // compacts unasked; mode 7 does nothing and asks nothing.
    const Case kCases[] = {
        {1, false, std::nullopt, false},
        {0, true, std::nullopt, false},
        {0, false, Prompt::Answer::No, false},
        {0, false, Prompt::Answer::Yes, true},
        {2, false, std::nullopt, true},
        {7, false, std::nullopt, false},
    };
    const QString path = makePair(QStringLiteral("C"));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mode);
        // Removing the backup from an earlier case makes its presence prove compaction in this
        // case.
        QFile::remove(m_db.file(QStringLiteral("C.BAK")));
        Settings::current().CompressMode = qint16(c.mode);
        AppInfo::setAutomated(c.automated);
        RecordingPrompter prompter;
        if (c.answer)
            prompter.script({*c.answer});

        DatabaseCommands::compactOnOpen(path);

        // The question is only expected in the two cases that script an answer.
        EXPECT_EQ(prompter.texts(),
                  c.answer ? QStringList{Translator::text(254) + QLatin1Char(' ') + Translator::text(255)}
                           : QStringList());
        EXPECT_EQ(QFileInfo::exists(m_db.file(QStringLiteral("C.BAK"))), c.compacted);
        // Clears the flag so that later cases and tests run as not automated.
        AppInfo::setAutomated(false);
    }
}

// Building a new database: the save answer has no extension, the file created is Fresh.db3, it
// becomes current and first in the recent list, and it is bound exactly once.
TEST_F(DbChooseTest, NewDatabaseIsBuiltAndOpenedOnce)
{
    m_ops.saveAnswer = m_db.file(QStringLiteral("Fresh"));
    Settings::current().CompressMode = 0;
    RecordingPrompter prompter;
    // Mode 0 asks whether to compact; the scripted No declines it, so the new database opens
    // uncompacted.
    prompter.script({Prompt::Answer::No});

    DatabaseCommands::newDatabase();

    const QString fresh = m_db.file(QStringLiteral("Fresh.db3"));
    // The dialog entry records the kind, the offered default path in the data folder, and the
    // filter text.
    EXPECT_EQ(m_ops.dialogs,
              QStringList{QStringLiteral("save|") + AppPaths::dataDir()
                          + QStringLiteral("/Db_2008-01-06.db3|") + Translator::text(134)
                          + QStringLiteral(" (*.db3)|*.db3")});
    EXPECT_EQ(prompter.texts(),
              QStringList{Translator::text(254) + QLatin1Char(' ') + Translator::text(255)});
    EXPECT_EQ(Settings::current().DatabaseFileNow, fresh);
    EXPECT_EQ(Settings::current().DatabaseFileLast.at(1), fresh);
    EXPECT_EQ(count(fresh, QStringLiteral("Projects")), 0);
    EXPECT_EQ(StoreTestDb::scalar(fresh, QStringLiteral("SELECT Version FROM DbInfo")).toLongLong(),
              AppInfo::versionNumber());
    EXPECT_EQ(count(Connections::queueFileFor(fresh), QStringLiteral("CrawlerQueue")), 0);
    EXPECT_EQ(connectedFile(), QStringLiteral("Fresh.db3"));
    // The recorded order: release the old database, update the recent list, bind the new file, add
    // a project; a single bind shows the database was opened once.
    EXPECT_EQ(m_ops.calls,
              QStringList({QStringLiteral("release"),
                           QStringLiteral("recent"),
                           QStringLiteral("bind ") + fresh,
                           QStringLiteral("add project")}));
    EXPECT_EQ(m_ops.caption, DatabaseCommands::captionText(fresh));
}

// A save name that already exists is refused with a message before anything is released or bound,
// so the current database stays open.
TEST_F(DbChooseTest, ANewNameThatExistsIsRefused)
{
    m_ops.saveAnswer = m_db.mainPath();
    RecordingPrompter prompter;

    DatabaseCommands::newDatabase();

    EXPECT_EQ(prompter.texts(),
              QStringList{Translator::text(144) + QLatin1Char(' ') + Translator::text(183)});
    EXPECT_TRUE(m_ops.calls.isEmpty());
    EXPECT_TRUE(Connections::main().isOpen());
}

// A pair whose DbInfo row fails the structure check is refused when chosen from the recent list;
// the previous database stays current and the refused file gains no side files.
TEST_F(DbChooseTest, AFileThatFailsItsCheckLeavesThePreviousOneCurrent)
{
    const QString newer =
        makePair(QStringLiteral("Newer"), QStringLiteral("INSERT INTO DbInfo (Version) VALUES (999999999)"));
    const QByteArray newerBytes = readBytes(newer);
    // open(2) takes the path from position 2 of the recent list.
    Settings::current().DatabaseFileLast[1] = m_db.mainPath();
    Settings::current().DatabaseFileLast[2] = newer;
    RecordingPrompter prompter;
    // The scripted No declines the question the failed check raises.
    prompter.script({Prompt::Answer::No});

    DatabaseCommands::open(2);

    EXPECT_EQ(Settings::current().DatabaseFileNow, m_db.mainPath());
    EXPECT_EQ(Settings::current().DatabaseFileLast.at(1), m_db.mainPath());
    // The recent list keeps its order, since the refused file never became current.
    EXPECT_EQ(Settings::current().DatabaseFileLast.at(2), newer);
    EXPECT_EQ(connectedFile(), QStringLiteral("Test.db3"));
    EXPECT_EQ(m_ops.caption, DatabaseCommands::captionText(m_db.mainPath()));
    EXPECT_FALSE(m_ops.calls.contains(QStringLiteral("bind ") + newer));
    EXPECT_TRUE(m_ops.calls.contains(QStringLiteral("bind ") + m_db.mainPath()));
    EXPECT_EQ(readBytes(newer), newerBytes);
    // Neither it nor its queue file keeps a side file of the refused open.
    for (const QString& database : {newer, Connections::queueFileFor(newer)}) {
        EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral("-wal")));
        EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral("-shm")));
    }
}

// Compaction would rewrite the file and leave a backup and a lock file beside it: another program's file
// is refused before that, and stays exactly as it was.
TEST_F(DbChooseTest, AnotherProgramsFileIsRefusedBeforeAnythingTouchesIt)
{
    // The foreign file is made through its own named connection with a table of its own, so it is
    // a valid SQLite file that is not one of the program's databases.
    const QString foreign = m_db.file(QStringLiteral("Orders.db3"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(foreign);
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(
            QSqlQuery(db).exec(QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, item TEXT)")));
        db.close();
    }
    // The QSqlDatabase handle went out of scope at the closing brace, as removeDatabase requires
    // before it drops the connection.
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    const QByteArray before = readBytes(foreign);
    // Mode 2 would compact without asking, so the refusal must come before any compaction step.
    Settings::current().CompressMode = 2;
    Settings::current().DatabaseFileLast[1] = m_db.mainPath();
    Settings::current().DatabaseFileLast[2] = foreign;
    RecordingPrompter prompter;

    DatabaseCommands::open(2);

    EXPECT_EQ(prompter.texts(), QStringList{Strings::replaceParams(Translator::text(761), foreign)});
    EXPECT_EQ(Settings::current().DatabaseFileNow, m_db.mainPath());
    EXPECT_EQ(connectedFile(), QStringLiteral("Test.db3"));
    EXPECT_EQ(readBytes(foreign), before);
    // No backup, queue file or lock file may have been created beside the foreign file.
    const QStringList filesAfter = QDir(QFileInfo(foreign).absolutePath()).entryList(QDir::Files);
    EXPECT_FALSE(filesAfter.contains(QStringLiteral("Orders.BAK")));
    EXPECT_FALSE(filesAfter.contains(QStringLiteral("Orders-Queue.db3")));
    EXPECT_FALSE(filesAfter.contains(QStringLiteral("Orders.db3.lock")));
}

// The open command takes a path from the dialog (argument -1) or from a recent position;
// cancelled, out-of-range and missing entries change nothing, and a valid one becomes current and
// moves to the top of the list.
TEST_F(DbChooseTest, OpenTakesTheDialogOrARecentEntry)
{
    const QString a = makePair(QStringLiteral("A"));
    const QString b = makePair(QStringLiteral("B"));
    const QString c = makePair(QStringLiteral("C"));
    Settings::current().DatabaseFileLast[1] = a;
    Settings::current().DatabaseFileLast[2] = b;
    Settings::current().DatabaseFileLast[3] = c;
    // Position 4 names a file that does not exist.
    Settings::current().DatabaseFileLast[4] = m_db.file(QStringLiteral("Gone.db3"));
    RecordingPrompter prompter;

    // The dialog answer is empty here, which counts as a cancel.
    DatabaseCommands::open(-1); // cancelled
    // Position 11 opens nothing, shows no message and no dialog, as the single dialog and single
    // message below show.
    DatabaseCommands::open(11);
    DatabaseCommands::open(4);
    // Only the first call opened a dialog, offering the current database as its start path.
    EXPECT_EQ(m_ops.dialogs,
              QStringList{QStringLiteral("open|") + m_db.mainPath() + QLatin1Char('|') + Translator::text(134)
                          + QStringLiteral(" (*.db3)|*.db3")});
    // The only message is the one for the missing file of position 4.
    EXPECT_EQ(prompter.texts(),
              QStringList{
                  Strings::replaceParams(Translator::text(740), Settings::current().DatabaseFileLast.at(4))});
    EXPECT_EQ(connectedFile(), QStringLiteral("Test.db3"));
    EXPECT_TRUE(m_ops.calls.isEmpty());

    DatabaseCommands::open(3);

    EXPECT_EQ(Settings::current().DatabaseFileNow, c);
    EXPECT_EQ(connectedFile(), QStringLiteral("C.db3"));
    // Opening position 3 moves c to the front; a and b each move down one place.
    EXPECT_EQ((QStringList{Settings::current().DatabaseFileLast.at(1),
                           Settings::current().DatabaseFileLast.at(2),
                           Settings::current().DatabaseFileLast.at(3)}),
              (QStringList{c, a, b}));

    m_ops.openAnswer = b;
    DatabaseCommands::open(-1);
    EXPECT_EQ(connectedFile(), QStringLiteral("B.db3"));
}

// While m_ops reports the crawler busy, both the new and open commands only show the same message,
// open no dialog, create no file and keep the current database.
TEST_F(DbChooseTest, NoSwitchWhileTheCrawlerWorks)
{
    m_ops.busy = true;
    m_ops.saveAnswer = m_db.file(QStringLiteral("Fresh.db3"));
    m_ops.openAnswer = m_db.mainPath();
    RecordingPrompter prompter;

    DatabaseCommands::newDatabase();
    DatabaseCommands::open(-1);

    EXPECT_EQ(prompter.texts(), QStringList({Translator::text(730), Translator::text(730)}));
    EXPECT_TRUE(m_ops.dialogs.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_ops.saveAnswer));
    EXPECT_TRUE(Connections::main().isOpen());
}

// captionText keeps only the file name whether the path uses backslashes or slashes; the work and
// backup names replace the .db3 extension with .$ and .BAK.
TEST(DbChooseCaptionTest, CaptionNamesTheFile)
{
    ProcessStateReset state;
    AppInfo::setVersion(QStringLiteral("v2.00 rev. 1"));
    EXPECT_EQ(DatabaseCommands::captionText(QStringLiteral("D:\\Data\\Shop.db3")),
              QStringLiteral("Quarrimondel v2.00 rev. 1 [Shop.db3]"));
    EXPECT_EQ(DatabaseCommands::captionText(QStringLiteral("/home/me/Shop.db3")),
              QStringLiteral("Quarrimondel v2.00 rev. 1 [Shop.db3]"));
    EXPECT_EQ(DatabaseCommands::compactWorkFile(QStringLiteral("/data/Shop.db3")),
              QStringLiteral("/data/Shop.$"));
    EXPECT_EQ(DatabaseCommands::compactBackupFile(QStringLiteral("/data/Shop-Queue.db3")),
              QStringLiteral("/data/Shop-Queue.BAK"));
}

// After a new database is built, and after switching to one whose queue file was removed, a
// project's main URL can be queued and taken back from the current queue.
TEST_F(DbChooseTest, TheQueueOfANewOrSwitchedDatabaseHandsOutEntries)
{
    RecordingPrompter prompter;
    m_ops.saveAnswer = m_db.file(QStringLiteral("Fresh"));
    DatabaseCommands::newDatabase();
    ASSERT_EQ(connectedFile(), QStringLiteral("Fresh.db3"));
    expectQueueHandsOut();

    // A database whose queue file is missing: the structure check makes a new one.
    const QString other = makePair(QStringLiteral("Other"));
    // Removing the queue file makes the structure check on open create a new one.
    ASSERT_TRUE(QFile::remove(Connections::queueFileFor(other)));
    m_ops.openAnswer = other;
    DatabaseCommands::open(-1);
    ASSERT_EQ(connectedFile(), QStringLiteral("Other.db3"));
    expectQueueHandsOut();
}
