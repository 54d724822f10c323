/*
 * Runs a real crawl whose start page the test HTTP server serves slowly, so that one page stays in
 * work. While it is, re-filtering, starting or opening a database and a replacing import must each
 * be refused with text 730 alone, leaving the same database open. The check is made again after
 * pausing the crawl, when the worker is still busy. A second project is exported first, so the
 * replacing import has a real file to read.
 */
#include <functional>

#include <QFileInfo>

#include <gtest/gtest.h>

#include "crawler/CrawlDriver.h"
#include "crawler/CrawlTestWorld.h"
#include "foundation/Translator.h"
#include "shell/DatabaseCommands.h"
#include "store/BanUrlRefilter.h"
#include "store/Connections.h"
#include "store/CrawlControl.h"
#include "store/ProjectExchange.h"
#include "support/RecordingPrompter.h"
#include "support/TestHttpServer.h"

namespace {

struct Refusal
{
    const char* name;
    std::function<void()> attempt;
};

/// Each attempt shows text 730 and nothing else; the database stays the current one.
void expectRefused(const QList<Refusal>& refusals)
{
    // Read once, before any attempt, so every attempt is compared against the same file.
    const QString database = Connections::dbFile(true);
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        // Made before each attempt, so it holds only the texts shown during that attempt.
        RecordingPrompter prompter;
        r.attempt();
        EXPECT_EQ(prompter.texts(), QStringList{Translator::text(730)});
        EXPECT_EQ(Connections::dbFile(true), database);
        EXPECT_TRUE(Connections::main().isOpen());
    }
}

} // namespace

/// The crawler's own answers reach the store's commands: no fake stands in for the crawl.
TEST(CrawlRefusal, ARealCrawlRefusesRefilterDatabaseSwitchAndReplacingImport)
{
    CrawlTestWorld world;
    TestHttpServer server;
    const qint32 other = world.addProject(CrawlProject::at(QStringLiteral("http://other.example/")));
    const QString exchange = world.path() + QStringLiteral("/other.txt");
    ProjectExchange::exportProjects(other, exchange, false, ExportComplete);
    ASSERT_TRUE(QFileInfo::exists(exchange));
    // An id of 0 means no crawl was started, and then there is nothing in work to test against.
    const qint32 id = world.crawlSlowStartPage(
        server, 20000, "<html><head><title>Slow</title></head><body>slow</body></html>", 1);
    ASSERT_NE(id, 0);
    const QString name =
        world.mainValue(QStringLiteral("SELECT ProjectName FROM Projects WHERE ProjectId = ?"), {id})
            .toString();

    expectRefused({
        {"re-filter", [&] { BanUrlRefilter::refilter(id); }},
        {"new database", [] { DatabaseCommands::newDatabase(); }},
        {"open database", [] { DatabaseCommands::open(-1); }},
        {"replacing import",
         [&] { EXPECT_EQ(ProjectExchange::importFile(id, exchange, true, QString(), ImportReplace), 0); }},
    });
    // The refused replacing import left the project's name as it was.
    EXPECT_EQ(world.mainValue(QStringLiteral("SELECT ProjectName FROM Projects WHERE ProjectId = ?"), {id})
                  .toString(),
              name);
    // The page in work is untouched: its entry is still taken.
    EXPECT_EQ(world.queueColumn(QStringLiteral("SELECT State FROM CrawlerQueue WHERE ProjectId = ?"), {id}),
              QStringList{QStringLiteral("1")});

    // Paused, with the page still in work: the worker is busy.
    CrawlDriver::pause();
    ASSERT_TRUE(CrawlControl::current().isWorkerBusy());
    expectRefused({
        {"re-filter while paused", [&] { BanUrlRefilter::refilter(id); }},
        {"database switch while paused", [] { DatabaseCommands::open(-1); }},
    });
}
