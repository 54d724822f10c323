#include "crawler/ui/WatchIdleDetector.h"

#include "crawler/ui/WatchStatistics.h"

WatchIdleDetector::WatchIdleDetector(const QDateTime& runStart)
    : m_runStart(runStart)
{
}

WatchIdleDetector::Step WatchIdleDetector::update(const CrawlActivity& activity, const QDateTime& now)
{
    Step step;
    if (activity.workerBusy) {
        if (m_idle) {
            m_idle = false;
            m_runStart = now;
        }
        return step;
    }
    // Idle workers end the run only when the crawl itself is over: not while paused, and not while
    // entries still wait for the next worker tick.
    if (m_idle || !Crawl_HasEnded(activity))
        return step;
    m_idle = true;
    step.crawlFinished = true;
    step.runSeconds = WatchStatistics::secondChanges(m_runStart, now);
    step.announce = step.runSeconds > kAnnounceAfterSeconds;
    return step;
}
