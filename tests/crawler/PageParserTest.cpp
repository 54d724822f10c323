#include "crawler/PageParser.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "support/TestHttpServer.h"
#include "support/ZoneAndClock.h"

namespace {

const QString kPage = QStringLiteral("http://ex.com/dir/page.htm");

QStringList linksAfterTheFirst(const ParsedPage& page)
{
    return page.links.texts().mid(1);
}

QStringList texts(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* text : list)
        result << QString::fromUtf8(text);
    return result;
}

/// A fixed "now" and a fixed zone one hour east of UTC without daylight saving, for the test's lifetime.
class FixedTimeAndZone : public ZoneAndClock
{
public:
    explicit FixedTimeAndZone(const QDateTime& now)
        : ZoneAndClock("XXX-1", now)
    {
    }
};

DateSerial serial(int year, int month, int day, int hour = 0, int minute = 0)
{
    return toDateSerial(QDateTime(QDate(year, month, day), QTime(hour, minute)));
}

} // namespace

TEST(PageParser, LinkGrammar)
{
    struct Case
    {
        const char* html;
        std::initializer_list<const char*> links;
    };

    const Case kCases[] = {
        {"<a href=\"a.htm\">", {"http://ex.com/dir/a.htm"}},
        {"<a href='b.htm'>", {"http://ex.com/dir/b.htm"}},
        {"<a href=c.htm class=x>", {"http://ex.com/dir/c.htm"}},
        {"<a href=f.htm>", {"http://ex.com/dir/f.htm"}},
        {"<A HREF=\"/root.htm\">", {"http://ex.com/root.htm"}},
        {"<img src = \"d.png\">", {"http://ex.com/dir/d.png"}},
        // An apostrophe that never closes before the ">" is dropped from the value.
        {"<a href='e.htm>", {"http://ex.com/dir/e.htm"}},
        {"<a href=\"#top\">", {"http://ex.com/dir/page.htm"}},
        {"<a href=\"page2.htm#part\">", {"http://ex.com/dir/page2.htm"}},
        {"<a href=\"http://other.org/x\">", {"http://other.org/x"}},
        // Short script fragments go; a call of 16 characters or more is taken like any link.
        {"<a href=\"go(1);\"><img src=\"{a}\">", {}},
        {"<a href=\"javascript:go();\">", {"javascript:go();"}},
        {"<a href=\"?\"><a href=\"a[i]=1\">", {}},
        // Line breaks and tabs never reach a link.
        {"<a href=\"\ng.htm\"><a href=\"h\t.htm\">", {"http://ex.com/dir/g.htm", "http://ex.com/dir/h.htm"}},
        {"<a href=\"\"><a href= >", {}},
        // Without a ">" after it a pattern ends the scan.
        {"<a href=\"i.htm\"><a href=\"j.htm\"", {"http://ex.com/dir/i.htm"}},
        // Every occurrence counts, in order, duplicates kept, also in text and scripts.
        {"<a href=k.htm>k.src=\"l.gif\";<a href=k.htm>",
         {"http://ex.com/dir/k.htm", "http://ex.com/dir/l.gif", "http://ex.com/dir/k.htm"}},
        // Other "=" signs around the patterns; a pattern at the very start; any attribute that ends in one.
        {"src=m.gif><p a=b c==d>=<img Src =n.gif>", {"http://ex.com/dir/m.gif", "http://ex.com/dir/n.gif"}},
        {"<img data-src=\"o.gif\" hre=f href  =x><a href =p.htm>",
         {"http://ex.com/dir/o.gif", "http://ex.com/dir/p.htm"}},
    };
    PageParser parser;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        const ParsedPage page = parser.parseText(kPage, kPage, QString(), QString::fromUtf8(c.html));
        EXPECT_EQ(page.result, c.links.size() + 1);
        EXPECT_EQ(page.links.item(1), kPage);
        EXPECT_EQ(linksAfterTheFirst(page), texts(c.links));
    }
}

