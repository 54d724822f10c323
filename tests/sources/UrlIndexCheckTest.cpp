/*
 * Tests the check of which project URLs a search engine has indexed. The rule tests pin pure
 * helpers: the page and folder query texts of a URL, the request address, the host suffix, the
 * user agent chosen by a draw, and the name of a saved result page. The fixture tests drive one
 * UrlIndexCheck through its scratch database. open and prepare come first; makeQueries or addQuery
 * then fill GU_Query, startNextQuery takes a pending query and sends it to the local test server,
 * and queryFinished marks its end. The tests then read the result, query and URL tables directly.
 */
#include "sources/UrlIndexCheck.h"

#include <deque>

#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

#include <gtest/gtest.h>

#include "ImportTestSupport.h"
#include "foundation/AppPaths.h"
#include "foundation/Files.h"
#include "foundation/Settings.h"
#include "foundation/SqlDatabase.h"
#include "store/Connections.h"
#include "support/TestHttpServer.h"

TEST(UrlIndexCheckRules, QueryTextsOfAUrl)
{
    struct Case
    {
        const char* url;
        bool caseSensitive;
        const char* page;
        const char* folder;
    };

    const Case cases[] = {
        {"HTTP://Ex.COM:8080/Shop/Item.asp?id=7", false, "http://ex.com/shop/item.asp", "http://ex.com/shop"},
        {"http://ex.com:80/a/", false, "http://ex.com/a", "http://ex.com/a"},
        {"http://ex.com:443/", false, "http://ex.com", "http://ex.com"},
        {"http://ex.com/", false, "http://ex.com", "http://ex.com"},
        {"http://ex.com", false, "http://ex.com", "http://ex.com"},
        {"ex.com/a/b.html", false, "http://ex.com/a/b.html", "http://ex.com/a"},
        {"https://user@Ex.com/A/B.html", true, "https://Ex.com/A/B.html", "https://Ex.com/A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const UrlIndexCheck::QueryTexts texts =
            UrlIndexCheck::queryTexts(QString::fromLatin1(c.url), c.caseSensitive);
        EXPECT_EQ(texts.page, QString::fromLatin1(c.page));
        EXPECT_EQ(texts.folder, QString::fromLatin1(c.folder));
    }
}

TEST(UrlIndexCheckRules, RequestAgentsAndSavedPages)
{
    // Behind inurl:, the text loses its scheme and has ':', '/', '.' and '&' escaped. It is
    // followed by "+com", which matches the host's last label, and page 2 gives start=100.
    EXPECT_EQ(UrlIndexCheck::requestAddress(
                  QStringLiteral("http://engine/"), QStringLiteral("http://ex.com/shop&x"), 2),
              QStringLiteral("http://engine/search?num=100&hs=qbJ&hl=en&lr=&safe=off&c2coff=1&filter=0"
                             "&q=inurl%3Aex%2Ecom%2Fshop%26x+com&btnG=Search&start=100"));
    // hostSuffix is the last label of the host, with the port ignored, and it is empty for a host
    // without a dot.
    EXPECT_EQ(UrlIndexCheck::hostSuffix(QStringLiteral("http://www.ex.co.uk:81/a")), QStringLiteral("uk"));
    EXPECT_EQ(UrlIndexCheck::hostSuffix(QStringLiteral("http://localhost/a")), QString());

    // Each draw picks one fixed agent string; these three draws are reused below to check which
    // agent a request sent.
    EXPECT_EQ(UrlIndexCheck::randomUserAgent(0.03125),
              QStringLiteral("Mozilla/4.0 (compatible; MSIE 5.0; Windows NT; DigExt)"));
    EXPECT_EQ(UrlIndexCheck::randomUserAgent(0.09375),
              QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows 98; Win 9x 4.90)"));
    EXPECT_EQ(UrlIndexCheck::randomUserAgent(0.99),
              QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; X11; Linux i686) Opera 7.50  [en]"));

    // Numbers wrap: 1 and 100 both give $LAST_01.HTM while 99 gives $LAST_00.HTM, so names repeat.
    EXPECT_EQ(UrlIndexCheck::savedPageName(1), QStringLiteral("$LAST_01.HTM"));
    EXPECT_EQ(UrlIndexCheck::savedPageName(100), QStringLiteral("$LAST_01.HTM"));
    EXPECT_EQ(UrlIndexCheck::savedPageName(99), QStringLiteral("$LAST_00.HTM"));
}

class UrlIndexCheckTest : public ImportTest
{
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        m_project = addProject(QStringLiteral("http://ex.com/"));
        Settings::current().SearchEngineUrl = m_server.url(QString());
    }

    void addCrawledUrl(const QString& url, int include = -1, int crawl = -1)
    {
        // The URL is added with the given include flag, then its Crawl column is set; exactly one
        // row must change, so the test fails if the URL was not stored.
        addUrl(m_project, url, include);
        ASSERT_EQ(Connections::execute(QStringLiteral("UPDATE [TAB]URLs SET Crawl = ? WHERE FullURL = ?"),
                                       {crawl, url}),
                  1);
    }

    /// Rows of the scratch database, each row's columns joined by "|".
    QStringList rows(const QString& sql)
    {
        DbFileConnection db(UrlIndexCheck::databasePath(), DbOpenMode::ReadOnly);
        QSqlQuery query = SqlDatabase::run(db.db(), sql);
        QStringList result;
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values << query.value(i).toString();
            result << values.join(QLatin1Char('|'));
        }
        return result;
    }

    void runScratch(const QString& sql)
    {
        // Lets a test put the scratch tables directly into a state that would otherwise take many
        // requests to reach.
        DbFileConnection db(UrlIndexCheck::databasePath(), DbOpenMode::ReadWrite);
        ASSERT_TRUE(SqlDatabase::run(db.db(), sql).isActive()) << qPrintable(sql);
    }

    /// Runs the next query to its end; false when none was started.
    bool runNext(UrlIndexCheck& check)
    {
        // The spy is attached before the query starts, so a fast finish cannot be missed. A query
        // that does not finish within ten seconds fails the expectation but still counts as
        // started.
        QSignalSpy finished(&check, &UrlIndexCheck::queryFinished);
        if (check.startNextQuery() != QueryStart::Started)
            return false;
        EXPECT_TRUE(finished.wait(10000));
        return true;
    }

    QByteArray target(const QString& text, int page) const
    {
        // Built against a dummy host and stripped of scheme and authority, so the target matches
        // what the test server records whatever engine address is set.
        return QUrl(UrlIndexCheck::requestAddress(QStringLiteral("http://h"), text, page))
            .toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    }

    TestHttpServer m_server;
    qint32 m_project = 0;
};

