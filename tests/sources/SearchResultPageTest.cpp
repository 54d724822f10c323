#include "sources/SearchResultPage.h"

#include <QStringList>

#include <gtest/gtest.h>

#include "sources/UrlScope.h"

namespace {

QString joined(const SearchResultPage::Parsed& parsed)
{
    QStringList links;
    for (const SearchResultPage::Found& found : parsed.links)
        links << (found.hasSnippet ? QStringLiteral("+") : QStringLiteral("-")) + found.url;
    return links.join(QLatin1Char(' '));
}

} // namespace

TEST(SearchResultPage, KeepsOnlyLinksOfTheQuerysSchemeHostAndPort)
{
    struct Case
    {
        const char* link;
        const char* prefix;
        bool kept;
    };

    const Case cases[] = {
        {"http://127.0.0.1:18200/a.html", "http://127.0.0.1:18200/", true},
        {"http://127.0.0.1:18200", "http://127.0.0.1:18200/", true},
        {"http://127.0.0.1:18200?q=1", "http://127.0.0.1:18200/", true},
        {"HTTP://Ex.COM/Shop/x", "http://ex.com/shop", true},
        {"http://ex.com:80/shop/x", "http://ex.com/shop", true},
        {"https://ex.com:443/x", "https://ex.com/", true},
        {"http://127.0.0.1:18200.evil.test/a.html", "http://127.0.0.1:18200/", false},
        {"http://127.0.0.1:182000/a.html", "http://127.0.0.1:18200/", false},
        {"http://127.0.0.1:18200@127.0.0.2:18201/a.html", "http://127.0.0.1:18200/", false},
        {"http://user@127.0.0.1:18200/a.html", "http://127.0.0.1:18200/", false},
        {"http://127.0.0.1/a.html", "http://127.0.0.1:18200/", false},
        {"http://127.0.0.1:18201/a.html", "http://127.0.0.1:18200/", false},
        {"https://127.0.0.1:18200/a.html", "http://127.0.0.1:18200/", false},
        {"http://ex.com.evil.test/shop/x", "http://ex.com/shop", false},
        // A site root's query has no final "/": it still keeps only its own host.
        {"http://ex.com/x", "http://ex.com", true},
        {"http://ex.com.evil.test/x", "http://ex.com", false},
        {"http://ex.com:8080/x", "http://ex.com", false},
        {"http://ex.com:8080/shop/x", "http://ex.com/shop", false},
        {"http://ex.com/other/x", "http://ex.com/shop", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(UrlScope::isUnder(QString::fromLatin1(c.link), QString::fromLatin1(c.prefix), false),
                  c.kept);
    }
    EXPECT_FALSE(UrlScope::isUnder(
        QStringLiteral("http://ex.com/Shop/x"), QStringLiteral("http://ex.com/shop"), true));

    // A kept link with a control character is refused and counted.
    const SearchResultPage::Parsed parsed = SearchResultPage::parse(
        QStringLiteral(
            "<p class=g><a href=\"http://ex.com/a&#1;b\">A</a><p class=g><a href=\"http://ex.com/c\">C</a>"),
        QStringLiteral("http://engine/"),
        QStringLiteral("http://ex.com/"));
    EXPECT_EQ(joined(parsed), QStringLiteral("-http://ex.com/c"));
    EXPECT_EQ(parsed.refused, 1);
}

TEST(SearchResultPage, KeepsTheEntriesInsideTheQueryWithTheirSnippetMark)
{
    struct Case
    {
        const char* name;
        const char* page;
        const char* links; ///< "+" or "-" and the URL, separated by blanks
        bool more;
    };

    const Case cases[] = {
        {"snippet",
         "<p class=g><a href=\"http://ex.com/shop/a.html\">A</a><br><font size=-1>Some "
         "<b>text</b><br><nobr>x",
         "+http://ex.com/shop/a.html",
         false},
        {"tags and blanks only are no snippet",
         "<p class=g><a href=\"http://ex.com/shop/b.html\">B</a><font size=-1> <b> </b> <nobr>",
         "-http://ex.com/shop/b.html",
         false},
        {"no nobr after the snippet",
         "<p class=g><a href=\"http://ex.com/shop/b.html\">B</a><font size=-1>t",
         "-http://ex.com/shop/b.html",
         false},
        {"an entry inside a comment",
         "<!-- <p class=g><a href=\"http://ex.com/shop/c.html\">C</a> --><p>",
         "",
         false},
        {"no href", "<p class=g><a name=\"x\">X</a>", "", false},
        {"no closing quote", "<p class=g><a href=\"http://ex.com/shop/d.html>D</a>", "", false},
        {"fragment",
         "<p class=g><a href=\"http://ex.com/shop/e.html#part\">E</a>",
         "-http://ex.com/shop/e.html",
         false},
        {"a duplicate kept",
         "<p class=g><a href=\"http://ex.com/shop/f.html\">F</a><p class=g><a "
         "href=\"http://ex.com/shop/f.html\">F</a>",
         "-http://ex.com/shop/f.html -http://ex.com/shop/f.html",
         false},
        {"outside the prefix; the prefix in another case",
         "<p class=g><a href=\"http://ex.com/other.html\">O</a><p class=g><a "
         "href=\"HTTP://EX.COM/SHOP/G.html\">G</a>",
         "-HTTP://EX.COM/SHOP/G.html",
         false},
        {"entities decoded",
         "<p class=g><a href=\"http://ex.com/shop/h.asp?a=1&amp;b=2\">H</a>",
         "-http://ex.com/shop/h.asp?a=1&b=2",
         false},
        {"relative link resolved against the page",
         "<p class=g><a href=\"/shop/i.html\">I</a>",
         "-http://ex.com/shop/i.html",
         false},
        {"next-page marker",
         "<p class=g><a href=\"http://ex.com/shop/j.html\">J</a><img src=/nav_next.gif>",
         "-http://ex.com/shop/j.html",
         true},
        {"next-page marker in a comment", "<!-- <img src=/nav_next.gif> -->", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchResultPage::Parsed parsed =
            SearchResultPage::parse(QString::fromUtf8(c.page),
                                    QStringLiteral("http://ex.com/search?q=1"),
                                    QStringLiteral("http://ex.com/shop"));
        EXPECT_EQ(joined(parsed), QString::fromUtf8(c.links));
        EXPECT_EQ(parsed.hasMoreResults, c.more);
    }
}
