/*
 * Tests CrawlerQueue, the table of URLs waiting to be crawled. add and addAll key entries by the
 * project's letter-case rule. They also keep an in-memory record of the last 1000 URLs recorded,
 * which turns away repeats before the database is asked. takeNext hands entries out from a buffer
 * refilled fifty at a time, and releaseBuffer returns what no worker took. itemDone writes each
 * outcome, including abort lines to the project's file. Priorities are clamped, and remove and
 * crawlFinished publish the listed projects through the recorder m_services. Fixture tests build
 * on StoreDataTest for addProject and queueValue, and tests call clearSeen wherever the database
 * rather than the memory must decide.
 */
#include "store/CrawlerQueue.h"

#include <QFile>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include "StoreDataFixture.h"
#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/Settings.h"
#include "foundation/SqlDatabase.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/ProjectRecord.h"
#include "store/UrlStore.h"

class CrawlerQueueTest : public StoreDataTest
{
protected:
    /// The queue rows' columns joined by "|", rows in `CrawlerQueueId` order joined by ",".
    QString rows(const QString& columns, const QString& where = QStringLiteral("1"))
    {
        QStringList result;
        QSqlQuery query = Connections::query(Connections::queue(),
                                             QStringLiteral("SELECT ") + columns
                                                 + QStringLiteral(" FROM CrawlerQueue WHERE ") + where
                                                 + QStringLiteral(" ORDER BY CrawlerQueueId"));
        while (query.next()) {
            QStringList values;
            // The number of columns comes from the result record, so any column list works.
            for (int i = 0; i < query.record().count(); ++i)
                values << (query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
            result << values.join(QLatin1Char('|'));
        }
        return result.join(QLatin1Char(','));
    }

    qint32 count(const QString& where = QStringLiteral("1"))
    {
        return SqlValues::nzLong(
            queueValue(QStringLiteral("SELECT COUNT(*) FROM CrawlerQueue WHERE ") + where));
    }

    // The lookup uses the exact stored FullURL, which is how tests hand itemDone the id of a real
    // entry.
    qint32 idOf(const QString& url)
    {
        return SqlValues::nzLong(
            queueValue(QStringLiteral("SELECT CrawlerQueueId FROM CrawlerQueue WHERE FullURL = ?"), {url}));
    }

    // Each n gives a distinct URL on one host, under the default case rule of a test project.
    static QString page(int n) { return QStringLiteral("http://www.example.com/p") + QString::number(n); }
};

TEST_F(CrawlerQueueTest, AddKeysByCaseRuleAndKeepsTheSlash)
{
    // The caseless project also sets a priority, so the stored rows show that Priority is taken
    // from the project.
    TestProject caseless;
    caseless.crawlPriority = 150;
    const qint32 a = addProject(caseless);
    TestProject exact;
    exact.caseSensitive = true;
    const qint32 b = addProject(exact);

    // Both projects get the same three URLs: "X" and "x" differ only in case, and "x/" has a
    // trailing slash.
    for (qint32 projectId : {a, b}) {
        EXPECT_TRUE(CrawlerQueue::add(
            projectId, QStringLiteral("http://www.example.com/X"), QStringLiteral("[Main URL]"), true));
        EXPECT_TRUE(CrawlerQueue::add(
            projectId, QStringLiteral("http://www.example.com/x"), QStringLiteral("[Main URL]"), true));
        EXPECT_TRUE(CrawlerQueue::add(
            projectId, QStringLiteral("http://www.example.com/x/"), QStringLiteral("[Main URL]"), true));
    }
    // In the caseless project "x" counts as the same key as "X", so the first spelling is kept and
    // only the slash version is added. The case-sensitive project keeps all three.
    EXPECT_EQ(
        rows(QStringLiteral("ProjectId, FullURL, FullLinkFrom, Priority, State, ErrorCount"),
             QStringLiteral("ProjectId = ") + QString::number(a)),
        QStringLiteral(
            "%1|http://www.example.com/X|[Main URL]|150|0|0,%1|http://www.example.com/x/|[Main URL]|150|0|0")
            .arg(a));
    EXPECT_EQ(count(QStringLiteral("ProjectId = ") + QString::number(b)), 3);
}

TEST_F(CrawlerQueueTest, RecentlyAddedUrlsAreRefusedWithoutAskingTheDatabase)
{
    const qint32 projectId = addProject();
    EXPECT_TRUE(CrawlerQueue::add(projectId, page(1), QString(), true));
    // Gone from the table behind the queue's back: the memory still refuses it.
    Connections::executeQueue(QStringLiteral("DELETE FROM CrawlerQueue"));
    // add still reports true when it turns a URL away; success does not mean a row was written.
    EXPECT_TRUE(CrawlerQueue::add(projectId, page(1), QString(), true));
    EXPECT_EQ(count(), 0);

    // After a delete the memory is empty and the database decides.
    CrawlerQueue::remove(projectId, QString());
    EXPECT_TRUE(CrawlerQueue::add(projectId, page(1), QString(), true));
    EXPECT_EQ(count(), 1);
    CrawlerQueue::clearSeen();
    // With the memory cleared, the existing row makes the database turn the URL away, so the count
    // stays at one.
    EXPECT_TRUE(CrawlerQueue::add(projectId, page(1), QString(), true));
    EXPECT_EQ(count(), 1);
}

/// The memory holds the last 1000 URLs it recorded: the oldest makes room for a new one.
TEST_F(CrawlerQueueTest, MemoryForgetsTheOldestAfterAThousand)
{
    const qint32 projectId = addProject();
    QStringList urls;
    // This builds 1001 URLs, page(0) to page(1000), one more than the memory holds, so page(0) is
    // pushed out when page(1000) is recorded.
    for (int n = 0; n <= 1000; ++n)
        urls << page(n);
    EXPECT_TRUE(CrawlerQueue::addAll(projectId, urls, QString(), true));
    EXPECT_EQ(count(), 1001);
    Connections::executeQueue(QStringLiteral("DELETE FROM CrawlerQueue"));

    EXPECT_TRUE(CrawlerQueue::add(projectId, page(1000), QString(), true)); // still remembered: refused
    // Being turned away by the memory does not move a URL forward: page(1) is still the oldest
    // entry and is pushed out next.
    EXPECT_TRUE(CrawlerQueue::add(projectId, page(1), QString(), true));    // still remembered: refused
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(CrawlerQueue::add(projectId, page(0), QString(), true)); // forgotten: the database decides
    EXPECT_EQ(rows(QStringLiteral("FullURL")), page(0));
    // Recording page 0 again pushed page 1 out.
    EXPECT_TRUE(CrawlerQueue::add(projectId, page(1), QString(), true));
    EXPECT_EQ(count(), 2);
}

TEST_F(CrawlerQueueTest, CollidingUrlsAreTwoEntries)
{
    const qint32 projectId = addProject();
    // These two URLs share one UrlHash, as the expected rows show, yet both are stored.
    EXPECT_TRUE(CrawlerQueue::add(projectId, kCollidingA, QString(), true));
    EXPECT_TRUE(CrawlerQueue::add(projectId, kCollidingB, QString(), true));
    CrawlerQueue::clearSeen();
    // The second add of B after clearSeen finds B's own row, so the full URL decides rather than
    // the hash alone.
    EXPECT_TRUE(CrawlerQueue::add(projectId, kCollidingB, QString(), true));
    EXPECT_EQ(rows(QStringLiteral("FullURL, UrlHash")),
              kCollidingA + QStringLiteral("|282726421,") + kCollidingB + QStringLiteral("|282726421"));
    EXPECT_TRUE(CrawlerQueue::exists(projectId, kCollidingA));
    // exists compares the whole URL: a longer URL with the same beginning is not found.
    EXPECT_FALSE(CrawlerQueue::exists(projectId, kCollidingA + QStringLiteral("x")));
}

/// A list of URLs is queued exactly as the same URLs added one by one: repeats (also in another letter
/// case), colliding hashes and entries already there, over more than one batch.
TEST_F(CrawlerQueueTest, AddAllQueuesAsSingleAdds)
{
    QStringList urls;
    // The list holds 70 URLs cycling through page(0) to page(44), so 25 are repeats. After it come
    // an upper-case copy of page(3) and the colliding pair with A twice.
    for (int n = 0; n < 70; ++n)
        urls << page(n % 45);
    urls << page(3).toUpper() << kCollidingA << kCollidingB << kCollidingA;
    const QString source = QStringLiteral("http://www.example.com/from");

    const qint32 single = addProject();
    const qint32 all = addProject();
    // Both projects get page(7) and kCollidingB first, from another source, so the list must leave
    // these rows and their FullLinkFrom as they are.
    for (qint32 projectId : {single, all}) {
        EXPECT_TRUE(CrawlerQueue::add(projectId, page(7), QStringLiteral("[Main URL]"), true));
        EXPECT_TRUE(CrawlerQueue::add(projectId, kCollidingB, QStringLiteral("[Main URL]"), true));
    }
    // The database decides, not the memory of the adds above.
    CrawlerQueue::clearSeen();
    for (const QString& url : urls)
        EXPECT_TRUE(CrawlerQueue::add(single, url, source, true));
    CrawlerQueue::clearSeen();
    EXPECT_TRUE(CrawlerQueue::addAll(all, urls, source, true));

    const auto entries = [&](qint32 projectId) {
        return rows(QStringLiteral("FullURL, FullLinkFrom, State, Priority"),
                    QStringLiteral("ProjectId = ") + QString::number(projectId));
    };
    // This gives 45 distinct pages plus A and B. The upper-case page(3), the repeats and the rows
    // already present add nothing.
    EXPECT_EQ(count(QStringLiteral("ProjectId = ") + QString::number(all)),
              47); // 45 pages, both colliding URLs
    EXPECT_EQ(entries(all), entries(single));

    // Nothing for a project that does not exist.
    EXPECT_TRUE(CrawlerQueue::addAll(4711, urls, source, true));
    EXPECT_EQ(count(QStringLiteral("ProjectId = 4711")), 0);
}

TEST_F(CrawlerQueueTest, KnownOnlyIsNeverHandedOutButBlocksLaterAdds)
{
    const qint32 projectId = addProject();
    // With false as the last argument, the entry is stored with State 2. The later add with true
    // finds that row and leaves it at State 2.
    EXPECT_TRUE(CrawlerQueue::add(projectId, page(1), QStringLiteral("[URL-List]"), false));
    CrawlerQueue::clearSeen();
    EXPECT_TRUE(CrawlerQueue::add(projectId, page(1), QStringLiteral("[URL-List]"), true));
    EXPECT_EQ(rows(QStringLiteral("State")), QStringLiteral("2"));
    QueueEntry entry;
    // Entries at State 2 are not handed out, so the queue counts as empty.
    EXPECT_EQ(CrawlerQueue::takeNext(entry), TakeResult::Empty);
}

TEST_F(CrawlerQueueTest, OnlyWebAddressesWithoutControlCharactersAreQueued)
{
    const qint32 projectId = addProject();
    // The candidates are a URL with CR LF inside, one ending in U+2029, a mailto address, an ftp
    // address and one plain http page. Only the plain http page may be stored.
    const QStringList urls = {QStringLiteral("http://www.example.com/a\r\nDisallow: /"),
                              QStringLiteral("http://www.example.com/b") + QChar(0x2029),
                              QStringLiteral("mailto:someone@example.com"),
                              QStringLiteral("ftp://www.example.com/"),
                              page(1)};
    EXPECT_TRUE(CrawlerQueue::addAll(projectId, urls, QStringLiteral("[URL-List]"), true));
    EXPECT_EQ(rows(QStringLiteral("FullURL")), page(1));
    // Offered again (another page linking to them), they are refused again.
    CrawlerQueue::clearSeen();
    Connections::executeQueue(QStringLiteral("DELETE FROM CrawlerQueue"));
    // With the memory and the table emptied, the same list is turned away again, so the refusal is
    // decided on every offer.
    EXPECT_TRUE(CrawlerQueue::addAll(projectId, urls, QStringLiteral("[URL-List]"), true));
    EXPECT_EQ(rows(QStringLiteral("FullURL")), page(1));
}

TEST_F(CrawlerQueueTest, MissingProjectGetsNoEntries)
{
    EXPECT_TRUE(CrawlerQueue::add(4711, page(1), QString(), true));
    EXPECT_EQ(count(), 0);
}

TEST_F(CrawlerQueueTest, GivesOutByPriorityFiftyAtATime)
{
    const qint32 projectId = addProject();
    // Sixty entries share the default priority, and then page(60) is raised to 200.
    for (int n = 1; n <= 60; ++n)
        EXPECT_TRUE(CrawlerQueue::add(projectId, page(n), QStringLiteral("from"), true));
    Connections::executeQueue(QStringLiteral("UPDATE CrawlerQueue SET Priority = 200 WHERE FullURL = ?"),
                              {page(60)});

    // A refill reads the priority order nine times in ten, else the oldest first.
    QStringList byPriority{page(60)};
    QStringList oldestFirst;
    for (int n = 1; n <= 50; ++n) {
        oldestFirst << page(n);
        if (n < 50)
            byPriority << page(n);
    }

    QueueEntry entry;
    ASSERT_EQ(CrawlerQueue::takeNext(entry), TakeResult::Taken);
    const bool priorityOrder = entry.FullURL == page(60);
    const QStringList& expected = priorityOrder ? byPriority : oldestFirst;
    EXPECT_EQ(entry.FullURL, expected.first());
    EXPECT_EQ(entry.CrawlerQueueId, idOf(expected.first()));
    EXPECT_EQ(entry.ProjectId, projectId);
    EXPECT_EQ(entry.FullLinkFrom, QStringLiteral("from"));
    // The refill marks its whole batch as State 1 at once, before the entries are handed out one
    // by one.
    QStringList taken = rows(QStringLiteral("FullURL"), QStringLiteral("State = 1")).split(QLatin1Char(','));
    taken.sort();
    QStringList expectedSorted = expected;
    expectedSorted.sort();
    EXPECT_EQ(taken, expectedSorted);

    int handedOut = 1;
    // Once the first fifty are handed out, a second refill takes the remaining ten, so 60 come out
    // in total and all end at State 1.
    while (CrawlerQueue::takeNext(entry) == TakeResult::Taken)
        ++handedOut;
    EXPECT_EQ(handedOut, 60);
    EXPECT_EQ(count(QStringLiteral("State = 1")), 60);
}

TEST(CrawlerQueueRules, FillQueryChoice)
{
    EXPECT_EQ(CrawlerQueue::fillQueryName(0.0), QStringLiteral("CQ_Next"));
    // A value of 0.9 still selects CQ_Next, while 0.95 selects CQ_Last.
    EXPECT_EQ(CrawlerQueue::fillQueryName(0.9), QStringLiteral("CQ_Next"));
    EXPECT_EQ(CrawlerQueue::fillQueryName(0.95), QStringLiteral("CQ_Last"));
}

TEST(CrawlerQueueRules, ReleaseBatchesOfAtMostTen)
{
    using Batches = QList<QList<int>>;
    // Ids from the first to the last are split so that each batch ends at a multiple of ten: 7..23
    // gives 7–10, 11–20 and 21–23. A start after the end gives no batches, 0..0 gives none, 50..50
    // gives one, and 1..50 gives five batches of ten.
    EXPECT_EQ(CrawlerQueue::releaseBatches(7, 23),
              (Batches{{7, 8, 9, 10}, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, {21, 22, 23}}));
    EXPECT_EQ(CrawlerQueue::releaseBatches(51, 50), Batches{});
    EXPECT_EQ(CrawlerQueue::releaseBatches(0, 0), Batches{});
    EXPECT_EQ(CrawlerQueue::releaseBatches(50, 50), Batches{{50}});
    EXPECT_EQ(CrawlerQueue::releaseBatches(1, 50).size(), 5);
}

TEST_F(CrawlerQueueTest, ReleasePutsBackWhatNoWorkerTook)
{
    const qint32 projectId = addProject();
    // With 23 entries, the first refill buffers all of them as State 1, and six are then handed
    // out.
    for (int n = 1; n <= 23; ++n)
        EXPECT_TRUE(CrawlerQueue::add(projectId, page(n), QString(), true));
    QueueEntry entry;
    for (int n = 1; n <= 6; ++n)
        ASSERT_EQ(CrawlerQueue::takeNext(entry), TakeResult::Taken);
    CrawlerQueue::releaseBuffer();
    EXPECT_EQ(rows(QStringLiteral("FullURL"), QStringLiteral("State = 1")),
              QStringList({page(1), page(2), page(3), page(4), page(5), page(6)}).join(QLatin1Char(',')));
    // The 17 buffered entries that were not handed out go back to State 0, while the six given to
    // workers stay at State 1.
    EXPECT_EQ(count(QStringLiteral("State = 0")), 17);

    // The next give-out starts with what was put back.
    ASSERT_EQ(CrawlerQueue::takeNext(entry), TakeResult::Taken);
    EXPECT_EQ(entry.FullURL, page(7));
}

TEST_F(CrawlerQueueTest, ItemDoneOutcomes)
{
    struct Case
    {
        const char* name;
        QueueResult result;
        const char* errorText;
        int resultCode;
        qint16 action;
        int errorsBefore;
        // The row column lists State, ErrorCount, Priority and ErrorText after the call; the rows
        // start from the values set just before itemDone.
        const char* row;       // State|ErrorCount|Priority|ErrorText
        bool aborted;          // five lines written and DateAborted set
        const char* urlsAfter; // FullURL|Include|Crawl of the URL list
    };

    // The cases show these rules. Result code -1404 aborts at once with State 3 and ErrorCount 11,
    // even for the text "Custom 404". Action 0 keeps the URL list row, 1 deletes it and 2 sets
    // Include and Crawl to 0. Any other failure adds one error and lowers Priority from 100 to 90,
    // and it aborts only on reaching ten errors. Crawled gives State 2, clears the text and leaves
    // Priority. Untried returns the entry with its old text.
    const Case kCases[] = {
        {"404 kept",
         QueueResult::Failed,
         "HTTP-Error 404 Not Found",
         -1404,
         0,
         0,
         "3|11|90|HTTP-Error 404 Not Found",
         true,
         "http://www.example.com/p1|-1|-1"},
        {"404 deletes",
         QueueResult::Failed,
         "HTTP-Error 404 Not Found",
         -1404,
         1,
         0,
         "3|11|90|HTTP-Error 404 Not Found",
         true,
         ""},
        {"custom 404 excludes",
         QueueResult::Failed,
         "Custom 404",
         -1404,
         2,
         0,
         "3|11|90|Custom 404",
         true,
         "http://www.example.com/p1|0|0"},
        // A time-out on a page whose name holds "404" is an ordinary failure.
        {"timeout",
         QueueResult::Failed,
         "Timeout http://www.example.com/page404.html",
         -12002,
         1,
         0,
         "0|1|90|Timeout http://www.example.com/page404.html",
         false,
         "http://www.example.com/p1|-1|-1"},
        {"tenth failure",
         QueueResult::Failed,
         "HTTP-Error 500 Server Error",
         -1500,
         1,
         9,
         "3|10|90|HTTP-Error 500 Server Error",
         true,
         "http://www.example.com/p1|-1|-1"},
        {"crawled",
         QueueResult::Crawled,
         "",
         200,
         1,
         3,
         "2|3|100|",
         false,
         "http://www.example.com/p1|-1|-1"},
        {"untried",
         QueueResult::Untried,
         "",
         0,
         1,
         3,
         "0|3|100|old",
         false,
         "http://www.example.com/p1|-1|-1"},
    };
    const QDateTime now(QDate(2008, 1, 6), QTime(14, 5));
    // A fixed clock makes the time stamp in the abort file predictable.
    Clock::set([now] { return now; });
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case starts with empty tables, an empty memory and a new project named after the
        // case, so each case has its own abort file.
        Connections::execute(QStringLiteral("DELETE FROM URLs"));
        Connections::executeQueue(QStringLiteral("DELETE FROM CrawlerQueue"));
        CrawlerQueue::clearSeen();
        TestProject options;
        options.name = QString::fromUtf8(c.name);
        const qint32 projectId = addProject(options);
        ProjectRecord project;
        ASSERT_TRUE(project.load(projectId));
        const QString abortedFile = project.abortedFileName();

        // A row in the URL list for page(1) makes the action's effect on it visible. The field
        // values only need to let the save succeed.
        PageRecord known;
        known.projectId = projectId;
        known.url = page(1);
        known.dateLastChange = 39453;
        known.pageSize = 1;
        known.pageHash = 1;
        known.frequency = 1;
        ASSERT_TRUE(UrlStore::save(known));
        EXPECT_TRUE(CrawlerQueue::add(projectId, page(1), QStringLiteral("http://www.example.com/"), true));
        // The update simulates an entry that is already handed out, with the case's error count
        // and an earlier text that Untried must keep.
        Connections::executeQueue(
            QStringLiteral("UPDATE CrawlerQueue SET ErrorCount = ?, State = 1, ErrorText = 'old'"),
            {c.errorsBefore});

        ASSERT_TRUE(CrawlerQueue::itemDone(
            QueueEntry{projectId, page(1), qint32(idOf(page(1))), {}},
            QueueOutcome{c.result, QString::fromUtf8(c.errorText), c.action, c.resultCode}));

        EXPECT_EQ(rows(QStringLiteral("State, ErrorCount, Priority, ErrorText")), QString::fromUtf8(c.row));
        EXPECT_EQ(!queueValue(QStringLiteral("SELECT DateAborted FROM CrawlerQueue")).isNull(), c.aborted);
        EXPECT_EQ(!queueValue(QStringLiteral("SELECT DateCrawled FROM CrawlerQueue")).isNull(),
                  c.result == QueueResult::Crawled);
        QStringList urls;
        QSqlQuery query = Connections::query(Connections::main(),
                                             QStringLiteral("SELECT FullURL, Include, Crawl FROM URLs"));
        while (query.next())
            urls << query.value(0).toString() + QLatin1Char('|') + query.value(1).toString()
                        + QLatin1Char('|') + query.value(2).toString();
        EXPECT_EQ(urls.join(QLatin1Char(',')), QString::fromUtf8(c.urlsAfter));

        if (c.aborted) {
            const QLocale locale = QLocale::system();
            // The stamp uses the system locale's short date and time formats, joined by a space.
            const QString stamp = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                                  + locale.toString(now.time(), QLocale::ShortFormat);
            // Each abort writes five CR LF lines: the stamp, the URL, the error, the page it was
            // found on, and a line holding a single space.
            EXPECT_EQ(Files::readAll(abortedFile),
                      QStringLiteral("Aborted on ") + stamp
                          + QStringLiteral("\r\n   URL:               http://www.example.com/p1\r\n"
                                           "   Error:             ")
                          + QString::fromUtf8(c.errorText)
                          + QStringLiteral("\r\n   Found on:          http://www.example.com/\r\n \r\n"));
        } else {
            EXPECT_FALSE(QFile::exists(abortedFile));
        }
    }
}

