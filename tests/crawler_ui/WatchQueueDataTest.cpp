/*
 * Tests how the watch window reads queue data. This covers the head of the queue in crawl order,
 * the aborted entries across projects, and per-minute rates and queue counts. Entries are written
 * straight into the queue database with WatchTestEntry, whose positional arguments are project,
 * URL, state, priority, error count, date added and date crawled. The rate test fixes the program
 * clock with WatchTestClock, so dates given as minutes ago fall inside or outside the counted
 * window as planned.
 */
#include "crawler/ui/WatchQueueData.h"

#include <gtest/gtest.h>

#include "WatchTestQueue.h"
#include "crawler/CrawlTestWorld.h"

namespace {

QStringList urlsOf(const QList<WatchQueueRow>& rows)
{
    QStringList urls;
    for (const WatchQueueRow& row : rows)
        urls << row.url;
    return urls;
}

// Zero-padded to two digits (p01, p02, …), so the URLs also sort in number order.
QString url(int n)
{
    return QStringLiteral("http://example.com/p%1.html").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

TEST(WatchQueueData, QueueHeadShowsWaitingThenTakenEntriesNeverDoneOnesAsManyAsFit)
{
    CrawlTestWorld world;
    // Crawled and aborted entries with high priorities never show; a taken one follows the waiting ones
    // whatever its priority.
    WatchTestEntry{1, QStringLiteral("http://example.com/taken"), 1, 500}.add();
    WatchTestEntry{1, QStringLiteral("http://example.com/done"), 2, 500}.add();
    WatchTestEntry{1, QStringLiteral("http://example.com/aborted"), 3, 500}.add();
    // url(1) waits with priority 0, two errors and a fractional date added, all of which the row
    // must carry through.
    WatchTestEntry{1, url(1), 0, 0, 2, 45000.25}.add();
    WatchTestEntry{2, url(2), 0, 10}.add();
    WatchTestEntry{1, url(3), 0, 0}.add();

    // Expected order: url(2) first by its priority 10; then url(1) and url(3), both priority 0, in
    // the order they were queued; then the taken entry. The crawled and aborted entries are left
    // out despite priority 500.
    const QList<WatchQueueRow> open = WatchQueueData::readQueueHead(20);
    // The waiting ones by priority, then queued order; then the taken one.
    EXPECT_EQ(urlsOf(open),
              (QStringList{url(2), url(1), url(3), QStringLiteral("http://example.com/taken")}));
    EXPECT_EQ(open[1].errorCount, 2);
    EXPECT_EQ(open[1].dateAdded, 45000.25);
    EXPECT_EQ(open[0].priority, 10);
    // A limit of 0 yields no rows at all.
    EXPECT_TRUE(WatchQueueData::readQueueHead(0).isEmpty());

    // 50 more waiting entries, every fifth of them retried first: 20 rows, the highest priorities first;
    // the taken one no longer fits.
    for (int n = 10; n < 60; ++n)
        WatchTestEntry{1, url(n), 0, n % 5 == 0 ? 9999 : -n}.add();
    const QStringList head = urlsOf(WatchQueueData::readQueueHead(20));
    // Twenty rows: the ten at 9999, url(2), url(1), url(3), then the seven best negatives. The
    // taken entry, always last, falls beyond the limit.
    ASSERT_EQ(head.size(), 20);
    EXPECT_EQ(head.mid(0, 11),
              (QStringList{url(10),
                           url(15),
                           url(20),
                           url(25),
                           url(30),
                           url(35),
                           url(40),
                           url(45),
                           url(50),
                           url(55),
                           url(2)}));
    // After the priority-0 entries come the negative ones, highest first, which is url(11) at -11.
    EXPECT_EQ(head.mid(11, 3), (QStringList{url(1), url(3), url(11)}));
    EXPECT_FALSE(head.contains(QStringLiteral("http://example.com/taken")));
}

TEST(WatchQueueData, AbortedEntriesOfEveryProjectByUrl)
{
    CrawlTestWorld world;
    WatchTestEntry waiting{1, QStringLiteral("http://a.example/waiting")};
    waiting.add();
    WatchTestEntry second{2, QStringLiteral("http://b.example/gone"), 3};
    second.errorText = QStringLiteral("HTTP-Error 404 Not Found");
    second.linkFrom = QStringLiteral("http://b.example/");
    const qint32 secondId = second.add();
    // Both entries are in state 3 (aborted); the waiting one must not show.
    const qint32 firstId = WatchTestEntry{1, QStringLiteral("http://a.example/timeout"), 3}.add();

    // Rows come sorted by URL rather than insertion order: the a.example entry, inserted last,
    // comes first.
    const QList<WatchAbortedRow> rows = WatchQueueData::readAborted();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].url, QStringLiteral("http://a.example/timeout"));
    EXPECT_EQ(rows[0].crawlerQueueId, firstId);
    EXPECT_EQ(rows[1].url, QStringLiteral("http://b.example/gone"));
    EXPECT_EQ(rows[1].errorText, QStringLiteral("HTTP-Error 404 Not Found"));
    EXPECT_EQ(rows[1].linkFrom, QStringLiteral("http://b.example/"));
    EXPECT_EQ(rows[1].crawlerQueueId, secondId);
}

