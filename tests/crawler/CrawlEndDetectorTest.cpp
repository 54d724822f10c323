#include "crawler/CrawlEndDetector.h"

#include <gtest/gtest.h>

namespace {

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
    int afterSeconds;
    Workers workers;
    Crawling crawling;
    qint64 openEntries;
    bool finished;
    bool announced;
};

void run(const QList<Refresh>& refreshes)
{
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
    detector.update(busy, load.addSecs(5));
    detector.restartRun(load.addSecs(100));
    EXPECT_EQ(detector.runStart(), load.addSecs(100));

    CrawlActivity ended;
    ended.crawling = true;
    const CrawlEndDetector::Step step = detector.update(ended, load.addSecs(105));
    EXPECT_TRUE(step.crawlFinished);
    EXPECT_EQ(step.runSeconds, 5);
    EXPECT_FALSE(step.announce);
}