TEST(PageParser, CommentsHideLinksOnlyWhenRemoved)
{
    const QString page = QStringLiteral("<a href=\"a.htm\"><!-- <a href=\"old.htm\"> --><a href=\"b.htm\">");
    PageParser parser;

    const ParsedPage kept = parser.parseText(kPage, kPage, QString(), page);
    EXPECT_EQ(linksAfterTheFirst(kept),
              texts({"http://ex.com/dir/a.htm", "http://ex.com/dir/old.htm", "http://ex.com/dir/b.htm"}));

    parser.setParseOptions(ParseOptions{QString(), true});
    const ParsedPage removed = parser.parseText(kPage, kPage, QString(), page);
    EXPECT_EQ(linksAfterTheFirst(removed), texts({"http://ex.com/dir/a.htm", "http://ex.com/dir/b.htm"}));
    // Size and hash describe the page as it arrived.
    EXPECT_EQ(removed.pageSize, page.size());
    EXPECT_EQ(removed.pageSize, kept.pageSize);
    EXPECT_EQ(removed.pageHash, kept.pageHash);
    EXPECT_NE(removed.pageHash, 0);
}

TEST(PageParser, HeadFields)
{
    struct Case
    {
        const char* html;
        QString ParsedPage::*field;
        const char* value;
    };

    const Case kCases[] = {
        {"<head><title>A &amp; B &eacute;</title></head>", &ParsedPage::title, "A & B &eacute;"},
        {"<head><TITLE>\r\n Up  \r\n</TITLE></head>", &ParsedPage::title, "Up"},
        // Only the bare tag counts.
        {"<head><title lang=\"en\">X</title></head>", &ParsedPage::title, ""},
        {"<head><!-- <title>Old</title> --><title>New</title></head>", &ParsedPage::title, "New"},
        // Without "</head>" the whole page is the head; with it, what follows is not.
        {"<body><title>Late</title>", &ParsedPage::title, "Late"},
        {"<head></HeAd><title>Body</title>", &ParsedPage::title, ""},
        // The last "</head>" counts, also among characters that share a byte with "<".
        {"<head><title>T</title></head>\xE3\xB0\xBC\xC4\xBC</head><title>U</title></head>\xE3\xB0\xBC",
         &ParsedPage::title,
         "T"},
        {"<meta content=\"Before &quot;name&quot;\" name=\"description\">",
         &ParsedPage::description,
         "Before \"name\""},
        {"<meta name=\"keywords\" content=\"a, b\">", &ParsedPage::keywords, "a, b"},
        {"<meta NAME=\"robots\" CONTENT=\"noindex,follow\">", &ParsedPage::robots, "noindex,follow"},
        {"<meta name='robots' content='noindex'>", &ParsedPage::robots, ""},
        {"<base href=\"http://other.com/x/\">", &ParsedPage::base, "http://other.com/x/"},
        {"<BASE HREF='https://other.com/y/'>", &ParsedPage::base, "https://other.com/y/"},
        {"<base href=\"/x/\">", &ParsedPage::base, "http://ex.com/moved/page.htm"},
    };
    PageParser parser;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        const ParsedPage page = parser.parseText(
            kPage, QStringLiteral("http://ex.com/moved/page.htm"), QString(), QString::fromUtf8(c.html));
        EXPECT_EQ(page.*c.field, QString::fromUtf8(c.value));
    }
}

TEST(PageParser, LinksResolveAgainstTheBaseAndStartWithTheRequestedUrl)
{
    PageParser parser;
    const ParsedPage plain = parser.parseText(kPage,
                                              QStringLiteral("http://ex.com/moved/index.htm"),
                                              QString(),
                                              QStringLiteral("<a href=\"a.htm\">"));
    EXPECT_EQ(plain.links.texts(), QStringList({kPage, QStringLiteral("http://ex.com/moved/a.htm")}));

    const ParsedPage based = parser.parseText(
        kPage,
        QStringLiteral("http://ex.com/moved/index.htm"),
        QString(),
        QStringLiteral("<head><base href=\"http://cdn.ex.com/b/\"></head><a href=\"a.htm\">"));
    // The base tag's href is a link like any other.
    EXPECT_EQ(
        based.links.texts(),
        QStringList(
            {kPage, QStringLiteral("http://cdn.ex.com/b/"), QStringLiteral("http://cdn.ex.com/b/a.htm")}));
}

