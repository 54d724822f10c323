#include "crawler/CrawlEndDetector.h"

#include "crawler/CrawlerPool.h"
#include "foundation/Clock.h"
#include "foundation/Settings.h"

namespace {

constexpr int kDefaultHeartbeatSeconds = 5;

int heartbeatMs()
{
    const int seconds = Settings::current().CrawlerWatchRefresh;
    return (seconds > 0 ? seconds : kDefaultHeartbeatSeconds) * 1000;
}

} // namespace

CrawlEndDetector::CrawlEndDetector(const QDateTime& runStart, QObject* parent)
    : QObject(parent)
    , m_runStart(runStart)
{
    connect(&m_heartbeat, &QTimer::timeout, this, [this] {
        check();
        // A changed setting takes effect from the next beat.
        m_heartbeat.setInterval(heartbeatMs());
    });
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

void CrawlEndDetector::check()
{
    // One scan of the workers for both the busy flag and the rule.
    const bool busy = CrawlerPool::anyBusy();
    CrawlDriver::setCrawlerBusy(busy);
    CrawlActivity activity = CrawlDriver::currentActivity(0);
    activity.workerBusy = busy;
    const Step step = update(activity, Clock::now());
    if (step.crawlFinished)
        emit crawlEnded(step.runSeconds, step.announce);
}

void CrawlEndDetector::start()
{
    m_heartbeat.start(heartbeatMs());
}

void CrawlEndDetector::stop()
{
    m_heartbeat.stop();
}

void CrawlEndDetector::reset(const QDateTime& runStart)
{
    m_idle = false;
    m_runStart = runStart;
}
