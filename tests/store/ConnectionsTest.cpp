/*
 * Tests the store's Connections layer: how queue file names are made, the size limit, opening and
 * closing the main and queue connections together, statements with bound values, and the
 * per-connection cache of prepared statements behind StoreStatement. It also tests which paths
 * count as held by an open connection. Each test makes its own files through StoreTestDb, whose
 * paths Connections::dbFile(true) then reports. It calls Connections::open and reads results back
 * through Connections or from the files directly. Held paths are checked against readRefusal, and
 * program files against ProjectFiles, whose single call and ProgramFileSet must agree.
 */
#include "store/Connections.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include "StoreTestDb.h"
#include "foundation/Settings.h"
#include "foundation/SqlDatabase.h"
#include "store/ProjectFiles.h"
#include "support/DbPeer.h"

namespace {

// Creates or truncates the file and sets its length with resize, without writing any content.
void makeSparseFile(const QString& path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
}

} // namespace

TEST(CrawlDb, FileNames)
{
    struct Case
    {
        const char* main;
        const char* queue;
    };

    // The queue name drops the last four characters of the main name and appends -Queue.db3: .DB3
    // in capitals goes like .db3, and Shop.sqlite keeps Shop.sq.
    const Case kCases[] = {
        {"/data/Shop.db3", "/data/Shop-Queue.db3"},
        {"/data/Shop.DB3", "/data/Shop-Queue.db3"},
        {"/data/my.shop.db3", "/data/my.shop-Queue.db3"},
        // Four characters go whatever they are.
        {"/data/Shop.sqlite", "/data/Shop.sq-Queue.db3"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.main);
        EXPECT_EQ(Connections::queueFileFor(QString::fromUtf8(c.main)), QString::fromUtf8(c.queue));
    }

    // Here dbFile(true) and queueFile(true) give the test's own files; dbFile(false) names a
    // default file that exists.
    StoreTestDb db;
    EXPECT_EQ(Connections::dbFile(true), db.mainPath());
    EXPECT_EQ(Connections::queueFile(true), db.queuePath());
    EXPECT_TRUE(Connections::dbFile(false).endsWith(QStringLiteral("/Quarrimondel_Default.db3")));
    EXPECT_TRUE(QFileInfo::exists(Connections::dbFile(false)));
}

