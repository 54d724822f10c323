/*
 * Tests CrawlStep, which fetches one page under a set of CrawlRules and reports it as a
 * CrawlResult. crawl() returns the result directly, while start() runs in the background and
 * delivers it through the finished signal. TestHttpServer records every request, so the tests can
 * count fetches and see which HTTP method was used.
 */
#include "crawler/CrawlStep.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "foundation/Clock.h"
#include "foundation/DateText.h"
#include "support/TestHttpServer.h"

namespace {

/// A crawler set up for the site below "/site/" of the server.
CrawlRules siteRules(const TestHttpServer& server)
{
    CrawlRules rules;
    // A plain comma list. The crawler stores it wrapped in commas (",htm,php,").
    rules.extensionsCrawl = QStringLiteral("htm,php");
    rules.extensionsCheck = QStringLiteral("pdf");
    // Links outside /site/ are dropped, such as /other/x.htm.
    rules.mainUrl = server.url(QStringLiteral("/site/"));
    rules.banUrls.add(QStringLiteral("/private/"), true);
    return rules;
}

int requestsFor(const TestHttpServer& server, const QByteArray& path)
{
    int count = 0;
    for (const auto& request : server.requests())
        count += request.pathAndQuery() == path ? 1 : 0;
    return count;
}

} // namespace

TEST(CrawlStep, CrawlKeepsTheLinksThatPassTheFilters)
{
    TestHttpServer server;
    // Expected links: the page itself first, then a.htm, doc.pdf (check-only), sub/ and q.php with
    // &amp; decoded, followed by a.htm again, since duplicates stay. setup.exe has no listed
    // extension, /other/ lies outside mainUrl and private/ is banned. The noindex meta is reported
    // in robots but does not stop the links.
    const QByteArray page =
        "<html><head><title>Home</title><meta name=\"robots\" content=\"noindex\"></head>"
        "<a href=\"a.htm\"><a href=\"doc.pdf\"><a href=\"setup.exe\"><a href=\"sub/\">"
        "<a href=\"/other/x.htm\"><a href=\"q.php?a=1&amp;b=2\"><a href=\"private/p.htm\">"
        "<a href=\"a.htm\">";
    server.addPage("/site/index.htm", page);

    CrawlStep crawler;
    crawler.setRules(siteRules(server));
    EXPECT_EQ(crawler.extensionsCrawl(), QStringLiteral(",htm,php,"));
    const CrawlResult result = crawler.crawl(server.url(QStringLiteral("/site/index.htm")));

    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_FALSE(result.justChecked);
    EXPECT_EQ(result.title, QStringLiteral("Home"));
    EXPECT_EQ(result.robots, QStringLiteral("noindex"));
    EXPECT_EQ(result.pageSize, page.size());
    EXPECT_NE(result.pageHash, 0);
    EXPECT_EQ(result.links.texts(),
              QStringList({server.url(QStringLiteral("/site/index.htm")),
                           server.url(QStringLiteral("/site/a.htm")),
                           server.url(QStringLiteral("/site/doc.pdf")),
                           server.url(QStringLiteral("/site/sub/")),
                           server.url(QStringLiteral("/site/q.php?a=1&b=2")),
                           server.url(QStringLiteral("/site/a.htm"))}));
}

TEST(CrawlStep, CheckOnlyExtensionFetchesTheHeadersOnly)
{
    TestHttpServer server;
    // An upper-case .PDF still matches the check-only extension.
    server.addPage("/site/Doc.PDF", "%PDF <a href=\"a.htm\">", "application/pdf");

    CrawlStep crawler;
    crawler.setRules(siteRules(server));
    QSignalSpy done(&crawler, &CrawlStep::finished);
    ASSERT_TRUE(crawler.start(server.url(QStringLiteral("/site/Doc.PDF"))));
    ASSERT_TRUE(done.wait(10000));
    const auto result = done.first().first().value<CrawlResult>();

    EXPECT_TRUE(result.justChecked);
    EXPECT_TRUE(result.error.isEmpty());
    // The body is never downloaded: size 0, a single HEAD request, and only the URL itself as a
    // link.
    EXPECT_EQ(result.pageSize, 0);
    EXPECT_EQ(result.links.texts(), QStringList({server.url(QStringLiteral("/site/Doc.PDF"))}));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().method, QByteArray("HEAD"));
}

TEST(CrawlStep, FailedCrawlAndCrawlAgain)
{
    const QDateTime now(QDate(2008, 6, 15), QTime(12, 0));
    Clock::set([now] { return now; });
    TestHttpServer server;
    server.addPage("/site/gone.htm", "<h1>Gone away</h1><a href=\"a.htm\">");

    CrawlStep crawler;
    CrawlRules rules = siteRules(server);
    // A body containing this text counts as a failure even though the server answers normally. The
    // result is size 1, hash 0, no links and no title.
    rules.custom404 = QStringLiteral("Gone away");
    crawler.setRules(rules);
    const CrawlResult gone = crawler.crawl(server.url(QStringLiteral("/site/gone.htm")));
    EXPECT_TRUE(gone.failed());
    EXPECT_EQ(gone.error, QStringLiteral("Custom 404"));
    EXPECT_EQ(gone.pageSize, 1);
    EXPECT_EQ(gone.pageHash, 0);
    EXPECT_EQ(gone.links.count(), 0);
    EXPECT_TRUE(gone.title.isEmpty());
    // The date is stored as the UTC form of the local date serial.
    EXPECT_DOUBLE_EQ(gone.date, DateText::localToUtc(toDateSerial(now)));

    // The next project has no such text: the same URL crawls with its values.
    rules.custom404.clear();
    crawler.setRules(rules);
    // Rules are set again without the text, and the same URL is fetched anew (two requests). Its
    // two links are the page itself and a.htm.
    const CrawlResult again = crawler.crawl(server.url(QStringLiteral("/site/gone.htm")));
    EXPECT_TRUE(again.error.isEmpty());
    EXPECT_EQ(again.links.count(), 2);
    EXPECT_EQ(requestsFor(server, "/site/gone.htm"), 2);

    const CrawlResult missing = crawler.crawl(server.url(QStringLiteral("/site/missing.htm")));
    // A real 404 yields an error that starts with "HTTP-Error 404" and no links.
    EXPECT_TRUE(missing.error.startsWith(QStringLiteral("HTTP-Error 404")));
    EXPECT_EQ(missing.links.count(), 0);
    Clock::set({});
}
