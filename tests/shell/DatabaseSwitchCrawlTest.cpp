#include <gtest/gtest.h>

#include "crawler/CrawlDriver.h"
#include "crawler/CrawlTestWorld.h"
#include "shell/DatabaseCommands.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/StoreTestDb.h"
#include "support/TestHttpServer.h"

/// A worker that crawled a project of one database must not carry that project's rules into another
/// database whose project has the same number.
TEST(DatabaseSwitchCrawl, WorkersTakeTheProjectRulesOfTheNewDatabase)
{
    CrawlTestWorld world;
    TestHttpServer server;
    server.addPage("/a/", "<html><body>a</body></html>");
    server.addPage("/b/", "<html><body><a href=\"next.html\">next</a></body></html>");
    server.addPage("/b/next.html", "<html><body>next</body></html>");
    const qint32 first = world.addProject(CrawlProject::at(server.url(QStringLiteral("/a/"))));
    CrawlTestWorld::startPool(1);
    CrawlDriver::startProject(first, true);
    CrawlDriver::run();
    ASSERT_TRUE(CrawlTestWorld::waitForCrawlEnd(first));
    CrawlDriver::pause();

    // Another database whose first project, of the same number, lives at /b/.
    const QString other = world.path() + QStringLiteral("/Other.db3");
    StoreTestDb::make(other);
    StoreTestDb::make(Connections::queueFileFor(other));
    DatabaseCommands::closeCurrent();
    ASSERT_TRUE(DatabaseCommands::openDatabase(other));
    const qint32 second = world.addProject(CrawlProject::at(server.url(QStringLiteral("/b/"))));
    ASSERT_EQ(second, first);
    ASSERT_TRUE(
        CrawlerQueue::add(second, server.url(QStringLiteral("/b/")), QStringLiteral("[Main URL]"), true));
    CrawlDriver::run();
    ASSERT_TRUE(CrawlTestWorld::waitForCrawlEnd(second));

    // Under the first database's main URL the link would have been outside the site.
    EXPECT_TRUE(
        CrawlTestWorld::mainColumn(QStringLiteral("SELECT FullURL FROM URLs WHERE ProjectId = ?"), {second})
            .contains(server.url(QStringLiteral("/b/next.html"))));
}
