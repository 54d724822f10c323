#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "foundation/Result.h"

/// The persistent crawl queue (`CrawlerQueue` in the queue database): adding URLs without duplicates,
/// handing entries to the crawler workers through a prefetch buffer of 50, recording the outcome of each
/// fetch, deleting and reprioritising a project's entries, and the end-of-crawl step.

/// Values of `CrawlerQueue.State`.
namespace QueueState {
inline constexpr int Waiting = 0;
inline constexpr int Taken = 1;   ///< in the prefetch buffer, or handed to a worker
inline constexpr int Crawled = 2; ///< crawled, or known only (never fetched)
inline constexpr int Aborted = 3;
} // namespace QueueState

/// The fetch result code of a page that does not exist: HTTP 404, or a page holding the project's own
/// not-found text.
inline constexpr int kResultNotFound = -1404;

/// Entries in the prefetch buffer, and failed fetches before an entry is aborted.
inline constexpr int kQueueBufferSize = 50;
inline constexpr int kQueueMaxErrors = 10;

/// One entry handed to a worker.
struct QueueEntry
{
    qint32 ProjectId = 0;
    QString FullURL;
    qint32 CrawlerQueueId = 0;
    QString FullLinkFrom;
};

/// How the work on a taken entry ended.
enum class QueueResult
{
    /// Fetched and stored: the entry is crawled.
    Crawled,
    /// The fetch failed: the entry waits again with 10 less priority, or is aborted at its tenth failure,
    /// or at once for `kResultNotFound`.
    Failed,
    /// Not fetched, or its result not kept: the entry waits again as it was.
    Untried,
};

/// What `itemDone` records for an entry.
struct QueueOutcome
{
    QueueResult result = QueueResult::Untried;
    /// For `Failed`: the error text kept on the entry and written to "Aborted.txt".
    QString errorText;
    /// For a page not found: the URL store's `notFoundAction` (1 delete, 2 exclude).
    qint16 notFoundAction = 0;
    /// The fetch result code.
    int resultCode = 0;
};

/// What `takeNext` found.
enum class TakeResult
{
    Taken,
    /// Nothing waits (or a take is already running).
    Empty,
    /// The queue could not be read or the entries not marked as taken; the reason is logged.
    Failed,
};

namespace CrawlerQueue {

/// Projects whose sitemaps are generated when the crawl ends: one ",<ProjectId>," piece per project.
/// The new-site wizard appends; `crawlFinished` reads and empties it.
QString& publishAfterCrawl();

/// Queues the URL for the project unless the project has an entry for it (by the queue key,
/// `UrlKeys::queueKey`); `source` is the page it was found on or a marker such as "[Main URL]". A URL that is
/// not to be crawled is queued as known only, so that links to it are not queued again. An error when an
/// entry could not be written.
[[nodiscard]] Result<void> add(qint32 projectId, const QString& url, const QString& source, bool toBeCrawled);

/// `add` for each URL in turn, with one source; the database is asked about all of them at once.
[[nodiscard]] Result<void>
addAll(qint32 projectId, const QStringList& urls, const QString& source, bool toBeCrawled);

/// The next waiting entry (refilling the buffer when it is used up) into `entry`.
[[nodiscard]] TakeResult takeNext(QueueEntry& entry);

/// Records the outcome of the work on the entry (see `QueueResult`); an aborted entry writes five lines
/// to the project's "Aborted.txt", and a not-found one gets the URL store's `notFoundAction`. Nothing
/// for an entry that no longer exists; an error when the entry could not be updated.
[[nodiscard]] Result<void> itemDone(const QueueEntry& entry, const QueueOutcome& outcome);

/// Deletes the project's entry for the URL, or all its entries when the URL is empty; releases the
/// buffer, makes the workers forget the project and clears the recently-added memory.
void remove(qint32 projectId, const QString& url);

/// Sets the priority of every entry of the project, kept within the column's range.
void setPriority(qint32 projectId, int priority);

/// Puts the buffered entries that no worker took back to waiting and empties the buffer.
void releaseBuffer();

/// End of a crawl: generates the sitemaps of the projects in `CrawlerQueue::publishAfterCrawl()`, opens the
/// search engine's sitemap page, refreshes the URL list and shows a notice. Nothing when the list is empty.
void crawlFinished();

/// True when the project has an entry for the URL.
[[nodiscard]] bool exists(qint32 projectId, const QString& url);

/// Forgets the recently added URLs.
void clearSeen();

/// Before the connections move to another database: the buffer goes back, and the recently added URLs
/// and the project of the last add are forgotten (the next database has other rows under the same
/// numbers).
void forgetDatabase();

/// Refills the prefetch buffer from the queue database; an error (logged) when the queue could not be read
/// or the entries not marked as taken: the buffer is then empty.
[[nodiscard]] Result<void> fillBuffer();

/// Appends the five lines of an aborted entry to the project's "Aborted.txt".
void logAborted(qint32 projectId,
                const QString& url,
                const QString& errorText,
                const QString& source,
                const QDateTime& when);

/// The saved query a refill reads: `CQ_Next` (priority order) for a random number up to 0.9, else
/// `CQ_Last` (oldest first), so that entries whose priority sank still advance.
QString fillQueryName(double random);

/// The 1-based buffer slots that a release puts back, `next` to `count`, in statements of at most ten:
/// each batch ends at a multiple of ten or at the last slot.
QList<QList<int>> releaseBatches(int next, int count);

/// A priority within the range of the `Priority` column.
qint16 clampPriority(qint64 priority);

/// The project numbers above 0 in a publish list such as ",5,,9,".
QList<qint32> publishProjects(const QString& publishList);

/// The search engine's webmaster site whose sitemap page opens after a crawl that published sitemaps.
QString webmasterSite();
void setWebmasterSite(const QString& site);

} // namespace CrawlerQueue
