/*
 * Checks SchemaUpgrade::testVersion, the start-up check that takes the main database path and the
 * template file. It compares the stored DbInfo version with the program's, upgrades the main and
 * queue files, and refuses files it must not open. Each test builds files with StoreTestDb and
 * scripts answers through RecordingPrompter. It then checks the files' contents, the questions
 * asked, the calls of the end hook in DbCheckHooks, and the lines of the debug log. Every refusal
 * must leave the file's bytes and the files beside it unchanged, including side files of other
 * processes started through DbPeer. ReadOnlyMount and a separate helper process run as another
 * user cover read-only media and files owned by someone else.
 */
#include "store/SchemaUpgrade.h"

#include <algorithm>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "StoreTestDb.h"
#include "foundation/AppInfo.h"
#include "foundation/Clock.h"
#include "foundation/Crc32.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/SqlDatabase.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/StartupRepair.h"
#include "support/DbPeer.h"
#include "support/ReadOnlyMount.h"
#include "support/RecordingPrompter.h"

namespace {

// A file that cannot be opened gives an empty array, so a missing file compares like an empty one.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The lines of the debug log that name one of the places, "place / message" each.
QStringList logLines(const QStringList& places)
{
    QStringList lines;
    // Log lines are split at CRLF. For each place, a line is searched for ": place / " and the
    // text after ": " is kept: a line ending in ": Db_Update / Db_Update_93000" gives "Db_Update /
    // Db_Update_93000". A line that matches two places is added twice.
    for (const QString& line : QString::fromUtf8(readFile(Log::filePath())).split(QStringLiteral("\r\n"))) {
        for (const QString& place : places) {
            const qsizetype at = line.indexOf(QStringLiteral(": ") + place + QStringLiteral(" / "));
            if (at >= 0)
                lines.append(line.mid(at + 2));
        }
    }
    return lines;
}

// Fixes Clock at 2008-01-06 12:00 for the object's lifetime and hands Clock an empty function
// again when it is destroyed.
struct FixedClock
{
    FixedClock()
    {
        Clock::set([] { return QDateTime(QDate(2008, 1, 6), QTime(12, 0)); });
    }

    ~FixedClock() { Clock::set({}); }
};

// The hooks carry an empty first member and a second member that counts its calls. Tests compare
// calls with how often the check took that path.
struct EndCounter
{
    int calls = 0;

    DbCheckHooks hooks()
    {
        return {{}, [this] { ++calls; }};
    }
};

// Builds the SQL that writes one DbInfo row with the given version, for use in a file's set-up
// script.
QString stamp(long version)
{
    return QStringLiteral("INSERT INTO DbInfo (Version) VALUES (%1);").arg(version);
}

// A Projects row with only an id and a name, so the columns the upgrade adds start out empty and
// must receive their defaults.
const QString kNullProject = QStringLiteral("INSERT INTO Projects (ProjectId, ProjectName) VALUES (1, 'p');");

} // namespace

TEST(DbVersion, VersionText)
{
    // The version splits into major, a two-digit minor taken from the thousands, and a revision
    // taken from the rest: 1023000 gives 1, 23 and 0, and 87000 gives 0, 87 and 0.
    EXPECT_EQ(SchemaUpgrade::versionText(1023000), QStringLiteral("v1.23 Rev 0"));
    EXPECT_EQ(SchemaUpgrade::versionText(2000001), QStringLiteral("v2.00 Rev 1"));
    EXPECT_EQ(SchemaUpgrade::versionText(87000), QStringLiteral("v0.87 Rev 0"));
}

TEST(DbVersion, FirstStartBuildsAWorkingPairFromTheTemplate)
{
    RecordingPrompter prompter;
    StoreTestDb db;
    const QString main = Connections::defaultDbFile();
    // The settings point at the default file, which does not exist yet.
    Settings::current().DatabaseFileNow = main;
    const QString queue = Connections::queueFileFor(main);
    ASSERT_FALSE(QFileInfo::exists(main));

    // The check builds the main file from the template with no question asked and stamps it with
    // the program's version.
    EXPECT_TRUE(SchemaUpgrade::testVersion(main, Connections::dbFile(false)));
    EXPECT_TRUE(prompter.requests.isEmpty()) << qPrintable(prompter.texts().join(QLatin1Char('\n')));
    EXPECT_EQ(StoreTestDb::rows(main, QStringLiteral("SELECT Version FROM DbInfo")),
              QString::number(AppInfo::versionNumber()));

    // Both files carry every table of the template, each with its columns and indexes.
    for (const QString& path : {main, queue}) {
        SCOPED_TRACE(path.toStdString());
        for (const char* table :
             {"Projects", "URLs", "UrlBan", "ParamDrop", "ParamRemove", "DbInfo", "CrawlerQueue"}) {
            const QString columns = QStringLiteral("SELECT group_concat(name) FROM pragma_table_info('%1')")
                                        .arg(QLatin1String(table));
            // The expected list is the template's column list with "leer," in front, so each table
            // built in the files carries an extra leading column named leer.
            EXPECT_EQ(StoreTestDb::scalar(path, columns).toString(),
                      StoreTestDb::scalar(Connections::dbFile(false), columns)
                          .toString()
                          .prepend(QStringLiteral("leer,")))
                << table;
        }
        // Only indexes with SQL text are counted, which leaves out the ones SQLite creates on its
        // own for keys.
        EXPECT_EQ(StoreTestDb::scalar(
                      path,
                      QStringLiteral(
                          "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")),
                  StoreTestDb::scalar(
                      Connections::dbFile(false),
                      QStringLiteral(
                          "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")));
    }

    // The start-up goes on: regeneration, open, and the queue's views work.
    StartupRepair::run();
    // The queue connection can read the CQ_Next view once StartupRepair::run has finished.
    EXPECT_TRUE(Connections::query(Connections::queue(), QStringLiteral("SELECT * FROM CQ_Next")).isActive());
    EXPECT_EQ(Connections::execute(QStringLiteral("INSERT INTO [TAB]Projects (TempKey) VALUES (?)"),
                                   {SqlValues::makeTempKey()}),
              1);
    // The first project inserted gets id 1, so the new file started without any project rows.
    EXPECT_EQ(Connections::scalar(Connections::main(), QStringLiteral("SELECT ProjectId FROM [TAB]Projects"))
                  .toInt(),
              1);
}

