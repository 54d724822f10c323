/*
 * Tests that StartupRepair::run puts a crawl database pair back in order at startup. It releases
 * queue entries a worker held, drops projects with nothing waiting, rewrites the queue views from
 * the template database, fills in missing URL hashes and logs each step in a fixed order. Each
 * test builds a fresh pair with StoreTestDb, runs the repair and then reads the files back
 * directly. The last test places a DbPeer on the same files, by the real path or through a
 * symbolic link, and checks that the queue is repaired only when no live instance has the database
 * current.
 */
#include "store/StartupRepair.h"

#include <optional>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "StoreTestDb.h"
#include "foundation/Crc32.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "store/Connections.h"
#include "support/DbPeer.h"

namespace {

// Returns an empty string when the log file cannot be opened, so every search in it then fails.
QString readLog()
{
    QFile file(Log::filePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Gives the stored CREATE text of the named view, or an empty string when the file has no such
// view.
QString viewSql(const QString& path, const QString& name)
{
    return StoreTestDb::scalar(
               path, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'view' AND name = ?"), {name})
        .toString();
}

} // namespace

TEST(CrawlDbRegen, ReleasesStuckEntriesDropsFinishedProjectsAndRefreshesViews)
{
    StoreTestDb db;
    db.makePair(QStringLiteral("INSERT INTO URLs (UrlId, URL, FullURL, UrlHash) VALUES"
                               " (1, 'http://a/short', NULL, NULL),"
                               " (2, 'http://b/', 'http://B/Full', NULL),"
                               " (3, 'http://c/', 'http://c/', 42);"),
                // Project 3 has nothing waiting, 5 has one waiting entry, 7 one that a worker batch held.
                QStringLiteral("INSERT INTO CrawlerQueue (CrawlerQueueId, ProjectId, State) VALUES"
                               " (1, 3, 2), (2, 3, 2), (3, 3, 3), (4, 5, 0), (5, 5, 2), (6, 7, 1), (7, 7, 2);"
                               "CREATE VIEW CW_Open AS SELECT URL FROM CrawlerQueue;"));

    StartupRepair::run();

    // Project 3 (rows 1 to 3, states 2, 2 and 3) is gone. Row 6 goes from state 1 to 0. Rows 4, 5
    // and 7 stay as they were.
    EXPECT_EQ(StoreTestDb::rows(db.queuePath(),
                                QStringLiteral("SELECT CrawlerQueueId, ProjectId, State FROM CrawlerQueue "
                                               "ORDER BY CrawlerQueueId")),
              QStringLiteral("4|5|0,5|5|2,6|7|0,7|7|2"));

    // The changed view and the missing ones hold the template's text now, and they work.
    for (const QString& name : kQueueViews) {
        SCOPED_TRACE(name.toStdString());
        // The template's own file is the reference, so a view that was edited, like CW_Open, or
        // dropped must now match it exactly.
        EXPECT_EQ(viewSql(db.queuePath(), name), viewSql(Connections::dbFile(false), name));
        EXPECT_FALSE(viewSql(db.queuePath(), name).isEmpty());
    }
    // Only the state-0 rows are returned: row 4 from the start and row 6 after its release.
    EXPECT_EQ(StoreTestDb::rows(db.queuePath(), QStringLiteral("SELECT CrawlerQueueId FROM CQ_Next")),
              QStringLiteral("4,6"));

    // Missing hashes are filled in with the URL store's key: lower case for a project that is not
    // case-sensitive, so the URL store finds these rows again.
    const Crc32 crc;
    EXPECT_EQ(
        StoreTestDb::rows(db.mainPath(), QStringLiteral("SELECT FullURL, UrlHash FROM URLs ORDER BY UrlId")),
        QStringLiteral("http://a/short|%1,http://B/Full|%2,http://c/|42")
            .arg(crc.ofString(QStringLiteral("http://a/short")))
            .arg(crc.ofString(QStringLiteral("http://b/full"))));

    const QString log = readLog();
    qsizetype at = 0;
    for (const char* message : {"Start.",
                                "Open database",
                                "Reinsert stuck queue items",
                                "Remove finished projects in crawler queue",
                                "Updating SQL Queries",
                                "Rehashing URLs",
                                "Done."}) {
        // Each search starts at the previous match, so the messages must appear in the log in this
        // order.
        at = log.indexOf(QStringLiteral("CrawlDb_Regen / ") + QString::fromUtf8(message), at);
        EXPECT_GE(at, 0) << message;
    }
}

TEST(CrawlDbRegen, EmptyQueueAndUnchangedViewsChangeNothing)
{
    StoreTestDb db;
    db.makePair();
    StartupRepair::run();
    const QVariant schemaVersion =
        Connections::scalar(Connections::queue(), QStringLiteral("PRAGMA schema_version"));

    // Running the view refresh a second time must not bump schema_version, so views that already
    // match are not dropped and recreated.
    StartupRepair::savedQueries();
    EXPECT_EQ(Connections::scalar(Connections::queue(), QStringLiteral("PRAGMA schema_version")),
              schemaVersion);
    EXPECT_EQ(StoreTestDb::scalar(db.queuePath(), QStringLiteral("SELECT COUNT(*) FROM CQ_Last")).toInt(), 0);
}

TEST(CrawlDbRegen, BesideARunningInstanceThatHasTheDatabaseCurrentTheQueueIsLeftAsItIs)
{
    // One arrangement of a second holder. The fields give its kind (none for nobody), whether it
    // and this run open the link or the real path, whether it is killed before the run, and
    // whether the queue is expected to be repaired.
    struct Case
    {
        const char* what;
        std::optional<DbPeer::Kind> other;
        bool otherThroughLink;
        bool thisThroughLink;
        bool killed;
        bool queueRepaired;
    };

    const Case kCases[] = {
        {"another instance by the real path, this one through a link",
         DbPeer::Kind::Instance,
         false,
         true,
         false,
         false},
        {"another instance through a link, this one by the real path",
         DbPeer::Kind::Instance,
         true,
         false,
         false,
         false},
        {"another instance with its connections closed, through a link",
         DbPeer::Kind::LockOnly,
         true,
         false,
         false,
         false},
        {"another instance that was killed", DbPeer::Kind::Instance, false, true, true, true},
        {"nobody else", std::nullopt, false, false, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        StoreTestDb db;
        // Project 3 has finished; project 5 has an entry in a worker's hands and one waiting.
        db.makePair(
            QStringLiteral(
                "INSERT INTO URLs (UrlId, URL, FullURL, UrlHash) VALUES (1, 'http://a/', NULL, NULL)"),
            QStringLiteral("INSERT INTO CrawlerQueue (CrawlerQueueId, ProjectId, State) VALUES"
                           " (1, 3, 2), (2, 3, 2), (3, 5, 1), (4, 5, 0);"
                           "DROP VIEW IF EXISTS CQ_Next;"));
        // The link directory names the same main file and, through queueFileFor, the same queue
        // file, so only the path differs.
        ASSERT_TRUE(QDir().mkpath(db.file(QStringLiteral("elsewhere"))));
        const QString link = db.file(QStringLiteral("elsewhere/Shop.db3"));
        ASSERT_TRUE(QFile::link(db.mainPath(), link));
        ASSERT_TRUE(QFile::link(db.queuePath(), Connections::queueFileFor(link)));
        std::optional<DbPeer> other;
        if (c.other) {
            other.emplace(*c.other, c.otherThroughLink ? link : db.mainPath());
            // A peer that failed to take hold would make the case test nothing, so the case stops
            // here.
            ASSERT_TRUE(other->isHolding()) << other->errors().toStdString();
            if (c.killed)
                other->kill();
        }
        if (c.thisThroughLink)
            Settings::current().DatabaseFileNow = link;

        StartupRepair::run();

        // Closes this process's connections before the files are read directly.
        Connections::close();
        EXPECT_EQ(
            StoreTestDb::rows(db.queuePath(),
                              QStringLiteral("SELECT CrawlerQueueId, ProjectId, State FROM CrawlerQueue "
                                             "ORDER BY CrawlerQueueId")),
            c.queueRepaired ? QStringLiteral("3|5|0,4|5|0") : QStringLiteral("1|3|2,2|3|2,3|5|1,4|5|0"));
        // The other steps are the same either way.
        EXPECT_FALSE(viewSql(db.queuePath(), QStringLiteral("CQ_Next")).isEmpty());
        EXPECT_EQ(StoreTestDb::scalar(db.mainPath(),
                                      QStringLiteral("SELECT COUNT(*) FROM URLs WHERE UrlHash IS NULL"))
                      .toInt(),
                  0);
        EXPECT_EQ(
            readLog().contains(QStringLiteral("CrawlDb_Regen / Queue left as it is: another running instance "
                                              "has it current")),
            !c.queueRepaired);
        // A killed peer is no longer running, so only a live one is closed, and that close must
        // succeed.
        if (other && !c.killed) {
            EXPECT_TRUE(other->close()) << other->errors().toStdString();
        }
    }
}
