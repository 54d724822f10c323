/*
 * Tests the watch window's queue commands against the queue database that CrawlTestWorld sets up.
 * The commands covered are retrying one aborted entry, retrying every aborted entry, and clearing
 * the whole queue. Rows go in straight through WatchTestEntry or through CrawlerQueue::add.
 * Results come back as joined text rows, so a whole table compares in one assertion. The last test
 * runs a real crawl of a slow page from a local HTTP server. It shows that clearing the queue
 * while a worker holds a page leaves none of that page's links queued.
 */
#include "crawler/ui/WatchQueueCommands.h"

#include <QDeadlineTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "WatchTestQueue.h"
#include "crawler/CrawlDriver.h"
#include "crawler/CrawlTestWorld.h"
#include "crawler/CrawlerPool.h"
#include "store/CrawlerQueue.h"
#include "support/TestHttpServer.h"

namespace {

/// Every queue row as "id|State|Priority|ErrorCount|DateAborted|ErrorText", by id.
QStringList queueRows()
{
    // IFNULL turns the NULL dates and texts into empty fields, because in SQLite a NULL anywhere
    // in a "||" chain makes the whole row text NULL.
    return CrawlTestWorld::queueColumn(
        QStringLiteral("SELECT CrawlerQueueId || '|' || State || '|' || Priority || '|' || ErrorCount || '|' "
                       "|| IFNULL(DateAborted, '') || '|' || IFNULL(ErrorText, '') FROM CrawlerQueue "
                       "ORDER BY CrawlerQueueId"));
}

// An aborted entry with priority -40 and error count 10, values a retry must visibly change: a
// retried row reads "|0|9999|0|", an untouched one keeps "|3|-40|10|".
WatchTestEntry aborted(const char* url, double dateAborted)
{
    WatchTestEntry entry{1, QString::fromLatin1(url), QueueState::Aborted, -40, 10};
    entry.dateAborted = dateAborted;
    entry.errorText = QStringLiteral("HTTP-Error 500 Internal Server Error");
    return entry;
}

qint64 queueCount()
{
    return CrawlTestWorld::queueValue(QStringLiteral("SELECT COUNT(*) FROM CrawlerQueue")).toLongLong();
}

} // namespace

TEST(WatchQueueCommands, RetryOneChangesExactlyThatRow)
{
    CrawlTestWorld world;
    // Two aborted rows and a waiting one, so the test can check that only the middle row, b,
    // changes.
    const qint32 a = aborted("http://ex.com/a", 45000.5).add();
    const qint32 b = aborted("http://ex.com/b", 45001.5).add();
    WatchTestEntry{1, QStringLiteral("http://ex.com/waiting"), QueueState::Waiting, 3}.add();
    const QStringList before = queueRows();

    // Retrying b turns its row into a waiting one (state 0) with priority 9999 and error count 0;
    // its abort date and error text stay in the row.
    WatchQueueCommands::retryAborted(b);

    QStringList expected = before;
    expected[1] =
        QString::number(b) + QStringLiteral("|0|9999|0|45001.5|HTTP-Error 500 Internal Server Error");
    EXPECT_EQ(queueRows(), expected);
    // Row a is still aborted with its old priority and error count, so the retry touched b's id
    // only.
    EXPECT_EQ(expected[0],
              QString::number(a) + QStringLiteral("|3|-40|10|45000.5|HTTP-Error 500 Internal Server Error"));

    // A row without an id retries nothing.
    WatchQueueCommands::retryAborted(0);
    EXPECT_EQ(queueRows(), expected);
}

