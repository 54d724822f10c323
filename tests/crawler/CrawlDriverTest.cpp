/*
 * Tests the crawl driver, its workers and the worker pool. Pure rules (the pause drawn between
 * pages, the slash of found links, the end-of-crawl test) are checked with case tables. The other
 * tests set up a CrawlTestWorld with its databases, serve pages from a TestHttpServer and crawl
 * them for real. Because crawls run asynchronously, tests wait with waitForCrawlEnd or with
 * waitForTicks, which rechecks a condition after each worker tick. RecordingPrompter keeps each
 * prompt's text, buttons and icon and answers from its script, so questions and messages can be
 * counted.
 */
#include "crawler/CrawlDriver.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "CrawlTestWorld.h"
#include "crawler/CrawlWorker.h"
#include "crawler/CrawlerPool.h"
#include "foundation/Files.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/ProjectRecord.h"
#include "support/RecordingPrompter.h"
#include "support/TestHttpServer.h"

namespace {

// One byte above the database limit: with the 900 MB that the oversize message is expected to
// name, this is 900 × 1,048,576 + 1 = 943,718,401 bytes.
constexpr qint64 kTooLarge = qint64(kCrawlDbLimitMB) * 1048576 + 1;

// Builds a minimal page with a title, a robots meta tag only when robots is not empty, and one
// anchor per link whose text is the link itself; page("A", "noindex", {"/b"}) gives
// <html><head><title>A</title><meta name="robots" content="noindex"></head><body><a
// href="/b">/b</a></body></html>.
QByteArray page(const QByteArray& title, const QByteArray& robots, const QList<QByteArray>& links)
{
    QByteArray html = "<html><head><title>" + title + "</title>";
    if (!robots.isEmpty())
        html += "<meta name=\"robots\" content=\"" + robots + "\">";
    html += "</head><body>";
    for (const QByteArray& link : links)
        html += "<a href=\"" + link + "\">" + link + "</a>";
    return html + "</body></html>";
}

/// Waits for worker ticks until `done` holds; false after `timeoutMs`.
template <typename Condition> bool waitForTicks(Condition done, int timeoutMs = 20000)
{
    // The spy lives for the whole wait, and done is checked before any wait, so a condition
    // already true returns at once. With the counting lambda [n = 0], the seventh call is the
    // first true one, so it returns after six waits.
    QSignalSpy ticks(&CrawlerEvents::instance(), &CrawlerEvents::tickDone);
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // remainingTime() can be 0 as the deadline passes; raising it to 1 ms keeps the wait
        // finite, and the next round sees hasExpired(). A wait that times out just loops back to
        // check done.
        ticks.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

// Counts the project's rows in the crawler queue database; urlCount below reads the URLs table
// through the main database instead.
qint64 queueCount(qint32 projectId)
{
    return CrawlTestWorld::queueValue(QStringLiteral("SELECT COUNT(*) FROM CrawlerQueue WHERE ProjectId = ?"),
                                      {projectId})
        .toLongLong();
}

qint64 urlCount(qint32 projectId)
{
    return CrawlTestWorld::mainValue(QStringLiteral("SELECT COUNT(*) FROM URLs WHERE ProjectId = ?"),
                                     {projectId})
        .toLongLong();
}

/// Crawls, with one worker, a start page that links to `path`, served by `route`; the project's number.
qint32 crawlStartAndLinked(CrawlTestWorld& world,
                           TestHttpServer& server,
                           const QByteArray& path,
                           const TestHttpRoute& route)
{
    // The start page's only link is path, whose answer comes from route. A quiet start asks
    // nothing, and EXPECT is used rather than ASSERT because gtest's ASSERT macros return from the
    // function and so need a void one.
    server.addPage("/", page("Start", {}, {path}));
    server.addRoute(path, route);
    const qint32 id = world.addProject(CrawlProject::at(server.url(QStringLiteral("/"))));
    world.startPool(1);
    CrawlDriver::startProject(id, true);
    CrawlDriver::run();
    EXPECT_TRUE(world.waitForCrawlEnd(id));
    return id;
}

} // namespace

TEST(CrawlerWorker, PauseBetweenPages)
{
    struct Case
    {
        double averageWait;
        double random;
        int ms;
    };

    // The cases fit ms = average × 1000 × (0.3 + 1.4 × random), rounded: 1 and 0.5 give 1000; 2.5
    // and 0.25 give 2500 × 0.65 = 1625; 0.99999 gives 1699.986, so 1700. An average of zero or
    // less, or a result that rounds to 0 (0.0001 × 300 = 0.03), gives the 200 ms idle tick.
    const Case kCases[] = {
        {0, 0.5, 200},  // no wait set: the idle tick
        {1, 0.0, 300},  // shortest: 0.3 times the average
        {1, 0.5, 1000}, // the average itself
        {1, 0.99999, 1700},
        {2.5, 0.25, 1625},
        {-1, 0.5, 200},     // nonsense from a settings file
        {0.0001, 0.0, 200}, // rounds to 0
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.averageWait << " / " << c.random);
        EXPECT_EQ(CrawlWorker::drawInterval(c.averageWait, c.random), c.ms);
    }
}