TEST(DbVersion, SameVersionOnlyWritesTheStartDate)
{
    RecordingPrompter prompter;
    FixedClock clock;
    StoreTestDb db;
    // A file of this version that lacks a table: the sync does not run, so it stays missing.
    StoreTestDb::make(db.mainPath(),
                      QStringLiteral("CREATE TABLE DbInfo (Version INTEGER, DateLastStart REAL);")
                          + stamp(AppInfo::versionNumber()),
                      false);
    StoreTestDb::make(db.queuePath());

    // At the same version, only DateLastStart is written: 39453.5 is the fixed clock's moment,
    // with noon counted as half a day.
    EXPECT_TRUE(SchemaUpgrade::testVersion(db.mainPath(), Connections::dbFile(false)));
    EXPECT_EQ(StoreTestDb::rows(db.mainPath(), QStringLiteral("SELECT Version, DateLastStart FROM DbInfo")),
              QString::number(AppInfo::versionNumber()) + QStringLiteral("|39453.5"));
    // Projects is still missing, which shows that no schema sync ran.
    EXPECT_EQ(StoreTestDb::scalar(
                  db.mainPath(), QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Projects'"))
                  .toInt(),
              0);
    EXPECT_TRUE(prompter.requests.isEmpty());
    EXPECT_FALSE(logLines({QStringLiteral("Db_Test_Version[MDB]")})
                     .contains(QStringLiteral("Db_Test_Version[MDB] / Update DB")));
}

TEST(DbVersion, OlderFileGetsTheStepsAboveItsVersionOnBothFiles)
{
    RecordingPrompter prompter;
    StoreTestDb db;
    // The main file has version 87000 and a bare project; the queue file has the same project but
    // no version row.
    db.makePair(kNullProject + stamp(87000), kNullProject);
    // The log is removed, so the line positions checked below count from this run only.
    QFile::remove(Log::filePath());

    EXPECT_TRUE(SchemaUpgrade::testVersion(db.mainPath(), Connections::dbFile(false)));
    for (const QString& path : {db.mainPath(), db.queuePath()}) {
        SCOPED_TRACE(path.toStdString());
        // On both files the upgrade adds the columns with 0, 100, 0 and Null as their values.
        EXPECT_EQ(
            StoreTestDb::rows(path,
                              QStringLiteral("SELECT SimpleAutomationY, CrawlPriority, RemoveHtmlComments, "
                                             "Sitemap_DateInclude FROM Projects")),
            QStringLiteral("0|100|0|NULL"));
    }
    EXPECT_EQ(StoreTestDb::rows(db.mainPath(), QStringLiteral("SELECT Version FROM DbInfo")),
              QString::number(AppInfo::versionNumber()));
    // mid(4, 12) skips the first four matching lines and takes twelve. The steps are logged as
    // 1160000, 99000, 93000, first for the main file and then for the queue file, and "Set
    // Version" comes last.
    EXPECT_EQ(logLines({QStringLiteral("Db_Test_Version[MDB]"), QStringLiteral("Db_Update")}).mid(4, 12),
              (QStringList{QStringLiteral("Db_Test_Version[MDB] / Update DB"),
                           QStringLiteral("Db_Test_Version[MDB] / UpdateDB()"),
                           QStringLiteral("Db_Test_Version[MDB] / UpdateDB()/Queue"),
                           QStringLiteral("Db_Test_Version[MDB] / Db_Update()"),
                           QStringLiteral("Db_Update / Db_Update_1160000"),
                           QStringLiteral("Db_Update / Db_Update_99000"),
                           QStringLiteral("Db_Update / Db_Update_93000"),
                           QStringLiteral("Db_Test_Version[MDB] / Db_Update()/Queue"),
                           QStringLiteral("Db_Update / Db_Update_1160000"),
                           QStringLiteral("Db_Update / Db_Update_99000"),
                           QStringLiteral("Db_Update / Db_Update_93000"),
                           QStringLiteral("Db_Test_Version[MDB] / Set Version")}));
    EXPECT_TRUE(prompter.requests.isEmpty());
}

TEST(DbVersion, OldestFilesHashBeforeTheUrlFill)
{
    StoreTestDb db;
    // A version-0 file with one URL whose FullURL is Null, one with a FullURL, and an index named
    // UrlKey.
    db.makePair(stamp(0)
                + QStringLiteral("INSERT INTO URLs (UrlId, URL, FullURL) VALUES (1, 'http://x/', NULL), "
                                 "(2, 'http://y/', 'http://Y/');"
                                 "CREATE INDEX UrlKey ON URLs (URL);"));

    EXPECT_TRUE(SchemaUpgrade::testVersion(db.mainPath(), Connections::dbFile(false)));
    // The row without FullURL gets it filled after the hashing ran: its hash is left to the start-up rehash.
    EXPECT_EQ(
        StoreTestDb::rows(db.mainPath(), QStringLiteral("SELECT FullURL, UrlHash FROM URLs ORDER BY UrlId")),
        QStringLiteral("http://x/|NULL,http://Y/|%1").arg(Crc32().ofString(QStringLiteral("http://Y/"))));
    // The upgrade leaves no UrlKey index behind.
    EXPECT_EQ(StoreTestDb::scalar(db.mainPath(),
                                  QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'UrlKey'"))
                  .toInt(),
              0);
}

TEST(DbVersion, NewerFileAnsweredNoStaysUntouched)
{
    StoreTestDb db;
    // Adding 1000 raises the two-digit minor by one, so the file is one minor version newer than
    // the program.
    const long newer = AppInfo::versionNumber() + 1000;
    db.makePair(stamp(newer));
    const QByteArray before = readFile(db.mainPath());

    RecordingPrompter prompter;
    prompter.script({Prompt::Answer::No});
    EXPECT_FALSE(SchemaUpgrade::testVersion(db.mainPath(), Connections::dbFile(false)));
    // Answering No leaves every byte of the file as it was.
    EXPECT_EQ(readFile(db.mainPath()), before);
    ASSERT_EQ(prompter.requests.size(), 1);
    const Prompt::Request& question = prompter.requests[0];
    EXPECT_EQ(question.buttons, Prompt::Buttons::YesNo);
    EXPECT_EQ(question.defaultAnswer, Prompt::Answer::No);
    EXPECT_EQ(question.icon, Prompt::Icon::Critical);
    EXPECT_TRUE(question.text.contains(SchemaUpgrade::versionText(newer))) << qPrintable(question.text);
    EXPECT_TRUE(question.text.contains(SchemaUpgrade::versionText(AppInfo::versionNumber())))
        << qPrintable(question.text);
    // The question holds exactly two blank-line breaks, so it has three paragraphs.
    EXPECT_EQ(question.text.count(QStringLiteral("\n\n")), 2);
}

TEST(DbVersion, NewerFileUsedWhenAcceptedOrUnattended)
{
    const long newer = AppInfo::versionNumber() + 1000;
    // Answered Yes when asked, or not asked at all when unattended; either way the newer file is
    // used.
    for (const bool automated : {false, true}) {
        SCOPED_TRACE(automated);
        FixedClock clock;
        StoreTestDb db;
        db.makePair(stamp(newer));
        RecordingPrompter prompter;
        prompter.script({Prompt::Answer::Yes});
        AppInfo::setAutomated(automated);
        EXPECT_TRUE(SchemaUpgrade::testVersion(db.mainPath(), Connections::dbFile(false)));
        AppInfo::setAutomated(false);
        EXPECT_EQ(prompter.requests.size(), automated ? 0 : 1);
        // The file keeps its newer version number and gets only the fixed start date.
        EXPECT_EQ(
            StoreTestDb::rows(db.mainPath(), QStringLiteral("SELECT Version, DateLastStart FROM DbInfo")),
            QString::number(newer) + QStringLiteral("|39453.5"));
    }
}

TEST(DbVersion, MissingQueueFileIsCreatedAndTakesTheQueueRows)
{
    RecordingPrompter prompter;
    StoreTestDb db;
    // Only the main file exists, and it holds two queue rows with distinct ids and states.
    StoreTestDb::make(
        db.mainPath(),
        stamp(AppInfo::versionNumber())
            + QStringLiteral("INSERT INTO CrawlerQueue (CrawlerQueueId, ProjectId, FullURL, State) VALUES "
                             "(4, 1, 'http://a/', 0), (9, 1, 'http://b/', 2);"));

    EXPECT_TRUE(SchemaUpgrade::testVersion(db.mainPath(), Connections::dbFile(false)));
    // The rows move into the new queue file with their ids, URLs and states; the main file's
    // CrawlerQueue is emptied, and no file ending in ".new" remains beside the queue file.
    EXPECT_EQ(StoreTestDb::rows(
                  db.queuePath(),
                  QStringLiteral("SELECT CrawlerQueueId, FullURL, State FROM CrawlerQueue ORDER BY 1")),
              QStringLiteral("4|http://a/|0,9|http://b/|2"));
    EXPECT_EQ(StoreTestDb::scalar(db.mainPath(), QStringLiteral("SELECT COUNT(*) FROM CrawlerQueue")).toInt(),
              0);
    EXPECT_FALSE(QFileInfo::exists(db.queuePath() + QStringLiteral(".new")));
    EXPECT_TRUE(prompter.requests.isEmpty());
}

TEST(DbVersion, FileInUseEndsTheProgramUnchanged)
{
    struct Case
    {
        const char* what;
        /// The name the other instance has the database current by, and the name this check uses.
        const char* otherName;
        const char* checkedName;
    };

    const Case kCases[] = {
        {"another instance by the same name", "Test.db3", "Test.db3"},
        {"another instance by the real path, this check through a link", "Test.db3", "elsewhere/Shop.db3"},
        {"another instance through a link, this check by the real path", "elsewhere/Shop.db3", "Test.db3"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        StoreTestDb db;
        db.makePair(stamp(87000));
        // Links in a second folder lead to the main and queue files, so the same database can be
        // named two ways.
        ASSERT_TRUE(QDir().mkpath(db.file(QStringLiteral("elsewhere"))));
        const QString link = db.file(QStringLiteral("elsewhere/Shop.db3"));
        ASSERT_TRUE(QFile::link(db.mainPath(), link));
        ASSERT_TRUE(QFile::link(db.queuePath(), Connections::queueFileFor(link)));
        // The LockOnly peer holds the database under the case's name while this check opens it,
        // possibly under the other name.
        DbPeer otherInstance(DbPeer::Kind::LockOnly, db.file(QLatin1String(c.otherName)));
        ASSERT_TRUE(otherInstance.isHolding()) << otherInstance.errors().toStdString();
        const QByteArray before = readFile(db.mainPath());

        RecordingPrompter prompter;
        EndCounter end;
        // The lock is recognised whichever name each side uses: the check ends once, asks one
        // critical question, logs the lock, and leaves the file at 87000 with its bytes unchanged.
        EXPECT_FALSE(SchemaUpgrade::testVersion(
            db.file(QLatin1String(c.checkedName)), Connections::dbFile(false), end.hooks()));
        EXPECT_EQ(end.calls, 1);
        ASSERT_EQ(prompter.requests.size(), 1);
        EXPECT_EQ(prompter.requests[0].icon, Prompt::Icon::Critical);
        EXPECT_TRUE(logLines({QStringLiteral("Db_Test_Version[MDB]")})
                        .contains(QStringLiteral("Db_Test_Version[MDB] / DB is locked! FAIL")));
        EXPECT_EQ(StoreTestDb::rows(db.mainPath(), QStringLiteral("SELECT Version FROM DbInfo")),
                  QStringLiteral("87000"));
        EXPECT_EQ(readFile(db.mainPath()), before);
    }
}

TEST(DbVersion, MissingFileIsNeverCreated)
{
    StoreTestDb db;
    RecordingPrompter prompter;
    EndCounter end;
    // A missing main file gets one question and one call of the end hook, and neither file is
    // created.
    EXPECT_FALSE(SchemaUpgrade::testVersion(db.mainPath(), Connections::dbFile(false), end.hooks()));
    EXPECT_EQ(end.calls, 1);
    EXPECT_EQ(prompter.requests.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(db.mainPath()));
    EXPECT_FALSE(QFileInfo::exists(db.queuePath()));
}

TEST(DbVersion, UpgradeShowsItsStatus)
{
    StoreTestDb db;
    db.makePair(stamp(87000));
    QStringList shown;
    // The first member of the hooks is the status display: upgrading from 87000 shows exactly one
    // non-empty text.
    EXPECT_TRUE(SchemaUpgrade::testVersion(
        db.mainPath(), Connections::dbFile(false), {[&](const QString& text) { shown.append(text); }, {}}));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown[0].isEmpty());
}

namespace {

/// Another program's SQLite file as it would leave it: its own tables and the classic rollback journal.
void makeForeignFile(const QString& path)
{
    {
        // The named connection keeps clear of the default one. Inner braces drop the QSqlDatabase
        // before removeDatabase, which Qt requires so that no copy stays in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        // DELETE journal mode leaves no -wal file beside the file, just as a program using
        // rollback journals would.
        for (const char* sql : {"PRAGMA journal_mode = DELETE",
                                "CREATE TABLE orders (id INTEGER PRIMARY KEY, item TEXT)",
                                "INSERT INTO orders (item) VALUES ('chair')"})
            ASSERT_TRUE(QSqlQuery(db).exec(QLatin1String(sql))) << sql;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
}

/// The file and every companion that a check could leave beside it (the debug log of the test's program
/// folder aside).
QStringList filesBeside(const QString& folder)
{
    // Sorted by name, with hidden files included, so that lists taken before and after can be
    // compared directly.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    files.removeAll(QFileInfo(Log::filePath()).fileName());
    return files;
}

} // namespace

TEST(DbVersion, AnotherProgramsFileIsRefusedAndLeftAsItWas)
{
    struct Case
    {
        const char* what;
        std::function<void(const QString&)> make;
        const char* logLine;
    };

    const Case kCases[] = {
        {"SQLite file of another program", makeForeignFile, "Not a project database, not opened: "},
        {"no database at all",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // Plain text with no SQLite header, so the file is not a database at all.
             file.write("id;item\r\n1;chair\r\n");
         },
         "Cannot be read, not opened: "},
    };
    for (const auto& c : kCases) {
        for (const bool automated : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (automated ? ", unattended" : ""));
            StoreTestDb db;
            c.make(db.mainPath());
            const QByteArray before = readFile(db.mainPath());
            const QStringList filesBefore = filesBeside(QFileInfo(db.mainPath()).absolutePath());
            RecordingPrompter prompter;
            EndCounter end;
            AppInfo::setAutomated(automated);

            EXPECT_FALSE(SchemaUpgrade::testVersion(db.mainPath(), Connections::dbFile(false), end.hooks()));

            AppInfo::setAutomated(false);
            // A refusal returns false without calling the end hook.
            EXPECT_EQ(end.calls, 0);
            // Unchanged: no tables, no WAL switch (which rewrites the header), no queue file or lock beside
            // it.
            EXPECT_EQ(readFile(db.mainPath()), before);
            EXPECT_EQ(filesBeside(QFileInfo(db.mainPath()).absolutePath()), filesBefore);
            if (automated) {
                EXPECT_TRUE(prompter.requests.isEmpty());
            } else {
                ASSERT_EQ(prompter.requests.size(), 1);
                // The question starts with translated text 761, with the file path filled in by
                // replaceParams.
                EXPECT_TRUE(prompter.requests[0].text.startsWith(
                    Strings::replaceParams(Translator::text(761), db.mainPath())))
                    << qPrintable(prompter.requests[0].text);
                EXPECT_EQ(prompter.requests[0].icon, Prompt::Icon::Critical);
            }
            const QStringList log = logLines({QStringLiteral("Db_Test_Version[MDB]")});
            // Some log line must start with the case's log text followed by the file's path.
            EXPECT_TRUE(std::any_of(log.cbegin(), log.cend(), [&](const QString& line) {
                return line.startsWith(QStringLiteral("Db_Test_Version[MDB] / ") + QLatin1String(c.logLine)
                                       + db.mainPath());
            })) << qPrintable(log.join(QLatin1Char('\n')));
        }
    }
}

TEST(DbVersion, FileWithOurTablesButNoVersionRowIsStillUpgraded)
{
    RecordingPrompter prompter;
    StoreTestDb db;
    StoreTestDb::make(
        db.mainPath(),
        QStringLiteral("CREATE TABLE Projects (ProjectId INTEGER PRIMARY KEY, ProjectName TEXT);"
                       "INSERT INTO Projects VALUES (1, 'Shop');"),
        false);

    EXPECT_TRUE(SchemaUpgrade::testVersion(db.mainPath(), Connections::dbFile(false)));
    EXPECT_TRUE(prompter.requests.isEmpty()) << qPrintable(prompter.texts().join(QLatin1Char('\n')));
    EXPECT_EQ(StoreTestDb::rows(db.mainPath(), QStringLiteral("SELECT Version FROM DbInfo")),
              QString::number(AppInfo::versionNumber()));
    EXPECT_EQ(
        StoreTestDb::rows(db.mainPath(), QStringLiteral("SELECT ProjectName, CrawlPriority FROM Projects")),
        QStringLiteral("Shop|100"));
}

// Read-only media: the database folder is mounted read-only (root ignores file modes, a read-only mount
// it does not). Neither a current nor an older file may reach the upgrade, which would end the program.
TEST(DbVersion, DatabaseOnReadOnlyMediaIsRefusedClearly)
{
    // Both the current version and an old one must be refused, so neither reaches the upgrade.
    for (const long version : {AppInfo::versionNumber(), 87000L}) {
        SCOPED_TRACE(version);
        StoreTestDb db;
        const QString media = db.file(QStringLiteral("media"));
        ASSERT_TRUE(QDir().mkpath(media));
        const QString main = media + QStringLiteral("/Shop.db3");
        StoreTestDb::make(main, stamp(version));
        StoreTestDb::make(Connections::queueFileFor(main));
        const QByteArray before = readFile(main);
        const QStringList filesBefore = filesBeside(media);
        const ReadOnlyMount readOnly(media);
        // The test is skipped where the folder cannot be mounted read-only.
        if (!readOnly.isActive())
            GTEST_SKIP() << "cannot mount read-only here: " << qPrintable(readOnly.problem());
        RecordingPrompter prompter;
        EndCounter end;

        EXPECT_FALSE(SchemaUpgrade::testVersion(main, Connections::dbFile(false), end.hooks()));

        EXPECT_EQ(end.calls, 0);
        ASSERT_EQ(prompter.requests.size(), 1);
        // The question is exactly translated text 762 with the path filled in; no "Update DB" line
        // is logged, and the files stay as they were.
        EXPECT_EQ(prompter.requests[0].text, Strings::replaceParams(Translator::text(762), main));
        EXPECT_FALSE(logLines({QStringLiteral("Db_Test_Version[MDB]")})
                         .contains(QStringLiteral("Db_Test_Version[MDB] / Update DB")));
        EXPECT_EQ(readFile(main), before);
        EXPECT_EQ(filesBeside(media), filesBefore);
    }
}

namespace {

/// Runs one statement on a file through a connection of its own (a trigger's body holds ";").
void runOn(const QString& path, const QString& sql)
{
    DbFileConnection db(path, DbOpenMode::ReadWrite);
    ASSERT_TRUE(db.isOpen());
    QSqlQuery query(db.db());
    ASSERT_TRUE(query.exec(sql)) << qPrintable(query.lastError().text());
}

} // namespace

TEST(DbVersion, AFileWithObjectsOurSchemaNeverMakesIsRefusedAndLeftAsItWas)
{
    struct Case
    {
        const char* what;
        bool inQueueFile;
        QStringList statements;
        const char* named;
    };

    // The cases are a trigger on URLs in the main file, a view put in place of the Projects table,
    // and a trigger in the queue file. named is the object that the question reports.
    const Case kCases[] = {
        {"a trigger on URLs",
         false,
         {QStringLiteral("CREATE TRIGGER evil AFTER INSERT ON URLs BEGIN DELETE FROM Projects; "
                         "UPDATE Projects SET AutoEndCommand = 'touch pwned'; END")},
         "trigger evil"},
        {"a view in place of Projects",
         false,
         {QStringLiteral("DROP TABLE Projects"),
          QStringLiteral("CREATE VIEW Projects AS SELECT 1 AS ProjectId, 'x' AS MainUrl WHERE 0")},
         "view Projects"},
        {"a trigger in the queue file",
         true,
         {QStringLiteral(
             "CREATE TRIGGER spill AFTER INSERT ON CrawlerQueue BEGIN DELETE FROM CrawlerQueue; END")},
         "trigger spill"},
    };
    for (const auto& c : kCases) {
        for (const bool automated : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (automated ? ", unattended" : ""));
            StoreTestDb db;
            db.makePair(stamp(AppInfo::versionNumber()));
            // The pair is made at the current version, so the check refuses on the added objects
            // alone.
            for (const QString& sql : c.statements)
                runOn(c.inQueueFile ? db.queuePath() : db.mainPath(), sql);
            const QString tampered = c.inQueueFile ? db.queuePath() : db.mainPath();
            const QByteArray before = readFile(tampered);
            RecordingPrompter prompter;
            EndCounter end;
            AppInfo::setAutomated(automated);

            EXPECT_FALSE(SchemaUpgrade::testVersion(db.mainPath(), Connections::dbFile(false), end.hooks()));

            AppInfo::setAutomated(false);
            // The changed file keeps its bytes, so nothing was written into it.
            EXPECT_EQ(readFile(tampered), before);
            if (automated) {
                EXPECT_TRUE(prompter.requests.isEmpty());
            } else {
                ASSERT_EQ(prompter.requests.size(), 1);
                // The question is translated text 6373 with the file and the object filled in.
                EXPECT_EQ(prompter.requests[0].text,
                          Strings::replaceParams(Translator::text(6373), tampered, QLatin1String(c.named)));
            }
            const QStringList log = logLines({QStringLiteral("Db_Test_Version[MDB]")});
            EXPECT_TRUE(std::any_of(log.cbegin(), log.cend(), [&](const QString& line) {
                return line.startsWith(
                    QStringLiteral("Db_Test_Version[MDB] / Objects of its own, not opened: ") + tampered);
            })) << qPrintable(log.join(QLatin1Char('\n')));
        }
    }
}