TEST(PageParser, ChangeDate)
{
    // Now: 15 June 2008, 12:00 local = 11:00 UTC.
    FixedTimeAndZone time(QDateTime(QDate(2008, 6, 15), QTime(12, 0)));
    const QString lastModified =
        QStringLiteral("Date: x\r\nLast-Modified: Fri, 28 Dec 2007 10:30:00 GMT\r\n");
    const DateSerial server = serial(2007, 12, 28, 10, 30);

    struct Case
    {
        const char* meta;
        DateSerial metaDate;
        DateSerial chosen;
    };

    const Case kCases[] = {
        // Meta dates are local time; they are kept in UTC like the server's.
        {"<meta name=\"date\" content=\"2008-01-05T10:00:00+01:00\">",
         serial(2008, 1, 5, 9),
         serial(2008, 1, 5, 9)},
        // A W3C text without a zone is UTC.
        {"<meta name=\"date\" content=\"2008-01-05\">", serial(2008, 1, 5), serial(2008, 1, 5)},
        {"<meta name=\"DC.date\" content=\"2008-02-01\" scheme=\"W3CDTF\">",
         serial(2008, 2, 1),
         serial(2008, 2, 1)},
        {"<meta name=\"DC.date\" content=\"(scheme=W3CDTF) 2008-02-01\">",
         serial(2008, 2, 1),
         serial(2008, 2, 1)},
        // Digits only: year, month and day, a local date (the zone here is one hour east of UTC).
        {"<meta name=\"date\" content=\"20080105\">", serial(2008, 1, 4, 23), serial(2008, 1, 4, 23)},
        {"<meta name=\"date\" content=\"Tue, 01 Apr 2008 08:00:00 GMT\">",
         serial(2008, 4, 1, 8),
         serial(2008, 4, 1, 8)},
        // A later name with a plausible date wins.
        {"<meta name=\"date\" content=\"2008-01-05\"><meta name=\"dc.date.modified\" content=\"2008-03-01\">",
         serial(2008, 3, 1),
         serial(2008, 3, 1)},
        // Years after this one and up to 1990 are not taken; a date later this year is kept but not used.
        {"<meta name=\"date\" content=\"2009-01-05\">", 0, server},
        {"<meta name=\"date\" content=\"1990-06-01\">", 0, server},
        {"<meta name=\"date\" content=\"2008-12-01\">", serial(2008, 12, 1), server},
        {"<meta name=\"date\" content=\"soon\">", 0, server},
        {"<title>no date</title>", 0, server},
    };
    PageParser parser;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.meta);
        const ParsedPage page = parser.parseText(kPage, kPage, lastModified, QString::fromUtf8(c.meta));
        EXPECT_DOUBLE_EQ(page.serverDateChanged, server);
        EXPECT_NEAR(page.metaDateChanged, c.metaDate, 1e-6);
        EXPECT_NEAR(page.dateChanged, c.chosen, 1e-6);
    }
}

TEST(PageParser, ServerHeaderWithoutDateLeavesTheDate)
{
    PageParser parser;
    const ParsedPage page =
        parser.parseText(kPage, kPage, QStringLiteral("Content-Type: text/html\r\n"), QString());
    const DateSerial unset = serial(1900, 1, 1);
    EXPECT_DOUBLE_EQ(page.serverDateChanged, unset);
    EXPECT_DOUBLE_EQ(page.dateChanged, unset);

    EXPECT_FALSE(PageParser::serverDate(QStringLiteral("Last-Modified: not a date\nX: y")).has_value());
    // Lines ended by LF alone are read as well as CR LF ones.
    const std::optional<DateSerial> server =
        PageParser::serverDate(QStringLiteral("last-modified: Fri, 28 Dec 2007 10:30:00 GMT\nX: y"));
    ASSERT_TRUE(server.has_value());
    EXPECT_GT(*server, serial(2007, 12, 27));
    EXPECT_LT(*server, serial(2007, 12, 29));
}