TEST_F(UrlIndexCheckTest, MakeQueriesCountsUrlsOnSharedQueries)
{
    // The two ids of item.asp share one page query, and the three shop pages share one folder
    // query. The root gives a page query and a folder query with the same text. The excluded URL
    // (include 0) and the uncrawled one (Crawl 0) are left out.
    addCrawledUrl(QStringLiteral("http://ex.com/shop/item.asp?id=7"));
    addCrawledUrl(QStringLiteral("http://ex.com/shop/item.asp?id=8"));
    addCrawledUrl(QStringLiteral("http://ex.com/shop/other.asp"));
    addCrawledUrl(QStringLiteral("http://ex.com/"));
    addCrawledUrl(QStringLiteral("http://ex.com/excluded.html"), 0);
    addCrawledUrl(QStringLiteral("http://ex.com/uncrawled.html"), -1, 0);

    UrlIndexCheck check(m_project);
    ASSERT_TRUE(check.open());
    ASSERT_TRUE(check.prepare());
    int blocks = 0;
    ASSERT_TRUE(check.makeQueries([&blocks] { return ++blocks > 0; }));
    // The callback ran once for these four URLs.
    EXPECT_EQ(blocks, 1);

    EXPECT_EQ(rows(QStringLiteral(
                  "SELECT GQuery, QueryTypeId, GPageNum, URL_Count, GQueryLen, QueryState, SortOrder, "
                  "GU_MainQueryId = GU_QueryId FROM GU_Query ORDER BY GU_QueryId")),
              (QStringList{QStringLiteral("http://ex.com/shop/item.asp|1|1|2|27|0|0|1"),
                           QStringLiteral("http://ex.com/shop|2|1|3|18|0|0|1"),
                           QStringLiteral("http://ex.com/shop/other.asp|1|1|1|28|0|0|1"),
                           QStringLiteral("http://ex.com|1|1|1|13|0|0|1"),
                           QStringLiteral("http://ex.com|2|1|1|13|0|0|1")}));
    // Each URL row is stored whole, with the numbers of its two queries.
    EXPECT_EQ(rows(QStringLiteral(
                  "SELECT GU_Query1Id, GU_Query2Id, URL, StatusId FROM GU_SitemapURL ORDER BY 1, 2, 3")),
              (QStringList{QStringLiteral("1|2|http://ex.com/shop/item.asp?id=7|0"),
                           QStringLiteral("1|2|http://ex.com/shop/item.asp?id=8|0"),
                           QStringLiteral("3|2|http://ex.com/shop/other.asp|0"),
                           QStringLiteral("4|5|http://ex.com/|0")}));
}