TEST(CrawlerWorker, TrailingSlashOfFoundLinks)
{
    struct Case
    {
        const char* link;
        bool removeSlash;
        const char* queued;
    };

    const QString main = QStringLiteral("http://ex.com/");
    // Only a final slash is removed, and only when asked; the main URL as a whole keeps its slash,
    // and a file address is left as is.
    const Case kCases[] = {
        {"http://ex.com/docs/", true, "http://ex.com/docs"},
        {"http://ex.com/docs/", false, "http://ex.com/docs/"},
        {"http://ex.com/", true, "http://ex.com/"}, // the main URL keeps its slash
        {"http://ex.com/a.html", true, "http://ex.com/a.html"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(CrawlWorker::linkToQueue(QString::fromLatin1(c.link), c.removeSlash, main),
                  QString::fromLatin1(c.queued));
    }
}

TEST(CrawlDriver, EndOfCrawl)
{
    struct Case
    {
        CrawlActivity activity;
        bool ended;
    };

    // The fields are: crawling, a worker busy, and the count of open entries. Only crawling with
    // no busy worker and exactly 0 open entries counts as ended; -1 is treated like open entries,
    // not like none.
    const Case kCases[] = {
        {{true, false, 0}, true},
        {{false, false, 0}, false}, // paused is not ended
        {{true, true, 0}, false},   // a worker still has its page
        {{true, false, 3}, false},  // entries wait or sit in the buffer
        {{true, false, -1}, false}, // the queue could not be counted
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << c.activity.crawling << c.activity.workerBusy << c.activity.openEntries);
        EXPECT_EQ(CrawlDriver::hasEnded(c.activity), c.ended);
    }
}

TEST(CrawlDriver, StartQueuesTheMainUrlOfANewProject)
{
    CrawlTestWorld world;
    RecordingPrompter prompter;
    const qint32 id = world.addProject(CrawlProject::at(QStringLiteral("http://ex.com/")));
    // Left over from an earlier crawl: an old entry and the aborted list.
    EXPECT_TRUE(CrawlerQueue::add(
        id, QStringLiteral("http://ex.com/old.html"), QStringLiteral("http://ex.com/"), true));
    // The project's aborted-list file must exist before the start, so that its removal can be
    // seen.
    ProjectRecord project;
    ASSERT_TRUE(project.load(id));
    ASSERT_TRUE(Files::writeText(project.abortedFileName(), QStringLiteral("old")));

    // A quiet start asks nothing. A project with no known URLs loses the old entry, and only its
    // main URL is queued, from "[Main URL]" with state 0.
    CrawlDriver::startProject(id, true);

    EXPECT_EQ(world.queueColumn(
                  QStringLiteral("SELECT FullURL || '|' || FullLinkFrom || '|' || State FROM CrawlerQueue "
                                 "WHERE ProjectId = ?"),
                  {id}),
              QStringList{QStringLiteral("http://ex.com/|[Main URL]|0")});
    EXPECT_FALSE(QFile::exists(project.abortedFileName()));
    EXPECT_TRUE(prompter.requests.isEmpty());
}

