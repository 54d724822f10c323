/*
 * Drives `PageFetcher` against a local `TestHttpServer` whose routes give normal pages, redirect
 * chains, delays, silence or raw byte answers. Each test fetches either at once with `getPage` or
 * with `start` and the `finished` signal, then checks the fields of `result()`. Only status 200
 * gives code 200; another status gives -1000 minus the status, so 404 gives -1404 and 204 gives
 * -1204. Other codes are -101 for a URL that is not http, -102 while a fetch is running, -103 on
 * timeout and -110 on a transport failure. -1999 marks the size cap and -1000 a brief wait with no
 * answer. Many tests reuse one fetcher, showing that a failed fetch leaves it able to fetch the
 * next page.
 */
#include "crawler/PageFetcher.h"

#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include "support/TestHttpServer.h"
#include "support/TrustedCertificate.h"

namespace {

// The user agent a fetcher uses before any options are set.
const QString kBuiltInAgent = QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)");

TestHttpRoute route(int status, const QByteArray& body, TestHttpHeaders headers = {})
{
    TestHttpRoute r;
    r.status = status;
    r.body = body;
    r.headers = std::move(headers);
    return r;
}

} // namespace

TEST(PageFetcher, ResultCodesByStatus)
{
    TestHttpServer server;
    // Redirect chains of 3, 10 and 11 hops sit on both sides of the limit of 10 redirects.
    server.addRoute("/ok",
                    route(200, "hello", {{"Content-Type", "text/html; charset=utf-8"}, {"X-Test", "1"}}));
    server.addRoute("/missing", route(404, "<h1>custom error page</h1>"));
    server.addRoute("/broken", route(500, "oops"));
    server.addRoute("/empty", route(204, ""));
    server.addRoute("/teapot", route(418, "", {}));
    server.addRedirectChain("/moved", 3, "/ok");
    server.addRedirectChain("/ten", 10, "/ok");
    server.addRedirectChain("/eleven", 11, "/ok");

    struct Case
    {
        const char* path;
        int result;
        int status;
        const char* statusText;
        const char* contents;
        const char* realPath;
        const char* errorText;
    };

    // The reason phrase becomes `statusText`; the server's answer for 418 gives "Status". After
    // redirects `realUrl` is the final page. The eleventh hop fails with every answer field left
    // empty.
    const Case kCases[] = {
        {"/ok", 200, 200, "OK", "hello", "/ok", ""},
        {"/missing",
         -1404,
         404,
         "Not Found",
         "<h1>custom error page</h1>",
         "/missing",
         "HTTP-Error 404 Not Found"},
        {"/broken",
         -1500,
         500,
         "Internal Server Error",
         "oops",
         "/broken",
         "HTTP-Error 500 Internal Server Error"},
        {"/empty", -1204, 204, "No Content", "", "/empty", "HTTP-Error 204 No Content"},
        {"/teapot", -1418, 418, "Status", "", "/teapot", "HTTP-Error 418 Status"},
        {"/moved", 200, 200, "OK", "hello", "/ok", ""},
        {"/ten", 200, 200, "OK", "hello", "/ok", ""},
        {"/eleven", -110, 0, "", "", "", "WinHTTP-Error: 10 - Max redirects reached (10)"},
    };
    // One fetcher serves every case, so each check also shows that the previous case's fields were
    // cleared.
    PageFetcher page;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(page.getPage({server.url(QString::fromLatin1(c.path))}).code, c.result);
        EXPECT_EQ(page.result().statusCode, c.status);
        EXPECT_EQ(page.result().statusText, QString::fromLatin1(c.statusText));
        EXPECT_EQ(page.result().contents, QString::fromLatin1(c.contents));
        EXPECT_EQ(page.result().realUrl,
                  *c.realPath ? server.url(QString::fromLatin1(c.realPath)) : QString());
        EXPECT_EQ(page.result().errorText, QString::fromLatin1(c.errorText));
        // Download time is above zero only when an answer with a status arrived.
        EXPECT_EQ(page.result().timeDownloadSecs > 0, c.status != 0);
    }
}

