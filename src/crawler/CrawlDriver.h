#pragma once
#include <QString>

#include "foundation/Result.h"

/// The crawling flag (whether the workers take queue entries at all), the crawl start of a project, the
/// 900 MB guard on the database files and the test for the end of a crawl.

namespace CrawlDriver {

/// True when, at the end detector's last heartbeat (`CrawlerPool::endDetector()`), some worker had a URL
/// in work. The heartbeat writes it; the crawl control, the unattended run and the toolbar read it.
[[nodiscard]] bool crawlerBusy();
void setCrawlerBusy(bool busy);

/// Switches crawling on, unless a database file is larger than 900 MB: then the message (texts 245 to
/// 247) is shown and crawling stays off.
void run();

/// Switches crawling off; a worker in the middle of a page finishes that page.
void pause();

[[nodiscard]] bool isRunning();

/// After every stored page: when crawling is on and a database file has grown past 900 MB, switches
/// crawling off and shows the message once (later, from the event loop, so that no worker waits on it).
/// Workers that finish their pages meanwhile find crawling off and add no further message.
void checkDbSize();

/// The crawl's results or its queue could not be written (a full disk, a locked or damaged file): switches
/// crawling off, logs the database's reason and shows one message (later, from the event loop; in "/AUTO"
/// the prompter only logs it). Workers failing meanwhile add no further message.
void stopOnStoreFailure(const Error& error);

/// Refills the project's queue: deletes its entries and its "Aborted.txt", queues every URL it knows
/// ("[URL-List]"; URLs not to be crawled as known only) or, when it has none, its main URL ("[Main URL]").
/// Unless `quiet` or crawling is on already, asks whether to start crawling (texts 621 and 622).
void startProject(qint32 projectId, bool quiet);

} // namespace CrawlDriver

/// What the end of a crawl is judged by.
struct CrawlActivity
{
    bool crawling = false;
    /// Some worker has a URL in work, or has not yet found the queue empty after its last page.
    bool workerBusy = false;
    /// Entries waiting or taken (prefetched or in work); -1 when they could not be counted.
    qint64 openEntries = 0;
};

namespace CrawlDriver {

/// The crawl has ended: crawling is on, no worker is busy and nothing is waiting or taken.
[[nodiscard]] bool hasEnded(const CrawlActivity& activity);

/// The current activity, counting the open entries of one project (0: of every project).
CrawlActivity currentActivity(qint32 projectId = 0);

} // namespace CrawlDriver
