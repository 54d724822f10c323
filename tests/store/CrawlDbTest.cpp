/*
 * Tests the crawl database helpers, which handle two files: the main database and its queue file.
 * The tests cover how the queue file name is derived from the main path, how the "[TAB]" marker is
 * removed from SQL text, and the size limit that applies to each file. They also check that
 * opening both connections happens once and closing shuts both, with a lock file held on the main
 * path in between, and that parameters are bound and affected rows reported. Each test builds a
 * StoreTestDb, whose paths CrawlDb_DbFile(true) and CrawlDb_QueueFile(true) are expected to
 * return.
 */
#include "store/CrawlDb.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <gtest/gtest.h>

#include "StoreTestDb.h"

namespace {

// Sets the file's length with resize and writes no content, so a large test size costs little disk
// space. A failing ASSERT here only returns from this helper, and the calling test goes on.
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

    // The last four characters of the path are cut whatever they are, and "-Queue.db3" is
    // appended. For example, "/data/Shop.sqlite" loses "lite" and becomes
    // "/data/Shop.sq-Queue.db3", and ".DB3" in capitals yields a lower-case name.
    const Case kCases[] = {
        {"/data/Shop.db3", "/data/Shop-Queue.db3"},
        {"/data/Shop.DB3", "/data/Shop-Queue.db3"},
        {"/data/my.shop.db3", "/data/my.shop-Queue.db3"},
        // Four characters go whatever they are.
        {"/data/Shop.sqlite", "/data/Shop.sq-Queue.db3"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.main);
        EXPECT_EQ(CrawlDb_QueueFileFor(QString::fromUtf8(c.main)), QString::fromUtf8(c.queue));
    }

    StoreTestDb db;
    // With true, the paths of the test database come back. With false, the default database comes
    // back under its fixed name, and that file must already exist.
    EXPECT_EQ(CrawlDb_DbFile(true), db.mainPath());
    EXPECT_EQ(CrawlDb_QueueFile(true), db.queuePath());
    EXPECT_TRUE(CrawlDb_DbFile(false).endsWith(QStringLiteral("/Quarrimondel_Default.db3")));
    EXPECT_TRUE(QFileInfo::exists(CrawlDb_DbFile(false)));
}

TEST(CrawlDb, StripTableMarker)
{
    struct Case
    {
        const char* in;
        const char* out;
    };

    // The marker is matched without regard to case and may occur several times in one statement;
    // text without a marker comes back unchanged.
    const Case kCases[] = {
        {"UPDATE [TAB]CrawlerQueue SET State=0", "UPDATE CrawlerQueue SET State=0"},
        {"SELECT * FROM [tab]URLs, [Tab]Projects", "SELECT * FROM URLs, Projects"},
        {"SELECT 1", "SELECT 1"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(CrawlDb_StripTableMarker(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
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

    // 943718400 is 900 × 1024 × 1024, so exactly 900 MB passes and one byte more is too large. An
    // oversized queue file alone is enough. With no queue file at all, the check reports false
    // even for an oversized main file.
    const Case kCases[] = {
        {943718400, 0, false},
        {943718401, 0, true},
        {0, 943718401, true},
        {943718401, -1, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.main);
        // A fresh database per case, so files from the previous case do not affect the next one.
        StoreTestDb db;
        makeSparseFile(db.mainPath(), c.main);
        if (c.queue >= 0)
            makeSparseFile(db.queuePath(), c.queue);
        EXPECT_EQ(CrawlDb_IsTooLarge(900), c.tooLarge);
    }
}

TEST(CrawlDb, OpenOnceCloseTogether)
{
    StoreTestDb db;
    db.makePair();

    CrawlDb_Open();
    ASSERT_TRUE(g_objDbMain().isOpen());
    ASSERT_TRUE(g_objDbQueue().isOpen());
    // A temporary table lives as long as its connection: a second open must keep it.
    ASSERT_TRUE(
        CrawlDb_Query(g_objDbMain(), QStringLiteral("CREATE TEMP TABLE marker (a INTEGER)")).isActive());
    // The temporary table created above still answers after this call, which shows the second open
    // kept the existing connection.
    CrawlDb_Open();
    EXPECT_TRUE(CrawlDb_Query(g_objDbMain(), QStringLiteral("SELECT * FROM marker")).isActive());

    // While the file is current here, no one else can take it for an upgrade.
    {
        // A zero timeout makes tryLock return at once; its failure shows that the open connection
        // holds the lock file.
        QLockFile other(CrawlDb_LockFileFor(db.mainPath()));
        EXPECT_FALSE(other.tryLock(0));
    }

    CrawlDb_Close();
    EXPECT_FALSE(g_objDbMain().isOpen());
    EXPECT_FALSE(g_objDbQueue().isOpen());
    QLockFile other(CrawlDb_LockFileFor(db.mainPath()));
    // After the close, the lock is free again for another holder.
    EXPECT_TRUE(other.tryLock(0));
}

TEST(CrawlDb, OpenNeverCreatesMissingFiles)
{
    StoreTestDb db;
    // Only the main file is created, so the queue connection has nothing to open.
    StoreTestDb::make(db.mainPath());

    CrawlDb_Open();
    EXPECT_TRUE(g_objDbMain().isOpen());
    EXPECT_FALSE(g_objDbQueue().isOpen());
    EXPECT_FALSE(QFileInfo::exists(db.queuePath()));
    // Statements on the missing connection fail quietly.
    EXPECT_EQ(CrawlDb_ExecuteQueue(QStringLiteral("DELETE FROM [TAB]CrawlerQueue")), -1);
}

TEST(CrawlDb, ExecuteBindsValuesAndReportsRows)
{
    StoreTestDb db;
    db.makePair();
    CrawlDb_Open();

    // The quotes, semicolon and comment marks must be stored as plain text through the bound
    // parameter.
    const QString hostile = QStringLiteral("http://x/?a=1' OR '1'='1; DROP TABLE UrlBan; --");
    EXPECT_EQ(CrawlDb_Execute(QStringLiteral("INSERT INTO [TAB]UrlBan (ProjectId, Url) VALUES (?, ?)"),
                              {7, hostile}),
              1);
    EXPECT_EQ(
        CrawlDb_Scalar(g_objDbMain(), QStringLiteral("SELECT Url FROM [TAB]UrlBan WHERE ProjectId = ?"), {7})
            .toString(),
        hostile);
    // Short texts compare without regard to case.
    EXPECT_EQ(CrawlDb_Scalar(g_objDbMain(),
                             QStringLiteral("SELECT COUNT(*) FROM UrlBan WHERE Url = ?"),
                             {hostile.toUpper()})
                  .toInt(),
              1);
    // An unknown column makes the call return -1 rather than throw.
    EXPECT_EQ(CrawlDb_Execute(QStringLiteral("UPDATE [TAB]UrlBan SET NoSuchColumn = 1")), -1);
    EXPECT_EQ(CrawlDb_ExecuteQueue(
                  QStringLiteral("INSERT INTO [TAB]CrawlerQueue (ProjectId, State) VALUES (?, 0)"), {1}),
              1);
    // A separate connection to the queue file sees the row, so ExecuteQueue wrote to that file.
    EXPECT_EQ(
        StoreTestDb::scalar(db.queuePath(), QStringLiteral("SELECT COUNT(*) FROM CrawlerQueue")).toInt(), 1);
}