TEST(PageFetcher, KeepsHeadersAndDecodesTheBody)
{
    TestHttpServer server;
    // The charset comes from Content-Type; the UTF-8 and undeclared bodies must decode to the same
    // text as the Latin-1 one.
    server.addRoute("/latin", route(200, "caf\xe9", {{"Content-Type", "text/html; charset=iso-8859-1"}}));
    server.addRoute("/utf8", route(200, "caf\xc3\xa9", {{"Last-Modified", "Tue, 03 Mar 2026 10:00:00 GMT"}}));
    server.addRoute("/undeclared", route(200, "caf\xe9"));
    PageFetcher page;
    EXPECT_EQ(page.getPage({server.url(QStringLiteral("/latin"))}).code, 200);
    EXPECT_EQ(page.result().contents, QStringLiteral("café"));
    EXPECT_EQ(page.getPage({server.url(QStringLiteral("/utf8"))}).code, 200);
    EXPECT_EQ(page.result().contents, QStringLiteral("café"));
    EXPECT_TRUE(
        page.result().headers.contains(QStringLiteral("Last-Modified: Tue, 03 Mar 2026 10:00:00 GMT\r\n")));
    // Headers are kept as "Name: value\r\n" lines, so an exact line can be searched for.
    EXPECT_TRUE(page.result().headers.contains(QStringLiteral("Content-Length: 5\r\n")));
    EXPECT_EQ(page.getPage({server.url(QStringLiteral("/undeclared"))}).code, 200);
    EXPECT_EQ(page.result().contents, QStringLiteral("café"));
}

TEST(PageFetcher, SizeCapCountsEveryByte)
{
    TestHttpServer server;
    // 10 KB is 10 × 1024 = 10240 bytes, which fits; one byte more goes over.
    server.addRoute("/fits", route(200, QByteArray(10240, 'x')));
    server.addRoute("/over", route(200, QByteArray(10241, 'x')));
    PageFetcher page;
    FetchOptions options;
    options.MaxPageSizeKB = 10;
    page.setOptions(options);

    EXPECT_EQ(page.getPage({server.url(QStringLiteral("/fits"))}).code, 200);
    EXPECT_EQ(page.result().contents.size(), 10240);

    // Over the cap the page ends as status 999 and its contents are dropped.
    EXPECT_EQ(page.getPage({server.url(QStringLiteral("/over"))}).code, -1999);
    EXPECT_EQ(page.result().statusCode, 999);
    EXPECT_EQ(page.result().statusText, QStringLiteral("Page too large, check settings"));
    EXPECT_EQ(page.result().errorText, QStringLiteral("HTTP-Error 999 Page too large, check settings"));
    EXPECT_TRUE(page.result().contents.isEmpty());
}

TEST(PageFetcher, SizeCapStopsAStreamThatWouldNotEnd)
{
    TestHttpServer server;
    // The answer declares 100,000,000 bytes and trickles 4 KB every 10 ms. The fetch must end at
    // the 10 KB cap and close the connection, not wait for the declared length or the 60 s
    // timeout.
    TestHttpRoute endless = route(200, QByteArray(10241, 'x'));
    endless.contentLength = 100'000'000;
    endless.chunkSize = 4096;
    endless.chunkIntervalMs = 10;
    server.addRoute("/endless", endless);
    QSignalSpy closed(&server, &TestHttpServer::connectionClosed);

    PageFetcher page;
    FetchOptions options;
    options.MaxPageSizeKB = 10;
    options.TimeoutSec = 60;
    page.setOptions(options);
    EXPECT_EQ(page.getPage({server.url(QStringLiteral("/endless"))}).code, -1999);
    // The close may already have been signalled before the wait starts, so the count is checked
    // first.
    EXPECT_TRUE(closed.count() > 0 || closed.wait(10000));
}