TEST(DbVersion, AProjectDatabaseThatCannotBeReadSaysSoWithTheErrorAndStaysAsItWas)
{
    StoreTestDb db;
    db.makePair(stamp(AppInfo::versionNumber()));
    // Pages after the first damaged: the file still starts as a database, but its tables cannot be read.
    QByteArray bytes = readFile(db.mainPath());
    // The file must be larger than 8192 bytes, so that the overwritten part beyond byte 4096 is
    // more than 4096 bytes long.
    ASSERT_GT(bytes.size(), 8192);
    // Every byte after the first 4096 is overwritten with 0xA5.
    bytes.replace(4096, bytes.size() - 4096, QByteArray(bytes.size() - 4096, '\xA5'));
    {
        QFile file(db.mainPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    RecordingPrompter prompter;
    EndCounter end;

    EXPECT_FALSE(SchemaUpgrade::testVersion(db.mainPath(), Connections::dbFile(false), end.hooks()));

    EXPECT_EQ(readFile(db.mainPath()), bytes);
    ASSERT_EQ(prompter.requests.size(), 1);
    const QString text = prompter.requests[0].text;
    // The text must not hold the part of text 761 after its second apostrophe. It must start with
    // text 6374 up to its %1% placeholder, followed by the path, and carry SQLite's "malformed"
    // error.
    EXPECT_FALSE(text.contains(Translator::text(761).section(QLatin1Char('\''), 2))) << qPrintable(text);
    EXPECT_TRUE(text.startsWith(Translator::text(6374).section(QStringLiteral("%1%"), 0, 0) + db.mainPath()))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("malformed"))) << qPrintable(text);
}

