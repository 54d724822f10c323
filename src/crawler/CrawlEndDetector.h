#pragma once
#include <QDateTime>

#include "crawler/CrawlDriver.h"

/// The end-of-crawl detection of the watch window's refreshes. A run starts busy; it ends at the first
/// refresh that finds every worker idle while crawling is on and no entry waits or is taken. A pause, or
/// the stop at the database size limit, leaves the run open, so that a half-crawled site is never handed
/// to the end-of-crawl generation and upload.
class CrawlEndDetector
{
public:
    /// Runs that lasted longer than this many seconds are announced at their end.
    static constexpr qint64 kAnnounceAfterSeconds = 10;

    /// What a refresh is to do.
    struct Step
    {
        bool crawlFinished = false; ///< call the end-of-crawl handler
        bool announce = false;      ///< show the run's duration
        qint64 runSeconds = 0;      ///< the run's duration in seconds, when it ended
    };

    explicit CrawlEndDetector(const QDateTime& runStart);

    /// One refresh's worker scan and queue state.
    Step update(const CrawlActivity& activity, const QDateTime& now);

    /// The run's rates start again (resume).
    void restartRun(const QDateTime& now) { m_runStart = now; }

    bool isIdle() const { return m_idle; }

    QDateTime runStart() const { return m_runStart; }

private:
    bool m_idle = false;
    QDateTime m_runStart;
};