TEST(PageFetcher, SilentServerTimesOut)
{
    TestHttpServer server;
    TestHttpRoute silent;
    // The silent route never answers, so only the 1 s timeout can end the fetch.
    silent.silent = true;
    server.addRoute("/silent", silent);

    PageFetcher page;
    FetchOptions options;
    options.TimeoutSec = 1;
    page.setOptions(options);
    QSignalSpy finished(&page, &PageFetcher::finished);
    ASSERT_TRUE(page.start({server.url(QStringLiteral("/silent"))}));
    // The result also travels as the signal's argument, which must match `result()`.
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(finished.at(0).at(0).value<FetchResult>().code, -103);
    EXPECT_EQ(page.result().code, -103);
    EXPECT_TRUE(page.result().errorText.startsWith(QStringLiteral("Timeout waiting for answer: ")));
    EXPECT_EQ(page.result().statusCode, 0);
    EXPECT_TRUE(page.result().contents.isEmpty());
    EXPECT_EQ(page.result().timeDownloadSecs, 0);
}

TEST(PageFetcher, CheckOnlySendsHead)
{
    TestHttpServer server;
    server.addPage("/file.pdf", "%PDF-1.4 a body that must not be read");
    PageFetcher page;
    // FetchMethod::Head sends HEAD, so the body the server holds is never read while its headers
    // are still kept.
    EXPECT_EQ(page.getPage({server.url(QStringLiteral("/file.pdf")), FetchMethod::Head}).code, 200);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().at(0).method, QByteArray("HEAD"));
    EXPECT_TRUE(page.result().contents.isEmpty());
    EXPECT_TRUE(page.result().headers.contains(QStringLiteral("Content-Type: text/html")));
}

TEST(PageFetcher, SendsTheUserAgentAndRefetchesItsUrl)
{
    TestHttpServer server;
    server.addPage("/", "home");
    PageFetcher page;
    EXPECT_EQ(page.getPage({server.url(QStringLiteral("/"))}).code, 200);
    EXPECT_EQ(page.options().UserAgent, kBuiltInAgent);
    EXPECT_EQ(page.result().url, server.url(QStringLiteral("/")));

    // New options act on the next fetch; refetching `result().url` asks for the same target "/"
    // with the new user agent.
    FetchOptions options = page.options();
    options.UserAgent = QStringLiteral("Quarrimondel v2.00 rev. 1");
    page.setOptions(options);
    EXPECT_EQ(page.getPage({page.result().url}).code, 200);
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests().at(0).header("User-Agent"), kBuiltInAgent.toLatin1());
    EXPECT_EQ(server.requests().at(1).header("User-Agent"), QByteArray("Quarrimondel v2.00 rev. 1"));
    EXPECT_EQ(server.requests().at(1).target, QByteArray("/"));
}

TEST(PageFetcher, RefusesWhatIsNotHttp)
{
    QTemporaryFile local;
    ASSERT_TRUE(local.open());
    local.write("secret");
    local.close();
    TestHttpServer server;
    TestHttpRoute toFile;
    toFile.status = 302;
    toFile.headers = {{"Location", QUrl::fromLocalFile(local.fileName()).toEncoded()}};
    server.addRoute("/to-file", toFile);

    // A file URL, ftp, an empty host and text that is no URL are all refused. So is a redirect
    // from http to a local file, so redirect targets are checked as well.
    const QString kUrls[] = {
        QUrl::fromLocalFile(local.fileName()).toString(),
        QStringLiteral("ftp://127.0.0.1/x"),
        QStringLiteral("http://"),
        QStringLiteral("no url at all"),
        server.url(QStringLiteral("/to-file")),
    };
    PageFetcher page;
    for (const QString& url : kUrls) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_EQ(page.getPage({url}).code, -101);
        EXPECT_TRUE(page.result().errorText.startsWith(QStringLiteral("Error in WinHTTP.Get(): ")));
        EXPECT_TRUE(page.result().contents.isEmpty());
    }
}