TEST_F(UrlIndexCheckTest, CaseSensitiveProjectSharesOneQueryRow)
{
    setProjectValue(m_project, QStringLiteral("CaseSensitive"), -1);
    addCrawledUrl(QStringLiteral("http://ex.com/A.html"));
    addCrawledUrl(QStringLiteral("http://ex.com/a.html"));

    UrlIndexCheck check(m_project);
    ASSERT_TRUE(check.open());
    ASSERT_TRUE(check.prepare());
    ASSERT_TRUE(check.makeQueries());
    // A.html and a.html still count on one page query, which keeps the spelling of the URL added
    // first.
    EXPECT_EQ(rows(QStringLiteral("SELECT GQuery, URL_Count FROM GU_Query WHERE QueryTypeId = 1")),
              QStringList{QStringLiteral("http://ex.com/A.html|2")});
}

TEST_F(UrlIndexCheckTest, ChooseQueryTypeKeepsTheKindWithFewerQueries)
{
    struct Case
    {
        const char* name;
        int pages;
        int folders;
        int largePages; ///< queries counting 1000 URLs
        int largeFolders;
        int kept;
    };

    // chooseQueryType keeps the kind with fewer queries counting 1000 URLs, and deletes the other
    // kind's rows. On a tie it keeps the kind with fewer queries in all, and on a full tie the
    // page queries (type 1). For example, 2 large page queries against 1 large folder query keeps
    // the folders (2).
    const Case cases[] = {
        {"empty: page queries, nothing deleted", 0, 0, 0, 0, 1},
        {"more large page queries", 3, 5, 2, 1, 2},
        {"more large folder queries", 5, 3, 1, 2, 1},
        {"large tie: fewer in all", 3, 2, 1, 1, 2},
        {"tie in all: page queries", 2, 2, 0, 0, 1},
    };
    UrlIndexCheck check(m_project);
    ASSERT_TRUE(check.open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // prepare runs for each case; the counts checked below show that each case starts from an
        // empty query table.
        ASSERT_TRUE(check.prepare());
        for (int i = 0; i < c.pages; ++i)
            check.addQuery(QStringLiteral("http://ex.com/p%1").arg(i), UrlIndexCheck::kPageQuery, 1, -1);
        for (int i = 0; i < c.folders; ++i)
            check.addQuery(QStringLiteral("http://ex.com/f%1").arg(i), UrlIndexCheck::kFolderQuery, 1, -1);
        // Raises the first largePages page queries to a count of 1000 URLs; the next statement
        // does the same for folder queries.
        runScratch(
            QStringLiteral(
                "UPDATE GU_Query SET URL_Count = 1000 WHERE GU_QueryId IN (SELECT GU_QueryId FROM GU_Query "
                "WHERE QueryTypeId = 1 ORDER BY GU_QueryId LIMIT %1)")
                .arg(c.largePages));
        runScratch(
            QStringLiteral(
                "UPDATE GU_Query SET URL_Count = 1000 WHERE GU_QueryId IN (SELECT GU_QueryId FROM GU_Query "
                "WHERE QueryTypeId = 2 ORDER BY GU_QueryId LIMIT %1)")
                .arg(c.largeFolders));
        EXPECT_EQ(check.chooseQueryType(), c.kept);
        // When the kept kind has no queries the table is empty, so DISTINCT yields no row and the
        // join gives an empty text.
        const int keptCount = c.kept == 1 ? c.pages : c.folders;
        EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT QueryTypeId FROM GU_Query")).join(QLatin1Char(',')),
                  keptCount ? QString::number(c.kept) : QString());
        EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM GU_Query")),
                  QStringList{QString::number(keptCount)});
    }
}