TEST_F(CrawlerQueueTest, ItemDoneForAVanishedEntryChangesNothing)
{
    const qint32 projectId = addProject();
    ProjectRecord project;
    ASSERT_TRUE(project.load(projectId));
    // Id 4711 names no entry, so the call still reports true and writes no abort file.
    EXPECT_TRUE(CrawlerQueue::itemDone(
        QueueEntry{projectId, page(1), 4711, {}},
        QueueOutcome{QueueResult::Failed, QStringLiteral("HTTP-Error 404"), 1, -1404}));
    EXPECT_FALSE(QFile::exists(project.abortedFileName(true)));
}

TEST_F(CrawlerQueueTest, PriorityStaysWithinItsColumn)
{
    const qint32 projectId = addProject();
    EXPECT_TRUE(CrawlerQueue::add(projectId, page(1), QString(), true));
    // A failure lowers this priority by ten, which would go below the 16-bit range, so it is
    // clamped to -32768. A time-out puts the entry back at State 0.
    Connections::executeQueue(QStringLiteral("UPDATE CrawlerQueue SET Priority = -32765"));
    EXPECT_TRUE(
        CrawlerQueue::itemDone(QueueEntry{projectId, page(1), qint32(idOf(page(1))), {}},
                               QueueOutcome{QueueResult::Failed, QStringLiteral("Timeout"), 0, -12002}));
    EXPECT_EQ(rows(QStringLiteral("Priority, State")), QStringLiteral("-32768|0"));

    // setPriority clamps 70000 to 32767 and stores 9999 as it is.
    CrawlerQueue::setPriority(projectId, 70000);
    EXPECT_EQ(rows(QStringLiteral("Priority")), QStringLiteral("32767"));
    CrawlerQueue::setPriority(projectId, 9999);
    EXPECT_EQ(rows(QStringLiteral("Priority")), QStringLiteral("9999"));
}

