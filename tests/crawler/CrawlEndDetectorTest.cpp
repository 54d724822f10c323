/*
 * Tests CrawlEndDetector, which turns repeated snapshots of crawl activity into a Step that says
 * whether a crawl has just finished and whether to announce it. The first three tests call
 * update() directly on a made-up clock. The last two use the pool's shared detector, whose check()
 * reads the live queue and workers and emits crawlEnded once per end. The end-of-crawl step then
 * reaches the installed StoreHost through the event loop, and SitemapRecorder records what arrives
 * there.
 */
#include "crawler/CrawlEndDetector.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "CrawlTestWorld.h"
#include "crawler/CrawlerPool.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/StoreHost.h"
#include "support/StaticSiteServer.h"

namespace {

/// Records the sitemap runs that the end-of-crawl step asks for.
class SitemapRecorder final : public StoreHost
{
public:
    // The destructor installs nullptr again, so nothing calls into the recorder after it is gone.
    SitemapRecorder() { StoreHost::install(this); }

    ~SitemapRecorder() override { StoreHost::install(nullptr); }

    // Only the project id is kept, so a test can compare the whole list to see how many runs each
    // project got.
    void generateSitemap(qint32 projectId, const SitemapGenerateFlags&) override { generated << projectId; }

    QList<qint32> generated;
};

enum class Workers
{
    Busy,
    Idle,
};

enum class Crawling
{
    On,
    Off,
};

/// One refresh: what it finds, how long after the previous one it runs, and what it must do.
struct Refresh
{
    const char* name;
    // Seconds added to the clock before this row's update, so a run's length is the sum of the
    // gaps since it turned busy.
    int afterSeconds;
    Workers workers;
    Crawling crawling;
    // -1 stands for entries that could not be counted.
    qint64 openEntries;
    bool finished;
    bool announced;
};

void run(const QList<Refresh>& refreshes)
{
    // A fixed start makes every time in the table exact. The detector takes it as the load time.
    QDateTime now(QDate(2024, 3, 9), QTime(10, 0, 0));
    CrawlEndDetector detector(now);
    for (const Refresh& r : refreshes) {
        SCOPED_TRACE(r.name);
        now = now.addSecs(r.afterSeconds);
        CrawlActivity activity;
        activity.workerBusy = r.workers == Workers::Busy;
        activity.crawling = r.crawling == Crawling::On;
        activity.openEntries = r.openEntries;
        const CrawlEndDetector::Step step = detector.update(activity, now);
        EXPECT_EQ(step.crawlFinished, r.finished);
        EXPECT_EQ(step.announce, r.announced);
    }
}

} // namespace

// Traced: the run starts at t=11 and ends at t=21, which is 10 seconds and gets no notice. The
// next run starts at t=26 and ends at t=37, which is 11 seconds and is announced. The announce
// threshold therefore lies above 10 and at most 11 seconds.
TEST(CrawlEndDetector, FinishesOncePerChangeFromBusyToIdle)
{
    run({
        {"first refresh after load, nothing ever crawled", 1, Workers::Idle, Crawling::On, 0, true, false},
        {"still idle", 5, Workers::Idle, Crawling::On, 0, false, false},
        {"a crawl starts: the run starts now", 5, Workers::Busy, Crawling::On, 4, false, false},
        {"run of 10 seconds ends without the notice", 10, Workers::Idle, Crawling::On, 0, true, false},
        {"busy again", 5, Workers::Busy, Crawling::On, 2, false, false},
        {"busy", 5, Workers::Busy, Crawling::On, 1, false, false},
        {"run of 11 seconds ends with the notice", 6, Workers::Idle, Crawling::On, 0, true, true},
        {"idle stays idle", 60, Workers::Idle, Crawling::On, 0, false, false},
    });
}

// Only idle workers with crawling on and zero open entries end a run. The run opened at t=1 stays
// open through the pause, so the end at t=631 is 630 seconds long and is announced. A fresh
// 5-second run from the last busy row would not be.
TEST(CrawlEndDetector, PauseOrWaitingEntriesDoNotEndTheRun)
{
    run({
        {"crawling", 1, Workers::Busy, Crawling::On, 30, false, false},
        {"paused: workers idle, pages left", 5, Workers::Idle, Crawling::Off, 25, false, false},
        {"paused long", 600, Workers::Idle, Crawling::Off, 25, false, false},
        {"stopped at the size limit with an empty queue", 5, Workers::Idle, Crawling::Off, 0, false, false},
        {"on again, entries wait for the next tick", 5, Workers::Idle, Crawling::On, 25, false, false},
        {"entries that could not be counted", 5, Workers::Idle, Crawling::On, -1, false, false},
        {"busy", 5, Workers::Busy, Crawling::On, 3, false, false},
        {"the real end", 5, Workers::Idle, Crawling::On, 0, true, true},
    });
}