TEST_F(UrlIndexCheckTest, RunsPagesFirstLongerTextsFirstFewerFailuresFirst)
{
    UrlIndexCheck check(m_project);
    ASSERT_TRUE(check.open());
    ASSERT_TRUE(check.prepare());
    const QString shortText = QStringLiteral("http://ex.com/a");
    const QString longText = QStringLiteral("http://ex.com/abc/longer");
    const QString failedText = QStringLiteral("http://ex.com/abc/longe2");
    const QString secondPage = QStringLiteral("http://ex.com/very/long/text/of/a/second/page");
    // The queries are added in an order different from the one they must run in.
    check.addQuery(shortText, 1, 1, -1);
    check.addQuery(failedText, 1, 1, -1);
    check.addQuery(secondPage, 1, 2, -1);
    check.addQuery(longText, 1, 1, -1);
    // failedText now has one recorded failure; it is exactly as long as longText.
    runScratch(QStringLiteral("UPDATE GU_Query SET SortOrder = 1 WHERE GQuery = 'http://ex.com/abc/longe2'"));
    for (const QString& text : {shortText, longText, failedText})
        m_server.addPage(target(text, 1), "<p>none</p>");
    m_server.addPage(target(secondPage, 2), "<p>none</p>");

    while (runNext(check)) {
    }
    QList<QByteArray> asked;
    for (const TestHttpRequest& request : m_server.requests())
        asked << request.target;
    // Page 1 runs before page 2, even though secondPage has the longest text. Within page 1 longer
    // texts run first, and of the equally long longText and failedText, the one without a failure
    // runs first. shortText, with no failure, still waits for the longer failedText.
    EXPECT_EQ(asked,
              (QList<QByteArray>{
                  target(longText, 1), target(failedText, 1), target(shortText, 1), target(secondPage, 2)}));
    // Every query ends done, in state 2.
    EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT QueryState FROM GU_Query")),
              QStringList{QStringLiteral("2")});
}

