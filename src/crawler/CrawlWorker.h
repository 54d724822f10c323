#pragma once
#include <QObject>
#include <QString>

#include "foundation/KeyedList.h"

class QTimer;
class CrawlStep;

/// One crawler worker: a timer that, at each tick, takes the next queue entry, has its crawl engine fetch
/// and parse the page without blocking, stores the result and queues the page's links. Between ticks it
/// waits a random 0.3 to 1.7 times the `AverageWait` setting (200 ms when that is 0).
class CrawlWorker final : public QObject
{
    Q_OBJECT
public:
    /// Gives the worker the next queue entry, reloading its project settings when needed; false when crawling
    /// is off, the queue has nothing, or the entry's project no longer exists (its entries are then removed).
    static bool takeNext(CrawlWorker& worker);

    /// Stores the result of the worker's page in one transaction per database: the page through `UrlStore::save`
    /// (unless it forbids indexing and was reached by a link), the entry's outcome, and the links (unless the
    /// page forbids following). A result of a forgotten project is dropped and its entry waits again.
    static void storeResult(CrawlWorker& worker);

    /// A found link as it is queued: with `removeSlash`, a final "/" is dropped from a link longer than the
    /// project's main URL.
    static QString linkToQueue(const QString& link, bool removeSlash, const QString& mainUrl);

    explicit CrawlWorker(int crawlerId, QObject* parent = nullptr);
    ~CrawlWorker() override;

    /// Context keys of `m_data`.
    static const QString kProjectId;
    static const QString kMainUrl;
    static const QString kRemoveSlash;
    static const QString kUpdateSettings;
    static const QString kCustom404;
    static const QString kActionError404;
    static const QString kQueueId;
    static const QString kLinkFrom;

    int m_crawlerId = 0;
    /// URL of the queue entry in work.
    QString m_url;
    /// The project whose settings the engine holds and the entry in work (keys above).
    KeyedList m_data;
    CrawlStep* m_crawler;
    /// The URL of the page in work, kept after the page until a tick finds no entry; else empty.
    QString m_status;
    /// Text 201 while idle, the URL in work while working.
    QString lblInfo;

    /// True while a page is fetched and parsed.
    bool isWorking() const { return m_working; }

    /// Stops the worker for good: the page in work is abandoned (its fetch aborted when the worker goes)
    /// and its entry waits again; no result is stored afterwards.
    void shutDown();

    /// The pause before the next tick, in ms: (r × 1.4 + 0.3) × 1000 × `averageWaitSecs`, rounded, for a
    /// random r in [0, 1); 200 when that gives 0.
    static int drawInterval(double averageWaitSecs, double random);

signals:
    void tickDone(int crawlerId);

private:
    void onTick();
    void onCrawled();
    void armTimer();

    QTimer* m_tiCrawler;
    bool m_working = false;
    bool m_shutDown = false;
};