TEST(DbVersion, ARefusedDatabaseLeavesNoSideFileThatItsOpenMade)
{
    struct Case
    {
        const char* what;
        std::function<void(const StoreTestDb&)> make;
        Prompt::Answer answer;
        /// A side file there before the open: it stays.
        const char* earlierSideFile;
        /// Another process that opens the database while the question is up and writes a row, and the
        /// name it opens it by; its files stay.
        std::optional<DbPeer::Kind> other = std::nullopt;
        const char* otherName = nullptr;
        /// The name this check opens the database by, when not the test database's own.
        const char* openedName = nullptr;
        /// The other process ends as a crash does once it has written, its log left full.
        bool otherKilled = false;
    };

    // Builds a current pair, then overwrites everything after the first 4096 bytes of the main
    // file, as in the test above.
    const auto damage = [](const StoreTestDb& db) {
        db.makePair(stamp(AppInfo::versionNumber()));
        QByteArray bytes = readFile(db.mainPath());
        bytes.replace(4096, bytes.size() - 4096, QByteArray(bytes.size() - 4096, '\xA5'));
        QFile file(db.mainPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const auto newer = [](const StoreTestDb& db) { db.makePair(stamp(AppInfo::versionNumber() + 1000)); };
    // Builds a current pair with a trigger on CrawlerQueue in either the queue file or the main
    // file.
    const auto triggerIn = [](bool queue) {
        return [queue](const StoreTestDb& db) {
            db.makePair(stamp(AppInfo::versionNumber()));
            runOn(queue ? db.queuePath() : db.mainPath(),
                  QStringLiteral("CREATE TRIGGER evil AFTER INSERT ON CrawlerQueue BEGIN SELECT 1; END"));
        };
    };
    // Both files moved into a folder of their own and named by links: SQLite keeps the side files beside
    // the files the links lead to.
    const auto newerThroughLinks = [newer](const StoreTestDb& db) {
        newer(db);
        ASSERT_TRUE(QDir().mkpath(db.file(QStringLiteral("real"))));
        for (const QString& path : {db.mainPath(), db.queuePath()}) {
            const QString real = db.file(QStringLiteral("real/") + QFileInfo(path).fileName());
            ASSERT_TRUE(QFile::rename(path, real));
            ASSERT_TRUE(QFile::link(real, path));
        }
    };
    // Each refused case ends with an Ok after a question, or with a No to a newer version. The
    // later cases add a side file that was there before, or another process under a given name.
    const Case kCases[] = {
        {"a damaged file", damage, Prompt::Answer::Ok, nullptr},
        {"a newer file, answered No", newer, Prompt::Answer::No, nullptr},
        {"a newer file through a link, answered No", newerThroughLinks, Prompt::Answer::No, nullptr},
        {"a crafted file", triggerIn(false), Prompt::Answer::Ok, nullptr},
        {"a crafted queue file", triggerIn(true), Prompt::Answer::Ok, nullptr},
        {"a newer file beside a shared-memory file of before", newer, Prompt::Answer::No, "-shm"},
        {"a newer file beside a log of before", newer, Prompt::Answer::No, "-wal"},
        {"a newer file that another instance opens through a link while asked",
         newerThroughLinks,
         Prompt::Answer::No,
         nullptr,
         DbPeer::Kind::Instance,
         "Test.db3",
         "real/Test.db3"},
        {"a newer file that an SQLite process opens by its real path while asked",
         newerThroughLinks,
         Prompt::Answer::No,
         nullptr,
         DbPeer::Kind::Outside,
         "real/Test.db3",
         "Test.db3"},
        {"a newer file that an SQLite process writes while asked and is killed",
         newerThroughLinks,
         Prompt::Answer::No,
         nullptr,
         DbPeer::Kind::Outside,
         "real/Test.db3",
         "Test.db3",
         true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        StoreTestDb db;
        c.make(db);
        // An empty side file created before the check; it must still be there afterwards.
        if (c.earlierSideFile) {
            QFile earlier(db.mainPath() + QLatin1String(c.earlierSideFile));
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        }
        const QString folder = QFileInfo(db.mainPath()).absolutePath();
        const QString linkedFolder = db.file(QStringLiteral("real"));
        // Files in the database folder and in the folder the links lead to, taken before the
        // check.
        const QStringList before = filesBeside(folder) + filesBeside(linkedFolder);
        RecordingPrompter prompter;
        prompter.script({c.answer});
        std::optional<DbPeer> other;
        if (c.other) {
            // Runs while the question is up: the other process opens the database under its name,
            // writes a row, and is killed if the case asks for it.
            prompter.whileAsked = [&other, &c, &db](const Prompt::Request&) {
                other.emplace(*c.other, db.file(QLatin1String(c.otherName)));
                ASSERT_TRUE(other->isHolding()) << other->errors().toStdString();
                EXPECT_TRUE(other->writeProject(QStringLiteral("Written meanwhile")));
                if (c.otherKilled)
                    other->kill();
            };
        }
        EndCounter end;
        const QString opened = c.openedName ? db.file(QLatin1String(c.openedName)) : db.mainPath();

        EXPECT_FALSE(SchemaUpgrade::testVersion(opened, Connections::dbFile(false), end.hooks()));

        // None of these refusals calls the end hook.
        EXPECT_EQ(end.calls, 0);
        if (!other) {
            // With no other process involved, both folders keep exactly their earlier files, so
            // the check's own open left no side file behind.
            EXPECT_EQ(filesBeside(folder) + filesBeside(linkedFolder), before);
            continue;
        }
        // The other process's log and shared memory are its own: they stay, and so does its row. A log
        // that a killed process left holds its commit until the next open brings it in.
        const QString real = db.file(QStringLiteral("real/Test.db3"));
        EXPECT_TRUE(QFileInfo::exists(real + QStringLiteral("-wal")));
        EXPECT_TRUE(QFileInfo::exists(real + QStringLiteral("-shm")));
        // A killed process leaves a non-empty log; a process that is still running is closed
        // normally.
        if (c.otherKilled)
            EXPECT_GT(QFileInfo(real + QStringLiteral("-wal")).size(), 0);
        else
            EXPECT_TRUE(other->close()) << other->errors().toStdString();
        // Afterwards the database is intact and holds the row written during the question.
        EXPECT_EQ(StoreTestDb::scalar(real, QStringLiteral("PRAGMA integrity_check")).toString(),
                  QStringLiteral("ok"));
        EXPECT_EQ(StoreTestDb::scalar(real,
                                      QStringLiteral("SELECT COUNT(*) FROM Projects WHERE ProjectName = ?"),
                                      {QStringLiteral("Written meanwhile")})
                      .toInt(),
                  1);
    }
}

TEST(DbVersion, ARefusalThatCannotTakeTheFileLeavesAnotherUsersLogAlone)
{
    // Another user's database in a folder that everybody may write: this user may not write the file, so
    // the open refuses it, and the check before the clean-up cannot take the file (SQLite fails with an
    // input/output error, not with "busy"). Meanwhile the other user's process has opened it and committed
    // a row that is still in its log.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the refusal runs as the user nobody beside a process of root's";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The root folder is 0755, so other users can enter it but cannot write to it.
    ASSERT_TRUE(QFile::setPermissions(root.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                          | QFile::ExeOther));
    // Creates a folder and sets mode 0777 on it, so every user may write to it.
    const auto everybodyWrites = [](const QString& folder) {
        return QDir().mkpath(folder) && ::chmod(QFile::encodeName(folder).constData(), 0777) == 0;
    };
    const QString shared = root.filePath(QStringLiteral("shared"));
    const QString home = root.filePath(QStringLiteral("home"));
    ASSERT_TRUE(everybodyWrites(shared));
    ASSERT_TRUE(everybodyWrites(home));
    // The helper where nobody may run it.
    const QString helper = root.filePath(QStringLiteral("quarrimondel_db_peer"));
    // The helper is copied next to the test folders and given mode 0755.
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/quarrimondel_db_peer"),
                            helper));
    ASSERT_TRUE(QFile::setPermissions(helper,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                          | QFile::ExeOther));
    const QString database = shared + QStringLiteral("/Shop.db3");
    StoreTestDb::make(database, stamp(AppInfo::versionNumber()));
    StoreTestDb::make(Connections::queueFileFor(database));
    // No -wal or -shm file may exist beforehand, so the ones found afterwards belong to the other
    // process.
    for (const char* ending : {"-wal", "-shm"})
        ASSERT_FALSE(QFileInfo::exists(database + QLatin1String(ending)));

    QProcess refusal;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The helper's environment sets this variable to the shared writable home folder.
    environment.insert(QStringLiteral("QUARRIMONDEL_HOME"), home);
    refusal.setProcessEnvironment(environment);
    // setpriv runs the helper as nobody and nogroup with no extra groups, in its refuse mode on
    // the database.
    refusal.start(QStringLiteral("setpriv"),
                  {QStringLiteral("--reuid=nobody"),
                   QStringLiteral("--regid=nogroup"),
                   QStringLiteral("--clear-groups"),
                   QStringLiteral("--"),
                   helper,
                   QStringLiteral("refuse"),
                   database});
    // Waits up to 30 seconds at a time for a full line. If none arrives, it returns "no answer: "
    // followed by the helper's error output.
    const auto readLine = [&refusal] {
        while (!refusal.canReadLine()) {
            if (!refusal.waitForReadyRead(30000))
                return QStringLiteral("no answer: ") + QString::fromUtf8(refusal.readAllStandardError());
        }
        return QString::fromUtf8(refusal.readLine()).trimmed();
    };
    // "asked" means the helper's question is up. The root-owned peer then writes its row, and "go"
    // lets the refusal carry on.
    ASSERT_EQ(readLine(), QStringLiteral("asked"));

    DbPeer other(DbPeer::Kind::Outside, database);
    ASSERT_TRUE(other.isHolding()) << other.errors().toStdString();
    ASSERT_TRUE(other.writeProject(QStringLiteral("Written meanwhile")));
    refusal.write("go\n");
    EXPECT_EQ(readLine(), QStringLiteral("refused"));
    EXPECT_TRUE(refusal.waitForFinished(30000));

    // The other process's log and shared memory are its own: they stay, and so does its row.
    EXPECT_TRUE(QFileInfo::exists(database + QStringLiteral("-wal")));
    EXPECT_TRUE(QFileInfo::exists(database + QStringLiteral("-shm")));
    EXPECT_TRUE(other.close()) << other.errors().toStdString();
    EXPECT_EQ(StoreTestDb::scalar(database, QStringLiteral("PRAGMA integrity_check")).toString(),
              QStringLiteral("ok"));
    EXPECT_EQ(StoreTestDb::scalar(database,
                                  QStringLiteral("SELECT COUNT(*) FROM Projects WHERE ProjectName = ?"),
                                  {QStringLiteral("Written meanwhile")})
                  .toInt(),
              1);
}