TEST_F(CrawlerQueueTest, DeleteOneUrlByItsKey)
{
    const qint32 projectId = addProject();
    const qint32 other = addProject();
    // The entries are a URL of more than 200 characters, one with a single quote, and one plain
    // page. Each is queued for two projects.
    const QString longUrl = QStringLiteral("http://www.example.com/") + QString(200, QLatin1Char('l'));
    const QString quoted = QStringLiteral("http://www.example.com/it's");
    for (const QString& url : {longUrl, quoted, page(1)}) {
        EXPECT_TRUE(CrawlerQueue::add(projectId, url, QString(), true));
        EXPECT_TRUE(CrawlerQueue::add(other, url, QString(), true));
    }

    // The upper-case spelling still removes the entry, because the project keys URLs without
    // regard to case. The other project's copies stay.
    CrawlerQueue::remove(projectId, longUrl.toUpper());
    CrawlerQueue::remove(projectId, quoted);
    EXPECT_EQ(rows(QStringLiteral("FullURL"), QStringLiteral("ProjectId = ") + QString::number(projectId)),
              page(1));
    EXPECT_EQ(count(QStringLiteral("ProjectId = ") + QString::number(other)), 3);
    // Each removal tells the services which project lost an entry, once per call.
    EXPECT_EQ(m_services.forgotten, (QList<qint32>{projectId, projectId}));

    // Re-crawl: deleted and queued again.
    EXPECT_TRUE(CrawlerQueue::add(projectId, longUrl, QStringLiteral("[URL-List]"), true));
    EXPECT_EQ(count(QStringLiteral("ProjectId = ") + QString::number(projectId)), 2);
}

