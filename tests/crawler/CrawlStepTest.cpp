#include "crawler/CrawlStep.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "foundation/Clock.h"
#include "foundation/DateText.h"
#include "support/TestHttpServer.h"

namespace {

/// A crawler set up for the site below "/site/" of the server.
void setUpProject(CrawlStep& crawler, const TestHttpServer& server)
{
    crawler.setExtentionsCrawl(QStringLiteral("htm,php"));
    crawler.setExtentionsCheck(QStringLiteral("pdf"));
    crawler.UrlMain = server.url(QStringLiteral("/site/"));
    crawler.SetBanUrls.add(QStringLiteral("/private/"), true);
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
    const QByteArray page =
        "<html><head><title>Home</title><meta name=\"robots\" content=\"noindex\"></head>"
        "<a href=\"a.htm\"><a href=\"doc.pdf\"><a href=\"setup.exe\"><a href=\"sub/\">"
        "<a href=\"/other/x.htm\"><a href=\"q.php?a=1&amp;b=2\"><a href=\"private/p.htm\">"
        "<a href=\"a.htm\">";
    server.addPage("/site/index.htm", page);

    CrawlStep crawler;
    setUpProject(crawler, server);
    EXPECT_EQ(crawler.extensionsCrawl(), QStringLiteral(",htm,php,"));
    crawler.crawl(server.url(QStringLiteral("/site/index.htm")));

    EXPECT_TRUE(crawler.UrlError.isEmpty());
    EXPECT_FALSE(crawler.UrlJustChecked);
    EXPECT_EQ(crawler.UrlTitle, QStringLiteral("Home"));
    EXPECT_EQ(crawler.UrlRobots, QStringLiteral("noindex"));
    EXPECT_EQ(crawler.UrlPageSize, page.size());
    EXPECT_NE(crawler.UrlPageHash, 0);
    EXPECT_EQ(crawler.UrlLinks.texts(),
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
    server.addPage("/site/Doc.PDF", "%PDF <a href=\"a.htm\">", "application/pdf");

    CrawlStep crawler;
    setUpProject(crawler, server);
    QSignalSpy done(&crawler, &CrawlStep::finished);
    ASSERT_TRUE(crawler.start(server.url(QStringLiteral("/site/Doc.PDF"))));
    ASSERT_TRUE(done.wait(10000));

    EXPECT_TRUE(crawler.UrlJustChecked);
    EXPECT_TRUE(crawler.UrlError.isEmpty());
    EXPECT_EQ(crawler.UrlPageSize, 0);
    EXPECT_EQ(crawler.UrlLinks.texts(), QStringList({server.url(QStringLiteral("/site/Doc.PDF"))}));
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
    setUpProject(crawler, server);
    crawler.Custom404 = QStringLiteral("Gone away");
    crawler.crawl(server.url(QStringLiteral("/site/gone.htm")));
    EXPECT_EQ(crawler.UrlError, QStringLiteral("Custom 404"));
    EXPECT_EQ(crawler.UrlPageSize, 1);
    EXPECT_EQ(crawler.UrlPageHash, 0);
    EXPECT_EQ(crawler.UrlLinks.count(), 0);
    EXPECT_TRUE(crawler.UrlTitle.isEmpty());
    EXPECT_DOUBLE_EQ(crawler.UrlDate, DateText::localToUtc(toDateSerial(now)));

    // The next project has no such text: an empty argument crawls the same URL again with its values.
    crawler.Custom404.clear();
    crawler.crawl();
    EXPECT_TRUE(crawler.UrlError.isEmpty());
    EXPECT_EQ(crawler.UrlLinks.count(), 2);
    EXPECT_EQ(requestsFor(server, "/site/gone.htm"), 2);

    crawler.crawl(server.url(QStringLiteral("/site/missing.htm")));
    EXPECT_TRUE(crawler.UrlError.startsWith(QStringLiteral("HTTP-Error 404")));
    EXPECT_EQ(crawler.UrlLinks.count(), 0);
    Clock::set({});
}