TEST(PageFetcher, TransportFailureTextLeavesOutTheUrl)
{
    // The server is destroyed at the end of the block, so its URL points at a port that is no
    // longer served.
    QString deadUrl;
    {
        TestHttpServer gone;
        deadUrl = gone.url(QStringLiteral("/page?user=me"));
    }
    PageFetcher page;
    EXPECT_EQ(page.getPage({deadUrl}).code, -110);
    EXPECT_TRUE(page.result().errorText.startsWith(QStringLiteral("WinHTTP-Error: ")));
    // The failure text leaves out both the host and the query.
    EXPECT_FALSE(page.result().errorText.contains(QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(page.result().errorText.contains(QStringLiteral("user=me")));
}

TEST(PageFetcher, VerifiesCertificatesAndRefusesDowngrade)
{
    const QSslConfiguration tls = TestHttpServer::selfSignedTls();
    TestHttpServer secure(tls);
    TestHttpServer plain;
    plain.addPage("/", "plain");
    secure.addPage("/", "secure");
    TestHttpRoute down;
    down.status = 302;
    down.headers = {{"Location", plain.url(QStringLiteral("/")).toLatin1()}};
    secure.addRoute("/down", down);

    PageFetcher untrusting;
    // Without the test certificate the TLS check fails before any request reaches the server.
    EXPECT_EQ(untrusting.getPage({secure.url(QStringLiteral("/"))}).code, -110);
    EXPECT_TRUE(secure.requests().isEmpty());

    TrustedCertificate trust(tls);
    PageFetcher page;
    EXPECT_EQ(page.getPage({secure.url(QStringLiteral("/"))}).code, 200);
    EXPECT_EQ(page.result().contents, QStringLiteral("secure"));
    // A redirect from https to http is refused, and the plain server gets no request.
    EXPECT_EQ(page.getPage({secure.url(QStringLiteral("/down"))}).code, -110);
    EXPECT_TRUE(page.result().errorText.contains(QStringLiteral("https to http")));
    EXPECT_TRUE(plain.requests().isEmpty());
}

TEST(PageFetcher, ProxyAsksForCredentials)
{
    TestHttpServer proxy;
    // The proxy answers the first request, sent without credentials, with a demand for them. The
    // fetcher then retries with Basic and base64 of "user:password". The target is the absolute
    // URL, so the .invalid host is never looked up.
    proxy.requireProxyAuth("crawler", "pa55-word");
    proxy.addPage("/via", "through the proxy");

    PageFetcher page;
    FetchOptions options;
    options.ProxyOn = true;
    options.ProxyServer = proxy.hostAndPort();
    options.ProxyUsername = QStringLiteral("crawler");
    options.ProxyPassword = QStringLiteral("pa55-word");
    page.setOptions(options);
    EXPECT_EQ(page.getPage({QStringLiteral("http://site.invalid/via")}).code, 200);
    EXPECT_EQ(page.result().contents, QStringLiteral("through the proxy"));
    ASSERT_GE(proxy.requests().size(), 2);
    EXPECT_EQ(proxy.requests().first().target, QByteArray("http://site.invalid/via"));
    EXPECT_TRUE(proxy.requests().first().header("Proxy-Authorization").isEmpty());
    EXPECT_EQ(proxy.requests().last().header("Proxy-Authorization"),
              "Basic " + QByteArray("crawler:pa55-word").toBase64());

    PageFetcher wrong;
    options.ProxyPassword = QStringLiteral("guessed");
    wrong.setOptions(options);
    // A wrong password ends as the proxy's 407.
    EXPECT_EQ(wrong.getPage({QStringLiteral("http://site.invalid/via")}).code, -1407);
    EXPECT_EQ(wrong.result().errorText, QStringLiteral("HTTP-Error 407 Proxy Authentication Required"));
}

TEST(PageFetcher, ProxyBypassAndProxyOff)
{
    TestHttpServer proxy;
    proxy.addPage("/page", "proxied");
    TestHttpServer site;
    site.addPage("/page", "direct");

    struct Case
    {
        bool proxyOn;
        const char* bypass;
        const char* contents;
    };

    const Case kCases[] = {
        {true, "", "proxied"},
        {true, "localhost;127.0.0.1", "direct"},
        {true, "*.example.com, 127.0.0.*", "direct"},
        {true, "<local>", "proxied"},
        {false, "", "direct"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.bypass);
        PageFetcher page;
        FetchOptions options;
        options.ProxyOn = c.proxyOn;
        options.ProxyServer = proxy.hostAndPort();
        options.ProxyBypass = QString::fromLatin1(c.bypass);
        page.setOptions(options);
        EXPECT_EQ(page.getPage({site.url(QStringLiteral("/page"))}).code, 200);
        EXPECT_EQ(page.result().contents, QString::fromLatin1(c.contents));
    }
}

TEST(PageFetcher, ProxyIsFixedByTheFirstFetch)
{
    TestHttpServer proxy;
    proxy.addPage("/page", "proxied");
    TestHttpServer site;
    site.addPage("/page", "direct");
    PageFetcher page;
    EXPECT_EQ(page.getPage({site.url(QStringLiteral("/page"))}).code, 200);
    FetchOptions options;
    options.ProxyOn = true;
    options.ProxyServer = proxy.hostAndPort();
    // The proxy set after the first fetch is ignored: the page still comes direct.
    page.setOptions(options);
    EXPECT_EQ(page.getPage({site.url(QStringLiteral("/page"))}).code, 200);
    EXPECT_EQ(page.result().contents, QStringLiteral("direct"));
}

TEST(PageFetcher, OneFetchAtATimePerObject)
{
    TestHttpServer server;
    TestHttpRoute slow = route(200, "slow");
    slow.delayMs = 200;
    server.addRoute("/slow", slow);
    server.addPage("/other", "other");

    PageFetcher page;
    QSignalSpy finished(&page, &PageFetcher::finished);
    ASSERT_TRUE(page.start({server.url(QStringLiteral("/slow"))}));
    // While the slow fetch runs a second start is refused, and `getPage` returns -102 without
    // touching the running fetch's result.
    EXPECT_FALSE(page.start({server.url(QStringLiteral("/other"))}));
    EXPECT_EQ(page.getPage({server.url(QStringLiteral("/other"))}).code, -102);
    EXPECT_EQ(page.result().url, server.url(QStringLiteral("/slow")));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(page.result().code, 200);
    EXPECT_EQ(page.result().contents, QStringLiteral("slow"));
}

TEST(PageFetcher, WithoutWaitingTakesWhatHasArrived)
{
    TestHttpServer server;
    TestHttpRoute late = route(200, "late");
    late.delayMs = 5000;
    server.addRoute("/late", late);
    PageFetcher page;
    // AnswerWait::Briefly returns after a short wait. With the answer 5 s away nothing has
    // arrived, giving -1000 and an empty result.
    EXPECT_EQ(page.getPage({server.url(QStringLiteral("/late")), FetchMethod::Get, AnswerWait::Briefly}).code,
              -1000);
    EXPECT_EQ(page.result().statusCode, 0);
    EXPECT_TRUE(page.result().contents.isEmpty());
}

TEST(PageFetcher, HostileAnswersEndAsErrorsAndTheNextPageIsFetched)
{
    TestHttpServer server;
    server.addPage("/next", "next page");
    // 20 MB of zeros packed into some 20 KB.
    server.addRoute("/bomb",
                    route(200,
                          qCompress(QByteArray(20 * 1024 * 1024, '\0'), 9).mid(4),
                          {{"Content-Encoding", "deflate"}}));
    server.addRoute("/bad-gzip", route(200, "not gzip at all", {{"Content-Encoding", "gzip"}}));

    struct Case
    {
        const char* path;
        TestRawAnswer raw; ///< empty: the route above
        int code;
        const char* errorText; ///< empty: any text
    };

    // Shared start of the two broken chunked answers.
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Each raw answer is bytes sent first plus a part the endless cases keep repeating. Headers
    // over 64 KB give error 302, a bad chunk size 303, a body shorter than its length 301, broken
    // gzip 304, and the unpacked bomb the size cap.
    const Case kCases[] = {
        {"/endless-headers",
         {"HTTP/1.1 200 OK\r\n", "X-Filler: " + QByteArray(1000, 'a') + "\r\n"},
         -110,
         "WinHTTP-Error: 302 - The answer's headers exceed 64 KB"},
        {"/endless-status-line", {"HTTP/1.1 200 ", QByteArray(1000, 'O')}, -110, ""},
        {"/endless-header-line", {"HTTP/1.1 200 OK\r\nX-Long: ", QByteArray(1000, 'a')}, -110, ""},
        {"/chunk-size-not-hex",
         {chunked + "zz\r\nhello\r\n0\r\n\r\n", {}},
         -110,
         "WinHTTP-Error: 303 - The answer's chunked encoding is broken"},
        {"/chunk-size-too-large",
         {chunked + "FFFFFFFFFFFFFFFFFFFF\r\nhello\r\n0\r\n\r\n", {}},
         -110,
         "WinHTTP-Error: 303 - The answer's chunked encoding is broken"},
        {"/truncated",
         {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly a part", {}},
         -110,
         "WinHTTP-Error: 301 - The answer ended before it was complete"},
        {"/bad-gzip", {}, -110, "WinHTTP-Error: 304 - The answer's compression is broken"},
        {"/bomb", {}, -1999, "HTTP-Error 999 Page too large, check settings"},
    };
    PageFetcher page;
    FetchOptions options;
    options.TimeoutSec = 60;
    page.setOptions(options);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        // Only cases with raw bytes add a route; "/bad-gzip" and "/bomb" use the routes above.
        if (!c.raw.bytes.isEmpty())
            server.addRawRoute(c.path, c.raw);
        EXPECT_EQ(page.getPage({server.url(QString::fromLatin1(c.path))}).code, c.code);
        // An empty expected text checks the code alone.
        if (*c.errorText) {
            EXPECT_EQ(page.result().errorText, QString::fromLatin1(c.errorText));
        }
        EXPECT_TRUE(page.result().contents.isEmpty());
        // The connection is dropped and the same fetcher goes on with the next page.
        EXPECT_EQ(page.getPage({server.url(QStringLiteral("/next"))}).code, 200);
        EXPECT_EQ(page.result().contents, QStringLiteral("next page"));
    }
    // The endless answers were read only up to their caps.
    EXPECT_LT(server.repeatedBytes(), 16 * 1024 * 1024);
}

TEST(PageFetcher, ADripOfHeadersEndsAtTheDeadlineWithTheConnectionClosed)
{
    TestHttpServer server;
    server.addRawRoute("/drip", {"HTTP/1.1 200 OK\r\n", "X-Drip: 1\r\n"});
    server.addPage("/next", "next page");
    QSignalSpy closed(&server, &TestHttpServer::connectionClosed);

    PageFetcher page;
    FetchOptions options;
    options.TimeoutSec = 1;
    page.setOptions(options);
    // A header line every so often keeps data coming, yet the 1 s deadline still ends the fetch
    // and closes the connection.
    EXPECT_EQ(page.getPage({server.url(QStringLiteral("/drip"))}).code, -103);
    EXPECT_TRUE(closed.count() > 0 || closed.wait(10000));
    const qint64 sent = server.repeatedBytes();
    EXPECT_EQ(page.getPage({server.url(QStringLiteral("/next"))}).code, 200);
    EXPECT_EQ(page.result().contents, QStringLiteral("next page"));
    // Nothing is read from the dropped connection any more.
    EXPECT_EQ(server.repeatedBytes(), sent);
}

TEST(PageFetcher, ALongReasonPhraseIsCutToOneReadableLine)
{
    TestHttpServer server;
    TestHttpRoute busy = route(503, "busy");
    // A control byte and 5000 letters follow "Busy". The control byte becomes a space and the text
    // is cut to 199 characters: "Busy " plus 194 "x", then "…".
    busy.reason = "Busy\x01" + QByteArray(5000, 'x');
    server.addRoute("/busy", busy);
    PageFetcher page;
    EXPECT_EQ(page.getPage({server.url(QStringLiteral("/busy"))}).code, -1503);
    EXPECT_EQ(page.result().statusText, QStringLiteral("Busy ") + QString(194, u'x') + QStringLiteral("…"));
    EXPECT_EQ(page.result().errorText, QStringLiteral("HTTP-Error 503 ") + page.result().statusText);
}

// Two different lengths leave no way to know where the answer ends: an error, and the connection is not
// used again. A length repeated with the same number, however written, is no conflict.
TEST(PageFetcher, TwoDifferentContentLengthsAreAnError)
{
    // The whole page; each case adds a second length after the correct one.
    const QByteArray page = "<html><head><title>Two lengths</title></head><body>x</body></html>";

    struct Case
    {
        const char* path;
        TestHttpHeaders extra; ///< sent after the Content-Length of the whole page
        int code;
    };

    // "5", or a list holding another number, conflicts. The same number, in a list, with another
    // header case or with leading zeros does not. "00" plus the length, followed by ", 5", still
    // conflicts.
    const Case kCases[] = {
        {"/five", {{"Content-Length", "5"}}, -110},
        {"/list", {{"Content-Length", QByteArray::number(page.size()) + ", 5"}}, -110},
        {"/same", {{"Content-Length", QByteArray::number(page.size())}}, 200},
        {"/same-list",
         {{"content-length", QByteArray::number(page.size()) + " , " + QByteArray::number(page.size())}},
         200},
        {"/same-number", {{"Content-Length", "0" + QByteArray::number(page.size())}}, 200},
        {"/zeros-then-another", {{"Content-Length", "00" + QByteArray::number(page.size()) + ", 5"}}, -110},
    };
    TestHttpServer server;
    PageFetcher fetcher;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        server.addRoute(c.path, route(200, page, c.extra));
        // The close count before the fetch shows that exactly one connection closes for each
        // failing case.
        const int closedBefore = server.closedConnections();
        QSignalSpy closed(&server, &TestHttpServer::connectionClosed);
        EXPECT_EQ(fetcher.getPage({server.url(QString::fromLatin1(c.path))}).code, c.code);
        if (c.code == 200) {
            EXPECT_EQ(fetcher.result().contents, QString::fromLatin1(page));
            continue;
        }
        EXPECT_EQ(fetcher.result().errorText,
                  QStringLiteral("WinHTTP-Error: 305 - The answer gives two different lengths"));
        EXPECT_TRUE(fetcher.result().contents.isEmpty());
        EXPECT_TRUE(closed.count() > 0 || closed.wait(10000));
        EXPECT_EQ(server.closedConnections(), closedBefore + 1);
    }
}

// A server that closes the connection before the blank line that ends its headers has sent no answer that
// can be read, however well its first lines looked: a failed fetch, never a page without contents. Headers
// that did end make a page, whether a length or the close ends its body.
TEST(PageFetcher, AnAnswerCutOffInItsHeadersIsAFailedFetch)
{
    struct Case
    {
        const char* path;
        QByteArray bytes; ///< sent as they are, then the connection is closed
        bool secure;
        int code;
        const char* contents;
    };

    // Answers cut before the blank line fail, over TLS as well. A body ended by the close, a body
    // ended by its length, and a 100 answer followed by the page each give 200.
    const Case kCases[] = {
        {"/status-line", "HTTP/1.1 200 OK\r\n", false, -110, ""},
        {"/some-headers", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nX-Test: 1\r\n", false, -110, ""},
        {"/redirect", "HTTP/1.1 302 Found\r\nLocation: /next\r\n", false, -110, ""},
        {"/secure", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n", true, -110, ""},
        {"/body-until-close",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\nup to the close",
         false,
         200,
         "up to the close"},
        {"/whole", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nwhole", false, 200, "whole"},
        // The headers of an interim answer end with their own blank line; the final answer's count.
        {"/interim-then-page",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\npage",
         false,
         200,
         "page"},
    };
    const QSslConfiguration tls = TestHttpServer::selfSignedTls();
    TrustedCertificate trust(tls);
    TestHttpServer plain;
    TestHttpServer secure(tls);
    plain.addPage("/next", "next page");
    // The one error text for every cut-off answer.
    const QString unreadable = QStringLiteral("WinHTTP-Error: 399 - The server's answer could not be read");
    PageFetcher page;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        TestHttpServer& server = c.secure ? secure : plain;
        server.addRawRoute(c.path, {c.bytes, {}});
        EXPECT_EQ(page.getPage({server.url(QString::fromLatin1(c.path))}).code, c.code);
        EXPECT_EQ(page.result().contents, QString::fromLatin1(c.contents));
        EXPECT_EQ(page.result().errorText, c.code == 200 ? QString() : unreadable);
        EXPECT_EQ(page.result().statusCode, c.code == 200 ? 200 : 0);
    }
    // The cut redirect's target, a whole page, was never asked for.
    for (const TestHttpRequest& request : plain.requests())
        EXPECT_NE(request.target, QByteArray("/next"));
}