TEST(CrawlDriver, StartQueuesTheKnownUrlsOfAProject)
{
    CrawlTestWorld world;
    const qint32 id = world.addProject(CrawlProject::at(QStringLiteral("http://ex.com/")));

    // The rows go in as b, a, skip, yet the expected queue lists a before b, so queue order is not
    // the rows' insertion order; Crawl 0 becomes queue state 2.
    const struct
    {
        const char* url;
        int crawl;
    } kRows[] = {{"http://ex.com/b.html", -1}, {"http://ex.com/a.html", -1}, {"http://ex.com/skip.html", 0}};

    for (const auto& row : kRows)
        Connections::execute(
            QStringLiteral("INSERT INTO URLs (ProjectId, URL, FullURL, Crawl) VALUES (?, ?, ?, ?)"),
            {id, QString::fromLatin1(row.url), QString::fromLatin1(row.url), row.crawl});

    CrawlDriver::startProject(id, true);

    // In the stored order; a URL not to be crawled is only known; the main URL is not added.
    EXPECT_EQ(world.queueColumn(
                  QStringLiteral("SELECT FullURL || '|' || FullLinkFrom || '|' || State FROM CrawlerQueue "
                                 "WHERE ProjectId = ? ORDER BY CrawlerQueueId"),
                  {id}),
              (QStringList{QStringLiteral("http://ex.com/a.html|[URL-List]|0"),
                           QStringLiteral("http://ex.com/b.html|[URL-List]|0"),
                           QStringLiteral("http://ex.com/skip.html|[URL-List]|2")}));
}

