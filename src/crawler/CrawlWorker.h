#pragma once
#include <QObject>
#include <QString>

#include "foundation/Result.h"
#include "store/CrawlerQueue.h"

class QTimer;
class CrawlStep;
struct CrawlResult;

/// One crawler worker: a timer that, at each tick, takes the next queue entry, has its crawl engine fetch
/// and parse the page without blocking, stores the result and queues the page's links. Between ticks it
/// waits a random 0.3 to 1.7 times the `AverageWait` setting (200 ms when that is 0).
class CrawlWorker final : public QObject
{
    Q_OBJECT
public:
    /// A found link as it is queued: with `removeSlash`, a final "/" is dropped from a link longer than the
    /// project's main URL.
    static QString linkToQueue(const QString& link, bool removeSlash, const QString& mainUrl);

    /// The pause before the next tick, in ms: (r × 1.4 + 0.3) × 1000 × `averageWaitSecs`, rounded, for a
    /// random r in [0, 1); 200 when that gives 0.
    static int drawInterval(double averageWaitSecs, double random);

    explicit CrawlWorker(int crawlerId, QObject* parent = nullptr);
    ~CrawlWorker() override;

    /// The URL of the page in work, kept after the page until a tick finds no entry; else empty.
    QString statusUrl() const { return m_statusUrl; }

    /// The project's settings are read again before the next page.
    void reloadSettings() { m_state.reloadSettings = true; }

    /// When the worker holds the project: nothing of its page in work is stored, and its settings are read
    /// again before its next page.
    void forgetProject(qint32 projectId);

    /// Stops the worker for good: the page in work is abandoned (its fetch aborted when the worker goes)
    /// and its entry waits again; no result is stored afterwards.
    void shutDown();

signals:
    void tickDone(int crawlerId);

private:
    /// The project whose settings the engine holds, and the entry in work.
    struct State
    {
        /// 0: none, or forgotten while its page was in work.
        qint32 projectId = 0;
        QString mainUrl;
        bool removeSlash = false;
        bool reloadSettings = false;
        qint16 actionError404 = 0;
        /// The queue entry in work (or last in work); id 0 when none was taken yet.
        QueueEntry entry;
    };

    void onTick();
    void onCrawled();
    void armTimer();
    /// Gives the worker the next queue entry, reloading its project settings when needed; false when crawling
    /// is off, the queue has nothing or could not be read (crawling is then switched off), or the entry's
    /// project no longer exists (its entries are then removed).
    bool takeNext();
    [[nodiscard]] bool reloadProject(qint32 projectId);
    /// Stores the result of the worker's page; a failure switches crawling off and the entry waits again.
    /// A result of a forgotten project is dropped and its entry waits again.
    void storeResult();
    /// The page, the entry's outcome and the links in one transaction per database, the main database
    /// committed first: a failure between the two commits leaves the entry to be crawled again.
    [[nodiscard]] Result<void> writeResult(const CrawlResult& page);
    /// Puts an entry that was taken but not crawled back to waiting (nothing when it was deleted meanwhile).
    void putBack();

    int m_crawlerId = 0;
    State m_state;
    CrawlStep* m_crawler;
    QString m_statusUrl;
    QTimer* m_timer;
    bool m_working = false;
    bool m_shutDown = false;
};