TEST_F(UrlIndexCheckTest, StoresResultsAndAddsTheNextPage)
{
    // The draws are consumed in order and then stay at 0.5. The first request carries the agent
    // for 0.09375, and after the 0.9 draw the second request carries the agent for 0.03125.
    std::deque<double> draws{0.5, 0.09375, 0.9, 0.03125};
    UrlIndexCheck check(m_project, [&draws] {
        const double r = draws.empty() ? 0.5 : draws.front();
        if (!draws.empty())
            draws.pop_front();
        return r;
    });
    ASSERT_TRUE(check.open());
    ASSERT_TRUE(check.prepare());
    const QString text = QStringLiteral("http://ex.com/shop");
    const qint64 id = check.addQuery(text, 2, 1, -1);
    const QByteArray page1 =
        "<!-- <p class=g><a href=\"http://ex.com/shop/hidden.html\">x</a> -->"
        "<p class=g><a href=\"http://ex.com/shop/a.html#x\">A</a><font size=-1>Text<nobr>"
        "<p class=g><a href=\"http://ex.com/shop/b.html\">B</a>"
        "<p class=g><a href=\"http://ex.com/else.html\">C</a>"
        "<p class=g><a href=\"http://ex.com.evil.test/shop/d.html\">D</a>"
        "<p class=g><a href=\"http://ex.com:8080/shop/e.html\">E</a>"
        "<p class=g><a href=\"http://ex.com@evil.test/shop/f.html\">F</a>"
        "<p class=g><a href=\"http://ex.com/shop/b.html\">B</a>"
        "<img src=/nav_next.gif>";
    m_server.addPage(target(text, 1), page1);
    m_server.addPage(target(text, 2),
                     "<p class=g><a href=\"http://ex.com/other/z.html\">Z</a><img src=/nav_next.gif>");

    ASSERT_TRUE(runNext(check));
    // The repeated b.html is stored twice. a.html, the only result followed by a <font size=-1>
    // block, is the only one marked FullyIndexed.
    EXPECT_EQ(rows(QStringLiteral("SELECT GU_QueryId, GU_MainQueryId, URLFound, FullyIndexed FROM GU_Result "
                                  "ORDER BY 1, GU_ResultId")),
              (QStringList{QStringLiteral("1|1|http://ex.com/shop/a.html|1"),
                           QStringLiteral("1|1|http://ex.com/shop/b.html|0"),
                           QStringLiteral("1|1|http://ex.com/shop/b.html|0")}));
    // The finished query is in state 2, and a pending query for page 2 was added with the first
    // query as its main query.
    EXPECT_EQ(
        rows(QStringLiteral(
            "SELECT GU_QueryId, GU_MainQueryId, GPageNum, QueryState, QueryTypeId FROM GU_Query ORDER BY 1")),
        (QStringList{QStringLiteral("1|1|1|2|2"), QStringLiteral("2|1|2|0|2")}));
    // The raw page is saved under the name for the query's id, with CRLF appended.
    EXPECT_EQ(Files::readAll(AppPaths::dataDir() + QLatin1Char('/') + UrlIndexCheck::savedPageName(id)),
              QString::fromLatin1(page1) + QStringLiteral("\r\n"))
        << "the saved page keeps its comments";

    // Page 2: nothing of the prefix, still a next page; the agent changes when the draw is above 0.8.
    ASSERT_TRUE(runNext(check));
    ASSERT_EQ(m_server.requests().size(), 2);
    EXPECT_TRUE(m_server.requests()[1].target.endsWith("&start=100"));
    EXPECT_EQ(m_server.requests()[0].header("User-Agent"), UrlIndexCheck::randomUserAgent(0.09375).toUtf8());
    EXPECT_EQ(m_server.requests()[1].header("User-Agent"), UrlIndexCheck::randomUserAgent(0.03125).toUtf8());
    // Page 2 holds only a link outside the prefix, so no result is added, yet its next-page image
    // still adds page 3.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM GU_Result")), QStringList{QStringLiteral("3")});
    EXPECT_EQ(rows(QStringLiteral("SELECT GPageNum FROM GU_Query WHERE QueryState = 0")),
              QStringList{QStringLiteral("3")});

    // The tenth page adds no eleventh.
    runScratch(QStringLiteral("UPDATE GU_Query SET GPageNum = 10 WHERE QueryState = 0"));
    m_server.addPage(target(text, 10), "<img src=/nav_next.gif>");
    ASSERT_TRUE(runNext(check));
    // After the tenth page no query is pending.
    EXPECT_EQ(check.startNextQuery(), QueryStart::NonePending);
}