TEST(CrawlDriver, StartAsksWhetherToCrawl)
{
    struct Case
    {
        const char* name;
        bool quiet;
        bool runningBefore;
        Prompt::Answer answer;
        int questions;
        bool runningAfter;
    };

    // A question comes only when the start is not quiet and no crawl runs, and its answer decides
    // whether the crawl starts. The running case scripts No yet asks nothing and keeps running,
    // while the quiet case scripts Yes yet does not start.
    const Case kCases[] = {
        {"yes", false, false, Prompt::Answer::Yes, 1, true},
        {"no", false, false, Prompt::Answer::No, 1, false},
        {"quiet", true, false, Prompt::Answer::Yes, 0, false},
        {"running already", false, true, Prompt::Answer::No, 0, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CrawlTestWorld world;
        RecordingPrompter prompter;
        prompter.script({c.answer});
        const qint32 id = world.addProject(CrawlProject::at(QStringLiteral("http://ex.com/")));
        if (c.runningBefore)
            CrawlDriver::run();

        CrawlDriver::startProject(id, c.quiet);

        ASSERT_EQ(prompter.requests.size(), c.questions);
        if (c.questions > 0) {
            // The question joins texts 621 and 622 with a blank line and offers Yes and No.
            EXPECT_EQ(prompter.requests[0].text,
                      Translator::text(621) + QStringLiteral("\n\n") + Translator::text(622));
            EXPECT_EQ(prompter.requests[0].buttons, Prompt::Buttons::YesNo);
        }
        EXPECT_EQ(CrawlDriver::isRunning(), c.runningAfter);
    }
}

TEST(CrawlDriver, RefusesToRunOnAnOversizedDatabase)
{
    CrawlTestWorld world;
    RecordingPrompter prompter;
    // Every connection is closed before the queue file's size is changed, and the old size is kept
    // to restore it later.
    Connections::close();
    QFile queueFile(Connections::queueFile(true));
    const qint64 size = queueFile.size();
    ASSERT_TRUE(queueFile.resize(kTooLarge)); // sparse: takes no disk space

    // Over the limit, run() stays stopped and shows one critical message: text 245, a blank line,
    // a body naming 900MB, and a last line with text 247.
    CrawlDriver::run();

    EXPECT_FALSE(CrawlDriver::isRunning());
    ASSERT_EQ(prompter.requests.size(), 1);
    EXPECT_EQ(prompter.requests[0].icon, Prompt::Icon::Critical);
    EXPECT_TRUE(prompter.requests[0].text.contains(QStringLiteral("900MB")));
    EXPECT_TRUE(prompter.requests[0].text.startsWith(Translator::text(245) + QStringLiteral("\n\n")));
    EXPECT_TRUE(prompter.requests[0].text.endsWith(QStringLiteral("\n") + Translator::text(247)));

    // Back at its old size, the same file lets run() start, so the refusal came from the size
    // alone.
    ASSERT_TRUE(queueFile.resize(size));
    CrawlDriver::run();
    EXPECT_TRUE(CrawlDriver::isRunning());
}

TEST(CrawlDriver, DatabaseGrowingTooLargeStopsTheCrawlWithOneMessage)
{
    CrawlTestWorld world;
    RecordingPrompter prompter;
    TestHttpServer server;
    TestHttpRoute slow;
    slow.delayMs = 2000;
    // One slow route is reused with a new body per path: the title is the path, and the only link
    // is "/more" plus the path.
    for (const QByteArray path : {"/1.html", "/2.html", "/3.html"}) {
        slow.body = page(path, {}, {"/more" + path});
        server.addRoute(path, slow);
    }
    const qint32 id = world.addProject(CrawlProject::at(server.url(QStringLiteral("/"))));
    for (const char* path : {"/1.html", "/2.html", "/3.html"})
        EXPECT_TRUE(
            CrawlerQueue::add(id, server.url(QString::fromLatin1(path)), QStringLiteral("[URL-List]"), true));
    CrawlDriver::run();
    world.startPool(3);
    // All three workers have a page in work when the file has grown.
    QSignalSpy requests(&server, &TestHttpServer::requestReceived);
    // The loop ends when the server has three requests, and 10 s without a new one fails the test;
    // only then does the main database grow past the limit.
    while (server.requests().size() < 3)
        ASSERT_TRUE(requests.wait(10000));
    ASSERT_TRUE(QFile(Connections::dbFile(true)).resize(kTooLarge));

    // The three pages already in work are still stored and the message appears; the "/more" links
    // are never fetched, as the request count of 3 below confirms.
    ASSERT_TRUE(waitForTicks([&] { return urlCount(id) == 3 && !prompter.requests.isEmpty(); }));
    // A few more ticks: no second message, nothing more fetched.
    ASSERT_TRUE(waitForTicks([n = 0]() mutable { return ++n > 6; }));

    EXPECT_FALSE(CrawlDriver::isRunning());
    EXPECT_EQ(prompter.requests.size(), 1);
    EXPECT_EQ(prompter.requests[0].text, Connections::tooLargeMessage());
    EXPECT_EQ(server.requests().size(), 3);
}

TEST(CrawlerWorker, PageReachedFromAMarkerIsStoredDespiteNoindex)
{
    CrawlTestWorld world;
    TestHttpServer server;
    // Start says noindex, Child says noindex,follow, and Grandchild says nothing; only Child is
    // expected to be missing, though it is Grandchild's only way in.
    server.addPage("/", page("Start", "noindex", {"/child.html"}));
    server.addPage("/child.html", page("Child", "noindex,follow", {"/grandchild.html"}));
    server.addPage("/grandchild.html", page("Grandchild", {}, {}));
    const qint32 id = world.addProject(CrawlProject::at(server.url(QStringLiteral("/"))));
    world.startPool(2);

    CrawlDriver::startProject(id, true);
    CrawlDriver::run();
    ASSERT_TRUE(world.waitForCrawlEnd(id));

    // The start page came from "[Main URL]"; the child forbids indexing but its links are followed.
    EXPECT_EQ(
        world.mainColumn(QStringLiteral("SELECT Title FROM URLs WHERE ProjectId = ? ORDER BY Title"), {id}),
        (QStringList{QStringLiteral("Grandchild"), QStringLiteral("Start")}));
}

TEST(CrawlerWorker, LinksLongerThanASitemapTakesAreCrawledAndStored)
{
    CrawlTestWorld world;
    TestHttpServer server;
    // Beyond the 2,048 characters of a sitemap address, far below the bound of the link scan.
    const QByteArray longPath = "/search?q=" + QByteArray(3000, 'q');
    server.addPage("/", page("Start", {}, {longPath}));
    server.addPage(longPath, page("Long", {}, {}));
    const qint32 id = world.addProject(CrawlProject::at(server.url(QStringLiteral("/"))));
    world.startPool(1);

    CrawlDriver::startProject(id, true);
    CrawlDriver::run();
    ASSERT_TRUE(world.waitForCrawlEnd(id));

    // The page is found by its full address with a 3,010-character path, so neither the link nor
    // the stored URL was cut short.
    EXPECT_EQ(world
                  .mainValue(QStringLiteral("SELECT Title FROM URLs WHERE ProjectId = ? AND FullURL = ?"),
                             {id, server.url(QString::fromLatin1(longPath))})
                  .toString(),
              QStringLiteral("Long"));
}

TEST(CrawlerWorker, AnAnswerWithTwoDifferentLengthsIsNoPage)
{
    CrawlTestWorld world;
    TestHttpServer server;
    TestHttpRoute twoLengths;
    twoLengths.body = page("Two lengths", {}, {});
    // The declared Content-Length of 5 does not match the body's real length.
    twoLengths.headers = {{"Content-Type", "text/html"}, {"Content-Length", "5"}};
    const qint32 id = crawlStartAndLinked(world, server, "/two.html", twoLengths);

    // Only Start has a title, and the two-lengths address has no URLs row at all, not even one
    // without a title.
    EXPECT_EQ(
        world.mainColumn(QStringLiteral("SELECT Title FROM URLs WHERE ProjectId = ? AND Title <> ''"), {id}),
        QStringList{QStringLiteral("Start")});
    EXPECT_EQ(world
                  .mainValue(QStringLiteral("SELECT COUNT(*) FROM URLs WHERE ProjectId = ? AND FullURL = ?"),
                             {id, server.url(QStringLiteral("/two.html"))})
                  .toInt(),
              0);
}

TEST(CrawlerWorker, PageWithoutAChangeDateIsStoredWithoutOne)
{
    CrawlTestWorld world;
    TestHttpServer server;
    TestHttpRoute dated;
    dated.headers = {{"Content-Type", "text/html"}, {"Last-Modified", "Fri, 28 Dec 2007 14:05:09 GMT"}};
    dated.body = page("Dated", {}, {});
    const qint32 id = crawlStartAndLinked(world, server, "/dated.html", dated);

    // typeof gives SQLite's storage class: the page with Last-Modified stores both dates as real,
    // while Start, whose route sets no such header, keeps DateLastChange and CurrentDate null.
    EXPECT_EQ(
        world.mainColumn(QStringLiteral("SELECT Title || '|' || typeof(DateLastChange) || '|' || "
                                        "typeof(CurrentDate) FROM URLs WHERE ProjectId = ? ORDER BY Title"),
                         {id}),
        (QStringList{QStringLiteral("Dated|real|real"), QStringLiteral("Start|null|null")}));
}

TEST(CrawlerWorker, EntriesOfADeletedProjectAreRemovedUnfetched)
{
    CrawlTestWorld world;
    TestHttpServer server;
    server.addPage("/", page("Start", {}, {}));
    const qint32 gone = world.addProject(CrawlProject::at(server.url(QStringLiteral("/"))));
    CrawlDriver::startProject(gone, true);
    EXPECT_TRUE(CrawlerQueue::add(
        gone, server.url(QStringLiteral("/other.html")), QStringLiteral("[URL-List]"), true));
    // The project row is removed after both its main URL and other.html are queued; workers
    // started afterwards must drop both entries without any request.
    Connections::execute(QStringLiteral("DELETE FROM Projects WHERE ProjectId = ?"), {gone});
    world.startPool(2);

    CrawlDriver::run();
    ASSERT_TRUE(waitForTicks([&] { return queueCount(gone) == 0; }));

    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(urlCount(gone), 0);
}

TEST(CrawlerWorker, ForgottenProjectKeepsNothingOfThePageInWork)
{
    CrawlTestWorld world;
    TestHttpServer server;
    const qint32 id = world.crawlSlowStartPage(server, 800, page("Slow", {}, {"/next.html"}), 1);
    ASSERT_NE(id, 0);

    // As the re-filter does: crawling off, then the workers forget the project.
    CrawlDriver::pause();
    // Crawling is paused first, then the pool forgets the project while its start page is still in
    // work.
    CrawlerPool::forgetProject(id);
    ASSERT_TRUE(waitForTicks([&] { return !CrawlerPool::anyBusy(); }));

    // Once no worker is busy, the fetched answer has left no URLs row behind.
    EXPECT_EQ(urlCount(id), 0);
    // No link queued; the entry waits again rather than staying in work.
    EXPECT_EQ(
        world.queueColumn(
            QStringLiteral("SELECT FullURL || '|' || State FROM CrawlerQueue WHERE ProjectId = ?"), {id}),
        QStringList{server.url(QStringLiteral("/")) + QStringLiteral("|0")});
}

TEST(CrawlerPool, UnloadDuringAFetchAbortsItAndRequeuesTheEntry)
{
    CrawlTestWorld world;
    TestHttpServer server;
    const qint32 id = world.crawlSlowStartPage(server, 5000, page("Slow", {}, {"/next.html"}), 2);
    ASSERT_NE(id, 0);
    QSignalSpy closed(&server, &TestHttpServer::connectionClosed);

    // After unloading, count() reports 1 and indexes 0 and 5 both give empty status; the entry
    // whose fetch was cut off is Waiting again, and nothing of it was stored.
    world.unloadPool();

    EXPECT_EQ(CrawlerPool::count(), 1);
    EXPECT_EQ(CrawlerPool::status(0), QString());
    EXPECT_EQ(CrawlerPool::status(5), QString());
    EXPECT_EQ(
        world.queueValue(QStringLiteral("SELECT State FROM CrawlerQueue WHERE ProjectId = ?"), {id}).toInt(),
        QueueState::Waiting);
    // The close may already have been signalled during unloadPool, which the count covers; wait
    // only catches later signals, for up to 3 s.
    ASSERT_TRUE(closed.count() > 0 || closed.wait(3000)); // the request is abandoned, not waited out
    EXPECT_EQ(urlCount(id), 0);
    EXPECT_EQ(queueCount(id), 1);
}

TEST(CrawlerPool, CreatesTheConfiguredNumberOfWorkers)
{
    CrawlTestWorld world;
    world.startPool(3);
    // Indexes -1 and 3 lie outside the three workers and give empty status, and a new pool has no
    // busy worker.
    EXPECT_EQ(CrawlerPool::count(), 3);
    EXPECT_EQ(CrawlerPool::status(-1), QString());
    EXPECT_EQ(CrawlerPool::status(3), QString());
    EXPECT_FALSE(CrawlerPool::anyBusy());
}