TEST_F(CrawlerQueueTest, DeleteOfProjectZeroOnlyResets)
{
    const qint32 projectId = addProject();
    EXPECT_TRUE(CrawlerQueue::add(projectId, page(1), QString(), true));
    EXPECT_TRUE(CrawlerQueue::add(projectId, page(2), QString(), true));
    QueueEntry entry;
    // One refill buffers both entries as State 1, and one of them is handed out.
    ASSERT_EQ(CrawlerQueue::takeNext(entry), TakeResult::Taken);

    CrawlerQueue::remove(0, QString());
    // Project 0 deletes no rows. The buffered entry that was not handed out goes back to State 0,
    // and the one handed out stays at 1.
    EXPECT_EQ(rows(QStringLiteral("State")), QStringLiteral("1,0"));
    EXPECT_EQ(m_services.forgotten, QList<qint32>{0});
    // The memory is empty again: a URL deleted behind the queue's back can be queued again.
    Connections::executeQueue(QStringLiteral("DELETE FROM CrawlerQueue WHERE FullURL = ?"), {page(2)});
    EXPECT_TRUE(CrawlerQueue::add(projectId, page(2), QString(), true));
    EXPECT_EQ(count(), 2);
}

TEST(CrawlerQueueRules, PublishListPieces)
{
    // The comma list parser skips empty pieces and zero. It takes " 7x" as 7 and drops values out
    // of range and negative ones, while leading zeros still give 12.
    EXPECT_EQ(CrawlerQueue::publishProjects(QStringLiteral(",5,,9,")), (QList<qint32>{5, 9}));
    EXPECT_EQ(CrawlerQueue::publishProjects(QStringLiteral(",0,")), QList<qint32>{});
    EXPECT_EQ(CrawlerQueue::publishProjects(QStringLiteral(", 7x,,99999999999,-3,0000000000012")),
              (QList<qint32>{7, 12}));
}

