#include "crawler/CrawlEndDetector.h"

#include "foundation/Clock.h"

CrawlEndDetector::CrawlEndDetector(const QDateTime& runStart)
    : m_runStart(runStart)
{
}

CrawlEndDetector::Step CrawlEndDetector::update(const CrawlActivity& activity, const QDateTime& now)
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
    if (m_idle || !CrawlDriver::hasEnded(activity))
        return step;
    m_idle = true;
    step.crawlFinished = true;
    step.runSeconds = Clock::unitChanges(m_runStart, now, 1);
    step.announce = step.runSeconds > kAnnounceAfterSeconds;
    return step;
}