TEST(WatchQueueCommands, RetryAllTakesEveryAbortedEntryAndNothingElse)
{
    CrawlTestWorld world;
    WatchTestEntry{1, QStringLiteral("http://ex.com/done"), QueueState::Crawled, 1, 2}.add();
    WatchTestEntry{2, QStringLiteral("http://ex.com/waiting"), QueueState::Waiting, 1, 3}.add();
    const QStringList untouched = queueRows();
    // With no aborted entry, retryAllAborted leaves the crawled and the waiting rows exactly as
    // they were.
    WatchQueueCommands::retryAllAborted();
    EXPECT_EQ(queueRows(), untouched);

    aborted("http://ex.com/a", 45000.5).add();
    aborted("http://ex.com/b", 45000.5).add();
    WatchQueueCommands::retryAllAborted();
    // Sorted by FullURL, both aborted rows now read state 0, priority 9999, error count 0. The
    // crawled row (state 2) and the waiting row keep their priorities and counts.
    EXPECT_EQ(
        CrawlTestWorld::queueColumn(QStringLiteral("SELECT FullURL || '|' || State || '|' || Priority || "
                                                   "'|' || ErrorCount FROM CrawlerQueue ORDER BY FullURL")),
        (QStringList{QStringLiteral("http://ex.com/a|0|9999|0"),
                     QStringLiteral("http://ex.com/b|0|9999|0"),
                     QStringLiteral("http://ex.com/done|2|1|2"),
                     QStringLiteral("http://ex.com/waiting|0|1|3")}));
}

TEST(WatchQueueCommands, ClearDeletesEveryEntryAndItsPrefetchedCopies)
{
    CrawlTestWorld world;
    const qint32 first = world.addProject(CrawlProject::at(QStringLiteral("http://one.example/")));
    const qint32 second = world.addProject(CrawlProject::at(QStringLiteral("http://two.example/")));
    EXPECT_TRUE(
        CrawlerQueue::add(first, QStringLiteral("http://one.example/"), QStringLiteral("[Main URL]"), true));
    EXPECT_TRUE(CrawlerQueue::add(
        first, QStringLiteral("http://one.example/a.html"), QStringLiteral("http://one.example/"), true));
    EXPECT_TRUE(
        CrawlerQueue::add(second, QStringLiteral("http://two.example/"), QStringLiteral("[Main URL]"), true));
    // An aborted entry as well, so the clear is seen to remove rows of every state and project,
    // not just waiting ones.
    aborted("http://two.example/gone", 45000).add();
    // Into the prefetch buffer: one handed out, the others waiting there.
    QueueEntry entry;
    // Taking one entry fills the prefetch buffer, so the clear must empty that buffer too, not
    // only the table.
    ASSERT_EQ(CrawlerQueue::takeNext(entry), TakeResult::Taken);

    WatchQueueCommands::deleteWholeQueue();

    EXPECT_EQ(queueCount(), 0);
    // Empty rather than another buffered entry shows that the prefetched copies were dropped along
    // with the rows.
    EXPECT_EQ(CrawlerQueue::takeNext(entry), TakeResult::Empty);
    // URLs found later are queued again, although they were added a moment ago.
    EXPECT_TRUE(CrawlerQueue::add(
        first, QStringLiteral("http://one.example/a.html"), QStringLiteral("http://one.example/"), true));
    // One row: add did not refuse the URL as one it had seen just before the clear.
    EXPECT_EQ(queueCount(), 1);
}

TEST(WatchQueueCommands, ClearKeepsTheLinksOfAPageInWorkOutOfTheQueue)
{
    CrawlTestWorld world;
    TestHttpServer server;
    // Starts a crawl of a slow start page on the local server whose body links to two more pages;
    // the returned id is 0 when the crawl could not be started.
    const qint32 id = world.crawlSlowStartPage(
        server,
        800,
        "<html><body><a href=\"/next.html\">next</a><a href=\"/more.html\">more</a></body></html>",
        1);
    ASSERT_NE(id, 0);

    // Crawling stays on: the worker finishes its page and then finds the queue empty.
    WatchQueueCommands::deleteWholeQueue();
    // Each tickDone wakes the loop to check the workers again. qMax keeps the wait at least 1 ms,
    // so a nearly expired deadline never passes a zero or negative timeout.
    QSignalSpy ticks(&CrawlerEvents::instance(), &CrawlerEvents::tickDone);
    const QDeadlineTimer deadline(20000);
    while (CrawlerPool::anyBusy() && !deadline.hasExpired())
        ticks.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    ASSERT_FALSE(CrawlerPool::anyBusy());

    EXPECT_EQ(queueCount(), 0);
    EXPECT_EQ(CrawlTestWorld::mainValue(QStringLiteral("SELECT COUNT(*) FROM URLs")).toInt(), 0);
    // One request only: the start page was fetched, but neither next.html nor more.html was queued
    // after the clear, and nothing was written to URLs.
    EXPECT_EQ(server.requests().size(), 1);
}