TEST_F(CrawlerQueueTest, CrawlFinishedGeneratesEachListedProject)
{
    // publishAfterCrawl returns the stored list itself, so assigning to it sets the projects to
    // publish, and crawlFinished empties it.
    CrawlerQueue::publishAfterCrawl() = QStringLiteral(",5,,9,");
    CrawlerQueue::crawlFinished();

    EXPECT_TRUE(CrawlerQueue::publishAfterCrawl().isEmpty());
    ASSERT_EQ(m_services.generated.size(), 2);
    EXPECT_EQ(m_services.generated[0].projectId, 5);
    EXPECT_EQ(m_services.generated[1].projectId, 9);
    for (const auto& call : m_services.generated) {
        EXPECT_TRUE(call.flags.silent);
        EXPECT_FALSE(call.flags.log || call.flags.useOptions || call.flags.openFolder || call.flags.upload
                     || call.flags.ping);
    }
    // Generation runs once per project, followed by one hide, one refresh and one notice.
    EXPECT_EQ(m_services.calls,
              (QStringList{QStringLiteral("generate"),
                           QStringLiteral("generate"),
                           QStringLiteral("hide"),
                           QStringLiteral("refresh"),
                           QStringLiteral("notice")}));
    // No ping address is set: nothing was announced, so no page for site owners opens.
    EXPECT_TRUE(m_services.opened.isEmpty());
    // The notice has the form title|message|10, with the number of generated projects in the
    // message.
    EXPECT_EQ(m_services.notices,
              QStringList{Translator::text(111)
                          + QStringLiteral("|The sitemaps of 2 projects have been generated.|10")});
}

