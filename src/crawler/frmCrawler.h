#pragma once
#include <QObject>
#include <QString>

#include "foundation/clsXCollection.h"

class QTimer;
class clsHtmlCrawler;

/// One crawler worker: a timer that, at each tick, takes the next queue entry, has its crawl engine fetch
/// and parse the page without blocking, stores the result and queues the page's links. Between ticks it
/// waits a random 0.3 to 1.7 times the `AverageWait` setting (200 ms when that is 0).
class frmCrawler final : public QObject
{
    Q_OBJECT
public:
    explicit frmCrawler(int crawlerId, QObject* parent = nullptr);
    ~frmCrawler() override;

    /// Context keys of `m_colData`.
    static const QString kProjectId;
    static const QString kMainUrl;
    static const QString kRemoveSlash;
    static const QString kUpdateSettings;
    static const QString kCustom404;
    static const QString kActionError404;
    static const QString kQueueId;
    static const QString kLinkFrom;

    int m_intCrawlerId = 0;
    /// URL of the queue entry in work.
    QString m_strURL;
    /// The project whose settings the engine holds and the entry in work (keys above).
    clsXCollection m_colData;
    clsHtmlCrawler* m_objCrawler;
    /// The URL of the page in work, kept after the page until a tick finds no entry; else empty.
    QString m_strStatus;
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
    void tiCrawler_Timer();
    void onCrawled();
    void armTimer();

    QTimer* m_tiCrawler;
    bool m_working = false;
    bool m_shutDown = false;
};

/// Gives the worker the next queue entry, reloading its project settings when needed; false when crawling
/// is off, the queue has nothing, or the entry's project no longer exists (its entries are then removed).
bool Crawler_GetNext(frmCrawler& worker);

/// Stores the result of the worker's page in one transaction per database: the page through `Urls_Save`
/// (unless it forbids indexing and was reached by a link), the entry's outcome, and the links (unless the
/// page forbids following). A result of a forgotten project is dropped and its entry waits again.
void Crawler_StoreResult(frmCrawler& worker);

/// A found link as it is queued: with `removeSlash`, a final "/" is dropped from a link longer than the
/// project's main URL.
QString Crawler_LinkToQueue(const QString& link, bool removeSlash, const QString& mainUrl);
