#pragma once
#include <QDateTime>
#include <QString>

#include "foundation/DateSerial.h"

/// A queue row as the watch tests write it straight into the queue database.
struct WatchTestEntry
{
    WatchTestEntry(qint32 projectId_,
                   const QString& url_,
                   int state_ = 0,
                   int priority_ = 0,
                   int errorCount_ = 0,
                   DateSerial dateAdded_ = 0,
                   DateSerial dateCrawled_ = 0)
        : projectId(projectId_)
        , url(url_)
        , state(state_)
        , priority(priority_)
        , errorCount(errorCount_)
        , dateAdded(dateAdded_)
        , dateCrawled(dateCrawled_)
    {
    }

    qint32 projectId = 1;
    QString url;
    int state = 0;
    int priority = 0;
    int errorCount = 0;
    DateSerial dateAdded = 0;
    DateSerial dateCrawled = 0;
    DateSerial dateAborted = 0;
    QString errorText;
    QString linkFrom;

    /// Writes the row; its `CrawlerQueueId`.
    qint32 add() const;
};

/// The program's clock stands at `now` for the object's lifetime.
class WatchTestClock
{
public:
    explicit WatchTestClock(const QDateTime& now);
    ~WatchTestClock();
    WatchTestClock(const WatchTestClock&) = delete;
    WatchTestClock& operator=(const WatchTestClock&) = delete;

    QDateTime now() const { return m_now; }

    void advance(int seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now;
};
