#include "store/StartupRepair.h"

#include <QFile>

#include <gtest/gtest.h>

#include "StoreTestDb.h"
#include "foundation/Crc32.h"
#include "foundation/Log.h"
#include "store/Connections.h"

namespace {

QString readLog()
{
    QFile file(Log::filePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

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

    EXPECT_EQ(StoreTestDb::rows(db.queuePath(),
                                QStringLiteral("SELECT CrawlerQueueId, ProjectId, State FROM CrawlerQueue "
                                               "ORDER BY CrawlerQueueId")),
              QStringLiteral("4|5|0,5|5|2,6|7|0,7|7|2"));

    // The changed view and the missing ones hold the template's text now, and they work.
    for (const QString& name : kQueueViews) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(viewSql(db.queuePath(), name), viewSql(Connections::dbFile(false), name));
        EXPECT_FALSE(viewSql(db.queuePath(), name).isEmpty());
    }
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

    StartupRepair::savedQueries();
    EXPECT_EQ(Connections::scalar(Connections::queue(), QStringLiteral("PRAGMA schema_version")),
              schemaVersion);
    EXPECT_EQ(StoreTestDb::scalar(db.queuePath(), QStringLiteral("SELECT COUNT(*) FROM CQ_Last")).toInt(), 0);
}