TEST(CrawlEndDetector, ResumeRestartsTheRunTime)
{
    const QDateTime load(QDate(2024, 3, 9), QTime(10, 0, 0));
    CrawlEndDetector detector(load);
    CrawlActivity busy;
    busy.crawling = true;
    busy.workerBusy = true;
    // Opens a run at load+5, which restartRun then moves.
    detector.update(busy, load.addSecs(5));
    detector.restartRun(load.addSecs(100));
    EXPECT_EQ(detector.runStart(), load.addSecs(100));

    CrawlActivity ended;
    ended.crawling = true;
    // runSeconds counts from the restarted start: 105 − 100 = 5 rather than 100, so there is no
    // notice.
    const CrawlEndDetector::Step step = detector.update(ended, load.addSecs(105));
    EXPECT_TRUE(step.crawlFinished);
    EXPECT_EQ(step.runSeconds, 5);
    EXPECT_FALSE(step.announce);
}

TEST(CrawlEndDetector, HeartbeatEndsTheCrawlOnceAndPublishes)
{
    CrawlTestWorld world;
    SitemapRecorder host;
    const qint32 id = world.addProject(CrawlProject::at(QStringLiteral("http://ex.com/")));
    // Names this project between commas. The end-of-crawl step generates its sitemap and then
    // empties the list.
    CrawlerQueue::publishAfterCrawl() = QStringLiteral(",%1,").arg(id);
    CrawlEndDetector& detector = CrawlerPool::endDetector();
    QSignalSpy ended(&detector, &CrawlEndDetector::crawlEnded);

    // Paused with no worker busy: not the end of a crawl.
    detector.check();
    // On, but an entry waits for a worker: still not the end.
    ASSERT_TRUE(CrawlerQueue::add(id, QStringLiteral("http://ex.com/"), QStringLiteral("[Main URL]"), true));
    // Crawling is on now, but no worker has taken the queued entry, so it still counts as open.
    CrawlDriver::run();
    detector.check();
    // Delivers anything already posted, so the empty checks below mean nothing was sent, not just
    // nothing yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ended.isEmpty());
    EXPECT_TRUE(host.generated.isEmpty());

    // Nothing left: the end, once; the end-of-crawl step runs from the event loop.
    Connections::executeQueue(QStringLiteral("UPDATE CrawlerQueue SET State = 2"));
    detector.check();
    // A second check with nothing changed must not end the crawl again.
    detector.check();
    EXPECT_EQ(ended.size(), 1);
    // The sitemap call is posted rather than made inside check(), so it only arrives with
    // processEvents.
    EXPECT_TRUE(host.generated.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(host.generated, QList<qint32>{id});
    EXPECT_TRUE(CrawlerQueue::publishAfterCrawl().isEmpty());
    EXPECT_FALSE(CrawlDriver::crawlerBusy());
}

/// No window: the pool's own heartbeat sees a real crawl to its end.
TEST(CrawlEndDetector, PoolHeartbeatReportsTheEndOfARealCrawl)
{
    StaticSiteServer server;
    ASSERT_TRUE(server.start(QStringLiteral(QUARRIMONDEL_SOURCE_DIR "/tests/crawler/fixtures/site")))
        << qPrintable(server.error());
    CrawlTestWorld world;
    SitemapRecorder host;
    const qint32 id = world.addProject(CrawlProject::at(server.url(QStringLiteral("/"))));
    CrawlerQueue::publishAfterCrawl() = QStringLiteral(",%1,").arg(id);
    // A short refresh so the pool's own heartbeat checks often during the wait below.
    Settings::current().CrawlerWatchRefresh = 1;
    QSignalSpy ended(&CrawlerPool::endDetector(), &CrawlEndDetector::crawlEnded);
    world.startPool(2);
    ASSERT_TRUE(CrawlerPool::endDetector().isStarted());

    CrawlDriver::startProject(id, true);
    CrawlDriver::run();
    // Spins the event loop for up to 60 seconds until the heartbeat emits crawlEnded.
    ASSERT_TRUE(ended.wait(60000));

    EXPECT_TRUE(CrawlDriver::hasEnded(CrawlDriver::currentActivity(id)));
    EXPECT_GT(world.mainValue(QStringLiteral("SELECT COUNT(*) FROM URLs WHERE ProjectId = ?"), {id}).toInt(),
              1);
    QCoreApplication::processEvents();
    EXPECT_EQ(host.generated, QList<qint32>{id});
    // Unloading the pool also stops its detector.
    CrawlTestWorld::unloadPool();
    EXPECT_FALSE(CrawlerPool::endDetector().isStarted());
}
