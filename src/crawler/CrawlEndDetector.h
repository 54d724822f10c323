#pragma once
#include <QDateTime>
#include <QObject>
#include <QTimer>

#include "crawler/CrawlDriver.h"

/// The end of a crawl. A run starts busy; it ends at the first check that finds every worker idle while
/// crawling is on and no entry waits or is taken. A pause, or the stop at the database size limit,
/// leaves the run open, so that a half-crawled site is never handed to the end-of-crawl generation and
/// upload. While started, a heartbeat checks every `CrawlerWatchRefresh` seconds and keeps
/// `CrawlDriver::crawlerBusy()`; the pool owns the program's detector (`CrawlerPool::endDetector()`).
class CrawlEndDetector final : public QObject
{
    Q_OBJECT
public:
    /// Runs that lasted longer than this many seconds are announced at their end.
    static constexpr qint64 kAnnounceAfterSeconds = 10;

    /// What a check found.
    struct Step
    {
        bool crawlFinished = false; ///< the run has just ended
        bool announce = false;      ///< the run is long enough to show its duration
        qint64 runSeconds = 0;      ///< the run's duration in seconds, when it ended
    };

    explicit CrawlEndDetector(const QDateTime& runStart, QObject* parent = nullptr);

    /// The rule: one check of the workers' and the queue's state at `now`.
    Step update(const CrawlActivity& activity, const QDateTime& now);

    /// One heartbeat: scans the workers (keeping `CrawlDriver::crawlerBusy()`), counts the open entries,
    /// applies the rule and emits `crawlEnded` when the run has just ended.
    void check();

    /// Starts or stops the heartbeat.
    void start();
    void stop();

    bool isStarted() const { return m_heartbeat.isActive(); }

    /// A new run from `runStart`, busy (a fresh program).
    void reset(const QDateTime& runStart);

    /// The run's rates start again (resume).
    void restartRun(const QDateTime& now) { m_runStart = now; }

    QDateTime runStart() const { return m_runStart; }

signals:
    /// The crawl has ended after a run of `runSeconds`; `announce` when the run is worth showing.
    void crawlEnded(qint64 runSeconds, bool announce);

private:
    QTimer m_heartbeat;
    bool m_idle = false;
    QDateTime m_runStart;
};