TEST(PageParser, CustomNotFoundPageMatchesItsExactCase)
{
    PageParser parser;
    parser.setParseOptions(ParseOptions{QStringLiteral("Page Not Found"), false});

    const ParsedPage notFound =
        parser.parseText(kPage, kPage, QString(), QStringLiteral("<h1>Page Not Found</h1><a href=x.htm>"));
    EXPECT_EQ(notFound.result, -1404);
    EXPECT_EQ(notFound.errorText, QStringLiteral("Custom 404"));
    EXPECT_EQ(notFound.links.count(), 0);
    EXPECT_EQ(notFound.pageSize, 1);

    const ParsedPage found =
        parser.parseText(kPage, kPage, QString(), QStringLiteral("<h1>page not found</h1><a href=x.htm>"));
    EXPECT_EQ(found.result, 2);
    EXPECT_TRUE(found.errorText.isEmpty());
}

TEST(PageParser, ParsePageFetchesAndParses)
{
    TestHttpServer server;
    server.addPage("/dir/page.htm", "<html><head><title>T</title></head><a href=\"a.htm\"><a href=\"/b\">");
    server.addRedirectChain("/old.htm", 1, "/dir/page.htm");
    server.addPage("/lost.htm", "<p>Sorry, nothing here</p>");

    PageParser parser;
    const ParsedPage moved = parser.parsePage(server.url(QStringLiteral("/old.htm")));
    EXPECT_EQ(moved.result, 3);
    EXPECT_EQ(moved.title, QStringLiteral("T"));
    EXPECT_EQ(moved.realUrl, server.url(QStringLiteral("/dir/page.htm")));
    // The requested URL comes first; the links resolve against where the page really is.
    EXPECT_EQ(moved.links.texts(),
              QStringList({server.url(QStringLiteral("/old.htm")),
                           server.url(QStringLiteral("/dir/a.htm")),
                           server.url(QStringLiteral("/b"))}));

    const ParsedPage missing = parser.parsePage(server.url(QStringLiteral("/missing.htm")));
    EXPECT_EQ(missing.result, -1404);
    EXPECT_TRUE(missing.errorText.startsWith(QStringLiteral("HTTP-Error 404")));
    EXPECT_EQ(missing.links.count(), 0);
    EXPECT_EQ(missing.pageSize, 1);

    parser.setParseOptions(ParseOptions{QStringLiteral("nothing here"), false});
    const ParsedPage lost = parser.parsePage(server.url(QStringLiteral("/lost.htm")));
    EXPECT_EQ(lost.result, -1404);
    EXPECT_EQ(lost.errorText, QStringLiteral("Custom 404"));
}

TEST(PageParser, JustCheckFetchesTheHeadersOnly)
{
    TestHttpServer server;
    server.addPage("/file.pdf", "%PDF-1.4 <a href=\"x.htm\">");

    PageParser parser;
    const QString url = server.url(QStringLiteral("/file.pdf"));
    QSignalSpy done(&parser, &PageParser::finished);
    ASSERT_TRUE(parser.start(url, FetchMethod::Head));
    EXPECT_FALSE(parser.start(url, FetchMethod::Head));
    ASSERT_TRUE(done.wait(10000));
    const auto page = done.first().first().value<ParsedPage>();
    EXPECT_EQ(page.result, 1);
    EXPECT_EQ(page.pageSize, 0);
    EXPECT_EQ(page.pageHash, 0);
    EXPECT_EQ(page.links.texts(), QStringList({url}));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().method, QByteArray("HEAD"));
}