TEST_F(CrawlerQueueTest, CrawlFinishedOpensTheWebmasterPageOnlyWithAPingAddress)
{
    // A ping address on the loopback discard port is enough to set the setting; the test checks
    // only which page opens.
    Settings::current().SitemapPingUrl = QStringLiteral("http://127.0.0.1:9/ping?sitemap=");
    CrawlerQueue::publishAfterCrawl() = QStringLiteral(",5,");
    CrawlerQueue::crawlFinished();
    EXPECT_EQ(m_services.opened,
              QStringList{CrawlerQueue::webmasterSite() + QStringLiteral("/webmasters/sitemaps")});
}

TEST_F(CrawlerQueueTest, CrawlFinishedWithoutProjects)
{
    CrawlerQueue::crawlFinished();
    // With no list, nothing is called, not even the notice.
    EXPECT_TRUE(m_services.calls.isEmpty());
    EXPECT_TRUE(m_services.opened.isEmpty());

    CrawlerQueue::publishAfterCrawl() = QStringLiteral(",0,");
    CrawlerQueue::crawlFinished();
    EXPECT_TRUE(m_services.generated.isEmpty());
    EXPECT_TRUE(m_services.opened.isEmpty());
    // A list holding only zero generates nothing but still shows a notice, with text 110 as its
    // message.
    EXPECT_EQ(m_services.notices,
              QStringList{Translator::text(111) + QLatin1Char('|') + Translator::text(110)
                          + QStringLiteral("|10")});
}

TEST_F(CrawlerQueueTest, CrawlFinishedOpensOnlyWebAddresses)
{
    const QString before = CrawlerQueue::webmasterSite();
    Settings::current().SitemapPingUrl = QStringLiteral("http://127.0.0.1:9/ping?sitemap=");
    // None of these sites is a web address, so no page opens, while each of the three rounds still
    // generates its project.
    for (const char* site : {"file:///etc", "javascript:alert(1)//", ""}) {
        SCOPED_TRACE(site);
        CrawlerQueue::setWebmasterSite(QString::fromUtf8(site));
        CrawlerQueue::publishAfterCrawl() = QStringLiteral(",1,");
        CrawlerQueue::crawlFinished();
    }
    // The site is restored so that later tests see the value from before this test.
    CrawlerQueue::setWebmasterSite(before);
    EXPECT_TRUE(m_services.opened.isEmpty());
    EXPECT_EQ(m_services.generated.size(), 3);
}