TEST_F(UrlIndexCheckTest, FailedQueriesComeBackUntilTheTenthFailure)
{
    UrlIndexCheck check(m_project);
    ASSERT_TRUE(check.open());
    ASSERT_TRUE(check.prepare());
    const QString text = QStringLiteral("http://ex.com/shop");
    check.addQuery(text, 1, 1, -1);
    // A 503 answer counts as a failure.
    m_server.addRoute(target(text, 1), TestHttpRoute{503, {}, {}, "busy"});

    ASSERT_TRUE(runNext(check));
    // The failed query goes back to pending with SortOrder counting one failure. Its page was
    // still saved, as $LAST_01.HTM for query 1.
    EXPECT_EQ(rows(QStringLiteral("SELECT QueryState, SortOrder FROM GU_Query")),
              QStringList{QStringLiteral("0|1")});
    EXPECT_TRUE(QFile::exists(AppPaths::dataDir() + QStringLiteral("/$LAST_01.HTM")));

    // Nine failures are recorded, so the next one is the tenth.
    runScratch(QStringLiteral("UPDATE GU_Query SET SortOrder = 9"));
    ASSERT_TRUE(runNext(check));
    // At ten failures the query stays in state 0 but is no longer taken.
    EXPECT_EQ(check.startNextQuery(), QueryStart::NonePending);
    EXPECT_EQ(rows(QStringLiteral("SELECT QueryState, SortOrder FROM GU_Query")),
              QStringList{QStringLiteral("0|10")});
    // Nothing was stored from the error bodies.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM GU_Result")), QStringList{QStringLiteral("0")});
}

TEST_F(UrlIndexCheckTest, ATakenQueryRunsAgainAfterARestart)
{
    const QString text = QStringLiteral("http://ex.com/shop");
    {
        // The first check goes out of scope after adding the query, while the scratch file keeps
        // the query.
        UrlIndexCheck check(m_project);
        ASSERT_TRUE(check.open());
        ASSERT_TRUE(check.prepare());
        check.addQuery(text, 1, 1, -1);
    }
    // State 1 marks the query as taken, as if a run had stopped mid-request.
    runScratch(QStringLiteral("UPDATE GU_Query SET QueryState = 1"));

    UrlIndexCheck check(m_project);
    // The second check only opens the scratch database, without prepare, and finds the taken query
    // pending again.
    ASSERT_TRUE(check.open());
    m_server.addPage(target(text, 1), "<p>none</p>");
    EXPECT_TRUE(runNext(check));
    // The query then runs to done.
    EXPECT_EQ(rows(QStringLiteral("SELECT QueryState FROM GU_Query")), QStringList{QStringLiteral("2")});
}

TEST_F(UrlIndexCheckTest, ClosingDuringARequestPutsTheQueryBack)
{
    const QString text = QStringLiteral("http://ex.com/shop");
    UrlIndexCheck check(m_project);
    ASSERT_TRUE(check.open());
    ASSERT_TRUE(check.prepare());
    check.addQuery(text, 1, 1, -1);
    TestHttpRoute slow{200, {}, {}, "<p>late</p>"};
    // The 300 ms delay keeps the request open long enough for the check to be closed while it
    // waits.
    slow.delayMs = 300;
    m_server.addRoute(target(text, 1), slow);
    QSignalSpy received(&m_server, &TestHttpServer::requestReceived);

    ASSERT_EQ(check.startNextQuery(), QueryStart::Started);
    // close is called only once the server has the request, so the query is already taken.
    ASSERT_TRUE(received.wait(5000));
    check.close();
    // Closing puts the query back to pending without counting a failure, so SortOrder stays 0.
    EXPECT_EQ(rows(QStringLiteral("SELECT QueryState, SortOrder FROM GU_Query")),
              QStringList{QStringLiteral("0|0")});
}

TEST_F(UrlIndexCheckTest, WithoutSearchEngineNothingIsTaken)
{
    Settings::current().SearchEngineUrl.clear();
    UrlIndexCheck check(m_project);
    ASSERT_TRUE(check.open());
    ASSERT_TRUE(check.prepare());
    check.addQuery(QStringLiteral("http://ex.com/shop"), 1, 1, -1);
    // Without an engine address the query is not taken and stays pending, in state 0.
    EXPECT_EQ(check.startNextQuery(), QueryStart::NoSearchEngine);
    EXPECT_EQ(rows(QStringLiteral("SELECT QueryState FROM GU_Query")), QStringList{QStringLiteral("0")});
}
