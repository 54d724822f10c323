#pragma once
#include <QObject>
#include <QString>

#include "crawler/CrawlEndDetector.h"
#include "store/CrawlControl.h"

/// The pool of crawler workers (`CrawlWorker`): created from the `NumberCrawlers` setting, counted, asked for
/// their status, told to reload their project settings or to forget a project, and removed.

namespace CrawlerPool {

/// Removes any existing workers and creates `NumberCrawlers` new ones (at least one); installs the
/// crawler's answers to the store (`CrawlControl`) and starts the end-of-crawl heartbeat.
void init();

/// Removes every worker (only when the pool was ever created) and stops the heartbeat; a page in work is
/// abandoned and its entry waits again. Afterwards the pool has one empty slot.
void unload();

/// Number of slots of the pool; 0 before the pool was ever created.
int count();

/// The status of a worker (0-based): the URL of its page in work, kept after the page until a tick finds
/// no entry; empty for an idle worker or a number outside the pool.
QString status(int crawlerId);

/// True when some worker's status is not empty.
bool anyBusy();

/// Every worker reloads its project settings before its next entry.
void updateSettings();

/// Every worker holding the project drops the result of its page in work and reloads the project for its
/// next entry. Nothing when the pool was never created.
void forgetProject(qint32 projectId);

/// The program's end-of-crawl detector; its `crawlEnded` runs the end-of-crawl step
/// (`CrawlerQueue::crawlFinished`) from the event loop.
CrawlEndDetector& endDetector();

/// The crawler's answers to the store: crawling on, a worker busy, a project crawled, forget a project.
CrawlControl& crawlControl();

} // namespace CrawlerPool

/// News from the workers, for whoever wants to follow the crawl without polling.
class CrawlerEvents final : public QObject
{
    Q_OBJECT
public:
    static CrawlerEvents& instance();

signals:
    /// A worker's tick is over: it found nothing to do, or it finished a page.
    void tickDone(int crawlerId);
};