TEST(CrawlDb, StripTableMarker)
{
    struct Case
    {
        const char* in;
        const char* out;
    };

    // [TAB] is removed in any letter case and wherever it appears; text without it comes back
    // unchanged.
    const Case kCases[] = {
        {"UPDATE [TAB]CrawlerQueue SET State=0", "UPDATE CrawlerQueue SET State=0"},
        {"SELECT * FROM [tab]URLs, [Tab]Projects", "SELECT * FROM URLs, Projects"},
        {"SELECT 1", "SELECT 1"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Connections::stripTableMarker(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

TEST(CrawlDb, TooLargeAbove900MB)
{
    struct Case
    {
        qint64 main;
        qint64 queue; // -1: no file
        bool tooLarge;
    };

    // The limit of 900 is taken as 900 × 1048576 = 943718400 bytes: a main file of exactly that
    // size passes and one byte more fails. A queue alone past the limit also fails, and with no
    // queue file an oversized main file reports false.
    const Case kCases[] = {
        {943718400, 0, false},
        {943718401, 0, true},
        {0, 943718401, true},
        {943718401, -1, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.main);
        // A fresh StoreTestDb per case, so one case's files never reach the next.
        StoreTestDb db;
        makeSparseFile(db.mainPath(), c.main);
        if (c.queue >= 0)
            makeSparseFile(db.queuePath(), c.queue);
        EXPECT_EQ(Connections::isTooLarge(900), c.tooLarge);
    }
}

TEST(CrawlDb, OpenOnceCloseTogether)
{
    StoreTestDb db;
    db.makePair();

    Connections::open();
    ASSERT_TRUE(Connections::main().isOpen());
    ASSERT_TRUE(Connections::queue().isOpen());
    // A temporary table lives as long as its connection: a second open must keep it.
    ASSERT_TRUE(
        Connections::query(Connections::main(), QStringLiteral("CREATE TEMP TABLE marker (a INTEGER)"))
            .isActive());
    Connections::open();
    // The temp table is still there, so the second open kept the same connection.
    EXPECT_TRUE(Connections::query(Connections::main(), QStringLiteral("SELECT * FROM marker")).isActive());

    // While the file is current here, another instance counts this one; once closed, it does not.
    EXPECT_EQ(DbPeer::ask(db.mainPath()), QStringLiteral("held elsewhere"));

    // close ends both connections at once, and the peer then finds the file alone.
    Connections::close();
    EXPECT_FALSE(Connections::main().isOpen());
    EXPECT_FALSE(Connections::queue().isOpen());
    EXPECT_EQ(DbPeer::ask(db.mainPath()), QStringLiteral("alone"));
}

TEST(CrawlDb, OpenNeverCreatesMissingFiles)
{
    StoreTestDb db;
    StoreTestDb::make(db.mainPath());

    // Only the main file exists, so only the main connection opens and no queue file is made.
    Connections::open();
    EXPECT_TRUE(Connections::main().isOpen());
    EXPECT_FALSE(Connections::queue().isOpen());
    EXPECT_FALSE(QFileInfo::exists(db.queuePath()));
    // Statements on the missing connection fail quietly.
    EXPECT_EQ(Connections::executeQueue(QStringLiteral("DELETE FROM [TAB]CrawlerQueue")), -1);
}

TEST(CrawlDb, ExecuteBindsValuesAndReportsRows)
{
    StoreTestDb db;
    db.makePair();
    Connections::open();

    // Quotes, a semicolon and a comment marker travel as a bound value, so the text is stored and
    // read back verbatim and the table is left as it was.
    const QString hostile = QStringLiteral("http://x/?a=1' OR '1'='1; DROP TABLE UrlBan; --");
    EXPECT_EQ(Connections::execute(QStringLiteral("INSERT INTO [TAB]UrlBan (ProjectId, Url) VALUES (?, ?)"),
                                   {7, hostile}),
              1);
    EXPECT_EQ(Connections::scalar(
                  Connections::main(), QStringLiteral("SELECT Url FROM [TAB]UrlBan WHERE ProjectId = ?"), {7})
                  .toString(),
              hostile);
    // Short texts compare without regard to case.
    EXPECT_EQ(Connections::scalar(Connections::main(),
                                  QStringLiteral("SELECT COUNT(*) FROM UrlBan WHERE Url = ?"),
                                  {hostile.toUpper()})
                  .toInt(),
              1);
    // A statement that fails gives -1 instead of a row count.
    EXPECT_EQ(Connections::execute(QStringLiteral("UPDATE [TAB]UrlBan SET NoSuchColumn = 1")), -1);
    EXPECT_EQ(Connections::executeQueue(
                  QStringLiteral("INSERT INTO [TAB]CrawlerQueue (ProjectId, State) VALUES (?, 0)"), {1}),
              1);
    // Read from the queue file itself, which shows the insert went to the queue database.
    EXPECT_EQ(
        StoreTestDb::scalar(db.queuePath(), QStringLiteral("SELECT COUNT(*) FROM CrawlerQueue")).toInt(), 1);
}

/// Prepared statements are kept per connection: a database opened afterwards never sees the statements
/// (or the rows) of the one closed before.
TEST(CrawlDb, CachedStatementsEndWithTheirConnection)
{
    const QString count = QStringLiteral("SELECT COUNT(*) FROM [TAB]UrlBan WHERE ProjectId = ?");
    StoreTestDb first;
    first.makePair(QStringLiteral("INSERT INTO UrlBan (ProjectId, Url) VALUES (1, 'a'), (1, 'b');"));
    Connections::open();
    EXPECT_EQ(Connections::scalar(Connections::main(), count, {1}).toInt(), 2);
    Connections::close();

    StoreTestDb second;
    second.makePair(QStringLiteral("INSERT INTO UrlBan (ProjectId, Url) VALUES (1, 'c');"));
    Connections::open();
    // 1, not 2: the count comes from the second database's rows, though the statement text is the
    // same.
    EXPECT_EQ(Connections::scalar(Connections::main(), count, {1}).toInt(), 1);
    // The delete reports one row, and the next count already sees it gone.
    EXPECT_EQ(Connections::execute(QStringLiteral("DELETE FROM [TAB]UrlBan WHERE ProjectId = ?"), {1}), 1);
    EXPECT_EQ(Connections::scalar(Connections::main(), count, {1}).toInt(), 0);
}

/// A statement read while the same text runs again inside the loop keeps its own rows.
TEST(CrawlDb, SameStatementInsideAReadingLoopKeepsTheOuterRows)
{
    StoreTestDb db;
    db.makePair(QStringLiteral("INSERT INTO UrlBan (ProjectId, Url) VALUES (1, 'a'), (1, 'b'), (1, 'c'), "
                               "(2, 'x'), (2, 'y');"));
    Connections::open();
    const QString sql = QStringLiteral("SELECT Url FROM [TAB]UrlBan WHERE ProjectId = ? ORDER BY Url");
    QStringList outer;
    QStringList inner;
    // The outer statement stays open while the same text with another value runs inside it; each
    // inner pass reads x and y, so three outer rows give six inner ones.
    StoreStatement rows(Connections::main(), sql, {1});
    while (rows.next()) {
        outer << rows.value(0).toString();
        StoreStatement nested(Connections::main(), sql, {2});
        while (nested.next())
            inner << nested.value(0).toString();
    }
    EXPECT_EQ(outer, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(inner.size(), 6);
    EXPECT_EQ(inner.first(), QStringLiteral("x"));
}

/// A cached statement that goes back ends its read, fails as an uncached one would, and follows changes
/// of the tables it names.
TEST(CrawlDb, CachedStatementsBehaveAsFreshOnes)
{
    StoreTestDb db;
    db.makePair(QStringLiteral("CREATE TABLE Sample (a INTEGER); INSERT INTO Sample VALUES (1), (2), (3);"));
    Connections::open();
    const QString all = QStringLiteral("SELECT * FROM [TAB]Sample WHERE a > ?");
    {
        // Only the first row is read: the statement must not keep the table busy afterwards.
        StoreStatement rows(Connections::main(), all, {0});
        ASSERT_TRUE(rows.next());
    }
    // The table change succeeds only because the read above was ended; the same text then reads
    // the new column, so for a > 2 row 3 comes back with b = "new" and two columns.
    EXPECT_GE(Connections::execute(QStringLiteral("ALTER TABLE Sample ADD COLUMN b TEXT DEFAULT 'new'")), 0);
    {
        StoreStatement rows(Connections::main(), all, {2});
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.value(0).toInt(), 3);
        EXPECT_EQ(rows.value(1).toString(), QStringLiteral("new"));
        EXPECT_EQ(rows.columnCount(), 2);
    }

    const QString insert = QStringLiteral("INSERT INTO [TAB]Sample (a, b) VALUES (?, ?)");
    EXPECT_EQ(Connections::execute(insert, {4, QStringLiteral("x")}), 1);
    // Too few values fail as they always did; no value of the run before is taken instead.
    EXPECT_EQ(Connections::execute(insert, {5}), -1);
    EXPECT_EQ(
        Connections::scalar(Connections::main(), QStringLiteral("SELECT COUNT(*) FROM Sample WHERE a = 5"))
            .toInt(),
        0);

    // After the drop the cached insert fails; once the table is recreated with its columns in
    // another order, the insert works again and puts "z" into b by name.
    EXPECT_GE(Connections::execute(QStringLiteral("DROP TABLE Sample")), 0);
    EXPECT_EQ(Connections::execute(insert, {6, QStringLiteral("y")}), -1);
    EXPECT_GE(Connections::execute(QStringLiteral("CREATE TABLE Sample (b TEXT, a INTEGER)")), 0);
    EXPECT_EQ(Connections::execute(insert, {7, QStringLiteral("z")}), 1);
    EXPECT_EQ(
        Connections::scalar(Connections::main(), QStringLiteral("SELECT b FROM Sample WHERE a = ?"), {7})
            .toString(),
        QStringLiteral("z"));
}

/// Kept statements run through SQLite itself: the values bound and read back, the rows changed and the
/// errors must be those of Qt's own statements, which the rest of the program was written against.
TEST(CrawlDb, CachedStatementsGiveWhatQtsStatementsGive)
{
    StoreTestDb db;
    db.makePair(QStringLiteral("CREATE TABLE Sample (a INTEGER PRIMARY KEY, b TEXT NOT NULL);"));
    Connections::open();
    // Values of several kinds, among them null and empty strings, a null variant and bytes holding
    // a zero, each bound twice: returned as is and as SQLite's typeof.
    const QVariantList kValues = {
        42,
        qint64(1) << 40,
        2.5,
        true,
        QStringLiteral("Gr\u00fc\u00dfe \u20ac"),
        QStringLiteral(""),
        QString(),
        QVariant(),
        QByteArray("\x00\x01z", 3),
        QByteArray(),
    };
    for (const QVariant& value : kValues) {
        SCOPED_TRACE(value.toString().toStdString());
        // The same SELECT through a kept statement and through QSqlQuery: type name, value, meta
        // type and nullness must agree, and each gives exactly one row.
        StoreStatement kept(Connections::main(), QStringLiteral("SELECT ?, typeof(?)"), {value, value});
        QSqlQuery qt =
            Connections::query(Connections::main(), QStringLiteral("SELECT ?, typeof(?)"), {value, value});
        ASSERT_TRUE(kept.next());
        ASSERT_TRUE(qt.next());
        EXPECT_EQ(kept.value(1).toString(), qt.value(1).toString());
        EXPECT_EQ(kept.value(0).metaType(), qt.value(0).metaType());
        EXPECT_EQ(kept.value(0).isNull(), qt.value(0).isNull());
        EXPECT_EQ(kept.value(0), qt.value(0));
        EXPECT_FALSE(kept.next());
    }

    const QString insert = QStringLiteral("INSERT INTO Sample (a, b) VALUES (?, ?)");
    EXPECT_EQ(Connections::execute(insert, {1, QStringLiteral("x")}), 1);

    struct Failure
    {
        const char* name;
        QVariantList values;
    };

    // A duplicate primary key, a null for the NOT NULL column and a missing value: both ways must
    // report the same error text, native code and error type.
    const Failure kFailures[] = {
        {"a key taken", {1, QStringLiteral("y")}},
        {"a Null where none may be", {2, QString()}},
        {"too few values", {3}},
    };
    for (const Failure& failure : kFailures) {
        SCOPED_TRACE(failure.name);
        const StoreStatement kept(Connections::main(), insert, failure.values);
        const QSqlQuery qt = Connections::query(Connections::main(), insert, failure.values);
        EXPECT_FALSE(kept.isActive());
        EXPECT_FALSE(qt.isActive());
        EXPECT_EQ(kept.lastError().text(), qt.lastError().text());
        EXPECT_EQ(kept.lastError().nativeErrorCode(), qt.lastError().nativeErrorCode());
        EXPECT_EQ(kept.lastError().type(), qt.lastError().type());
    }
    // Only row 1 exists, so the update changes one row.
    const StoreStatement changed(Connections::main(),
                                 QStringLiteral("UPDATE Sample SET b = ? WHERE a >= ?"),
                                 {QStringLiteral("z"), 0});
    EXPECT_EQ(changed.numRowsAffected(), 1);
}

TEST(CrawlDb, HoldsTheOpenDatabasesFilesUnderAnyName)
{
    StoreTestDb db;
    db.makePair();
    // Other names for the same files: a hard link to the main database and a symbolic link to the
    // queue; other is an unrelated ten-byte file.
    const QString hardLink = db.file(QStringLiteral("copy-of-main"));
    const QString symLink = db.file(QStringLiteral("queue.xml"));
    const QString other = db.file(QStringLiteral("sitemap.xml"));
    ASSERT_EQ(::link(QFile::encodeName(db.mainPath()).constData(), QFile::encodeName(hardLink).constData()),
              0);
    ASSERT_TRUE(QFile::link(db.queuePath(), symLink));
    makeSparseFile(other, 10);

    // A database and its queue opened through links: SQLite keeps their side files beside the targets.
    const QString linkedMain = db.file(QStringLiteral("Linked.db3"));
    const QString realMain = db.file(QStringLiteral("real/Linked.db3"));
    const QString realQueue = Connections::queueFileFor(realMain);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(realMain).path()));
    StoreTestDb::make(realMain);
    StoreTestDb::make(realQueue);
    ASSERT_TRUE(QFile::link(realMain, linkedMain));
    // The queue's link sits where queueFileFor expects it beside the linked main name.
    ASSERT_TRUE(QFile::link(realQueue, Connections::queueFileFor(linkedMain)));
    // Another connection of the program, as the URL check's scratch database is.
    const QString scratch = db.file(QStringLiteral("Scratch.db3"));

    struct Case
    {
        const char* name;
        QString path;
        bool held;        // an existing file SQLite keeps
        bool programFile; // never a project's target
    };

    Connections::open();
    // The scratch database has its own connection, outside open and close, and its files count as
    // held while it lives.
    const DbFileConnection scratchConnection(scratch, DbOpenMode::Create);
    ASSERT_TRUE(scratchConnection.isOpen());
    ASSERT_TRUE(SqlDatabase::run(scratchConnection.db(), QStringLiteral("CREATE TABLE T (a)")).isActive());
    // The main database's -wal file must exist for the log case below.
    ASSERT_TRUE(QFileInfo::exists(db.mainPath() + QStringLiteral("-wal")));
    // held means an existing file kept by an open connection; programFile means it is never a
    // project's target. The lock file and the journals are not held, yet they remain program
    // files.
    const Case kCases[] = {
        {"database", db.mainPath(), true, true},
        {"queue", db.queuePath(), true, true},
        {"log", db.mainPath() + QStringLiteral("-wal"), true, true},
        {"queue's shared memory", db.queuePath() + QStringLiteral("-shm"), true, true},
        {"hard link", hardLink, true, true},
        {"link", symLink, true, true},
        {"unrelated file", other, false, false},
        {"lock file", Connections::lockFileFor(db.mainPath()), false, true},
        {"journal, none in WAL mode", db.mainPath() + QStringLiteral("-journal"), false, true},
        {"scratch database", scratch, true, true},
        {"scratch database's log", scratch + QStringLiteral("-wal"), true, true},
        {"scratch database's journal", scratch + QStringLiteral("-journal"), false, true},
    };
    // One set, made once, answers for every path as the single calls do.
    const ProjectFiles::ProgramFileSet programFiles;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Connections::holds(c.path), c.held);
        // readRefusal gives a text for held paths only.
        EXPECT_EQ(Connections::readRefusal(c.path).isEmpty(), !c.held);
        EXPECT_EQ(ProjectFiles::isProgramFile(c.path), c.programFile);
        EXPECT_EQ(programFiles.isProgramFile(c.path), c.programFile);
    }
    // After close the main database is released, while the scratch connection, still in scope,
    // keeps its file held.
    Connections::close();
    EXPECT_FALSE(Connections::holds(db.mainPath()));
    EXPECT_TRUE(Connections::holds(scratch));

    // Opening through the linked name, so SQLite puts the -wal and -shm files beside the link
    // targets.
    Settings::current().DatabaseFileNow = linkedMain;
    Connections::open();
    ASSERT_TRUE(Connections::main().isOpen());
    ASSERT_TRUE(QFileInfo::exists(realMain + QStringLiteral("-wal")));
    ASSERT_TRUE(QFileInfo::exists(realQueue + QStringLiteral("-wal")));
    // The link and its target are both held, and the previous database no longer is, though it
    // stays a program file.
    const Case kLinked[] = {
        {"linked database", linkedMain, true, true},
        {"its target", realMain, true, true},
        {"the target's log", realMain + QStringLiteral("-wal"), true, true},
        {"the target's shared memory", realMain + QStringLiteral("-shm"), true, true},
        {"the target's journal", realMain + QStringLiteral("-journal"), false, true},
        {"the queue's target", realQueue, true, true},
        {"the queue target's log", realQueue + QStringLiteral("-wal"), true, true},
        {"the queue target's shared memory", realQueue + QStringLiteral("-shm"), true, true},
        {"the previous database, in the data folder", db.mainPath(), false, true},
    };
    const ProjectFiles::ProgramFileSet linkedFiles;
    for (const auto& c : kLinked) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Connections::holds(c.path), c.held);
        EXPECT_EQ(Connections::readRefusal(c.path).isEmpty(), !c.held);
        EXPECT_EQ(ProjectFiles::isProgramFile(c.path), c.programFile);
        EXPECT_EQ(linkedFiles.isProgramFile(c.path), c.programFile);
    }
}
