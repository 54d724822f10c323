#include <QSignalSpy>

#include <gtest/gtest.h>

#include "CrawlTestWorld.h"
#include "crawler/CrawlDriver.h"
#include "crawler/CrawlerPool.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "support/RecordingPrompter.h"
#include "support/TestHttpServer.h"

namespace {

/// Makes every commit of the connection fail while a statement of `trigger` has run in the transaction:
/// the trigger adds a row that breaks a deferred foreign key, which SQLite checks at COMMIT only. This is how
/// a full disk or a lost lock shows to the crawl: the statements work, the commit does not.
void failCommitsAfter(const QSqlDatabase& db, const QString& trigger)
{
    for (const char* sql : {"PRAGMA foreign_keys = ON",
                            "CREATE TABLE PoisonParent (Id INTEGER PRIMARY KEY)",
                            "CREATE TABLE Poison (ParentId INTEGER REFERENCES PoisonParent (Id) "
                            "DEFERRABLE INITIALLY DEFERRED)"})
        ASSERT_TRUE(Connections::query(db, QString::fromLatin1(sql)).isActive()) << sql;
    ASSERT_TRUE(Connections::query(db, trigger).isActive());
}

void commitAgain(const QSqlDatabase& db, const QString& trigger)
{
    ASSERT_TRUE(Connections::query(db, QStringLiteral("DROP TRIGGER ") + trigger).isActive());
}

/// Waits for worker ticks until `done` holds; false after `timeoutMs`.
template <typename Condition> bool waitForTicks(Condition done, int timeoutMs = 20000)
{
    QSignalSpy ticks(&CrawlerEvents::instance(), &CrawlerEvents::tickDone);
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        ticks.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

int requestsFor(const TestHttpServer& server, const QByteArray& path)
{
    int count = 0;
    for (const auto& request : server.requests())
        count += request.pathAndQuery() == path ? 1 : 0;
    return count;
}

/// A two-page site; the project is queued and crawling is on, with no worker yet.
struct TwoPageSite
{
    explicit TwoPageSite(CrawlTestWorld& world)
    {
        server.addPage("/", "<html><head><title>Home</title></head><a href=\"next.html\">next</a></html>");
        server.addPage("/next.html", "<html><head><title>Next</title></head></html>");
        projectId = world.addProject(CrawlProject::at(server.url(QStringLiteral("/"))));
        CrawlDriver::startProject(projectId, true);
        CrawlDriver::run();
    }

    QStringList queue() const
    {
        return CrawlTestWorld::queueColumn(
            QStringLiteral("SELECT FullURL || '|' || State FROM CrawlerQueue WHERE ProjectId = ? ORDER BY 1"),
            {projectId});
    }

    QStringList titles() const
    {
        return CrawlTestWorld::mainColumn(
            QStringLiteral("SELECT Title FROM URLs WHERE ProjectId = ? ORDER BY Title"), {projectId});
    }

    TestHttpServer server;
    qint32 projectId = 0;
};

QString failureMessageStart()
{
    return Translator::text(6141).section(QStringLiteral("%1%"), 0, 0);
}

} // namespace

TEST(CrawlStoreFailure, AFailedQueueCommitLeavesThePageToBeCrawledAgain)
{
    CrawlTestWorld world;
    RecordingPrompter prompter;
    TwoPageSite site(world);
    // The entry's step to "crawled" is the one the commit cannot keep.
    failCommitsAfter(Connections::queue(),
                     QStringLiteral("CREATE TRIGGER PoisonCrawled AFTER UPDATE OF State ON CrawlerQueue "
                                    "WHEN NEW.State = 2 BEGIN INSERT INTO Poison VALUES (1); END"));
    world.startPool(1);

    ASSERT_TRUE(waitForTicks([&] { return !prompter.requests.isEmpty() && !CrawlerPool::anyBusy(); }));

    EXPECT_FALSE(CrawlDriver::isRunning());
    ASSERT_EQ(prompter.requests.size(), 1);
    EXPECT_TRUE(prompter.requests[0].text.startsWith(failureMessageStart()));
    EXPECT_TRUE(prompter.requests[0].text.contains(QStringLiteral("FOREIGN KEY")));
    EXPECT_TRUE(Files::readAll(Log::filePath()).contains(QStringLiteral("FOREIGN KEY")));
    // The URL row was committed first; the entry waits again and the links are not queued yet.
    EXPECT_EQ(site.titles(), QStringList{QStringLiteral("Home")});
    EXPECT_EQ(site.queue(), QStringList{site.server.url(QStringLiteral("/")) + QStringLiteral("|0")});

    commitAgain(Connections::queue(), QStringLiteral("PoisonCrawled"));
    CrawlDriver::run();
    ASSERT_TRUE(world.waitForCrawlEnd(site.projectId));

    EXPECT_EQ(requestsFor(site.server, "/"), 2);
    EXPECT_EQ(site.titles(), (QStringList{QStringLiteral("Home"), QStringLiteral("Next")}));
    EXPECT_EQ(site.queue(),
              (QStringList{site.server.url(QStringLiteral("/next.html")) + QStringLiteral("|2"),
                           site.server.url(QStringLiteral("/")) + QStringLiteral("|2")}));
    EXPECT_EQ(prompter.requests.size(), 1);
}

TEST(CrawlStoreFailure, AFailedMainCommitStoresNothingOfThePage)
{
    CrawlTestWorld world;
    RecordingPrompter prompter;
    TwoPageSite site(world);
    failCommitsAfter(Connections::main(),
                     QStringLiteral("CREATE TRIGGER PoisonUrl AFTER INSERT ON URLs "
                                    "BEGIN INSERT INTO Poison VALUES (1); END"));
    world.startPool(2);

    ASSERT_TRUE(waitForTicks([&] { return !prompter.requests.isEmpty() && !CrawlerPool::anyBusy(); }));
    // A few more ticks: crawling stays off, nothing more is fetched, no second message.
    ASSERT_TRUE(waitForTicks([n = 0]() mutable { return ++n > 4; }));

    EXPECT_FALSE(CrawlDriver::isRunning());
    EXPECT_EQ(prompter.requests.size(), 1);
    EXPECT_EQ(site.server.requests().size(), 1);
    EXPECT_TRUE(site.titles().isEmpty());
    EXPECT_EQ(site.queue(), QStringList{site.server.url(QStringLiteral("/")) + QStringLiteral("|0")});
}

TEST(CrawlStoreFailure, AFailedRefillStopsTheCrawlAndReopeningMendsTheQueue)
{
    CrawlTestWorld world;
    RecordingPrompter prompter;
    TwoPageSite site(world);
    // As in a queue file that never got its saved queries.
    for (const QString& view : kQueueViews)
        ASSERT_TRUE(Connections::query(Connections::queue(), QStringLiteral("DROP VIEW ") + view).isActive());
    world.startPool(1);

    ASSERT_TRUE(waitForTicks([&] { return !prompter.requests.isEmpty(); }));
    EXPECT_FALSE(CrawlDriver::isRunning());
    EXPECT_TRUE(site.server.requests().isEmpty());
    EXPECT_EQ(site.queue(), QStringList{site.server.url(QStringLiteral("/")) + QStringLiteral("|0")});

    // Opening the database again gives the queue its saved queries back.
    Connections::close();
    Connections::open();
    CrawlDriver::run();
    ASSERT_TRUE(world.waitForCrawlEnd(site.projectId));
    EXPECT_EQ(site.titles(), (QStringList{QStringLiteral("Home"), QStringLiteral("Next")}));
    EXPECT_EQ(prompter.requests.size(), 1);
}