TEST(WatchQueueData, RatesCountEveryProjectWithinTheWindowAndCountsTheQueue)
{
    CrawlTestWorld world;
    WatchTestClock clock(QDateTime(QDate(2024, 3, 9), QTime(12, 0, 0)));
    // DateSerial counts days, so one minute is 1/1440 of a day.
    const auto minutesAgo = [&](double minutes) { return toDateSerial(clock.now()) - minutes / 1440.0; };
    // Added: 6 within the last 2 minutes (two projects), one within 5. Crawled: 4 recently. Aborted: 1.
    for (int n = 0; n < 6; ++n)
        WatchTestEntry{
            // Six entries, 0 to 1.5 minutes old, alternating between projects 1 and 2. The first
            // two wait; the other four were crawled 0.1 minutes ago.
            n % 2 + 1, url(n), n < 2 ? 0 : 2, 0, 0, minutesAgo(0.3 * n), n < 2 ? 0 : minutesAgo(0.1)}
            .add();
    // Added 2.5 minutes ago and aborted 1 minute ago: outside the 2-minute window for DateAdded,
    // inside it for DateAborted.
    WatchTestEntry old{1, url(20), 3, 0, 10, minutesAgo(2.5)};
    old.dateAborted = minutesAgo(1);
    old.add();
    WatchTestEntry{1, url(21), 2, 0, 0, minutesAgo(30), minutesAgo(29)}.add();

    // Six added in 2 minutes gives 3.0 per minute. Four crawled gives 2.0, and one aborted gives
    // 0.5. Over 5 minutes the 2.5-minute-old entry adds a seventh: 7/5. The entry 30 minutes old
    // counts in no window.
    EXPECT_DOUBLE_EQ(WatchQueueData::ratePerMinute(WatchRateField::DateAdded, 2), 3.0);
    EXPECT_DOUBLE_EQ(WatchQueueData::ratePerMinute(WatchRateField::DateCrawled, 2), 2.0);
    EXPECT_DOUBLE_EQ(WatchQueueData::ratePerMinute(WatchRateField::DateAborted, 2), 0.5);
    EXPECT_DOUBLE_EQ(WatchQueueData::ratePerMinute(WatchRateField::DateAdded, 5), 7.0 / 5);
    WatchTestEntry{1, url(22), 1}.add(); // taken
    // Of the nine rows, two wait and one is taken, giving 3. The argument true counts every row
    // whatever its state, giving 9.
    EXPECT_EQ(WatchQueueData::countQueue(false), 3);
    EXPECT_EQ(WatchQueueData::countQueue(true), 9);
}
