/*
 * Tests the extension-list helpers and the full link filter. `storedList` wraps a comma list in
 * commas at both ends, `combinedList` joins two such lists, `listContains` finds whole entries in
 * any letter case, and `urlExtension` takes the extension of a URL's last path segment. The chain
 * test reuses one `Rules` object for every link and expects either the kept, normalised link or an
 * empty optional.
 */
#include "crawler/LinkFilter.h"

#include <gtest/gtest.h>

namespace {

// Builds a TextList with each text added with the flag true.
TextList listOf(const QStringList& texts)
{
    TextList list;
    for (const QString& text : texts)
        list.add(text, true);
    return list;
}

} // namespace

TEST(LinkFilter, ExtensionLists)
{
    // With commas at both ends a whole entry is found and a prefix is not: "HTML" is found, "ht"
    // is not.
    EXPECT_EQ(LinkFilter::storedList(QStringLiteral("htm,html")), QStringLiteral(",htm,html,"));
    EXPECT_EQ(LinkFilter::combinedList(LinkFilter::storedList(QStringLiteral("htm,html")),
                                       LinkFilter::storedList(QStringLiteral("pdf"))),
              QStringLiteral(",htm,html,pdf,"));
    // Two empty lists combine to a lone ",", in which even an empty text is not found.
    EXPECT_EQ(LinkFilter::combinedList(LinkFilter::storedList(QString()), LinkFilter::storedList(QString())),
              QStringLiteral(","));

    EXPECT_TRUE(LinkFilter::listContains(QStringLiteral(",htm,html,"), QStringLiteral("HTML")));
    EXPECT_FALSE(LinkFilter::listContains(QStringLiteral(",htm,html,"), QStringLiteral("ht")));
    EXPECT_FALSE(LinkFilter::listContains(QStringLiteral(","), QString()));

    struct Case
    {
        const char* url;
        const char* extension;
    };

    // The query is ignored ("x=1.2" gives no "2"), only the last point counts (".tar.gz" gives
    // "gz") and letter case is kept. A point in a folder name, or no path at all, gives no
    // extension.
    const Case kCases[] = {
        {"http://ex.com/a/b.HTM?x=1.2", "HTM"},
        {"http://ex.com/x.tar.gz", "gz"},
        {"http://ex.com/a.b/", ""},
        {"http://ex.com/a.b/c", ""},
        {"http://ex.com", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(LinkFilter::urlExtension(QString::fromUtf8(c.url)), QString::fromUtf8(c.extension));
    }
}

TEST(LinkFilter, Chain)
{
    // The allowed extensions are the crawl list plus the check-only "pdf". One ban entry, one
    // dropped-parameter entry and one removed parameter are set on top.
    LinkFilter::Rules rules;
    rules.extensions = LinkFilter::combinedList(LinkFilter::storedList(QStringLiteral("htm,html,php")),
                                                LinkFilter::storedList(QStringLiteral("pdf")));
    rules.UrlMain = QStringLiteral("http://ex.com/");
    rules.SetBanUrls = listOf({QStringLiteral("/private/")});
    rules.SetParamDrop = listOf({QStringLiteral("index.html^")});
    rules.SetParamRemove = listOf({QStringLiteral("sid")});

    struct Case
    {
        const char* link;
        bool caseSensitive;
        const char* result; ///< nullptr: dropped
    };

    // Entities such as "&amp;" are decoded to "&". Links to another host, "mailto:" and
    // "javascript:" links are dropped. "EX.com" is kept only while host comparison ignores case.
    const Case kCases[] = {
        {"http://ex.com/a.htm", false, "http://ex.com/a.htm"},
        // Check-only extensions pass, in any letter case; unknown ones don't.
        {"http://ex.com/doc.PDF", false, "http://ex.com/doc.PDF"},
        {"http://ex.com/setup.exe", false, nullptr},
        // Folders and files without a point have no extension to test.
        {"http://ex.com/folder/", false, "http://ex.com/folder/"},
        {"http://ex.com/about", false, "http://ex.com/about"},
        {"http://ex.com/v1.2/about?x=a.b", false, "http://ex.com/v1.2/about?x=a.b"},
        {"http://ex.com/list.php?a=1&amp;b=2", false, "http://ex.com/list.php?a=1&b=2"},
        {"http://other.com/a.htm", false, nullptr},
        {"mailto:someone@ex.com", false, nullptr},
        {"javascript:go(12345678);", false, nullptr},
        {"http://EX.com/a.htm", false, "http://EX.com/a.htm"},
        {"http://EX.com/a.htm", true, nullptr},
        {"http://ex.com/private/a.htm", false, nullptr},
        // The dropped and removed parameters go last, after the decoding.
        {"http://ex.com/dir/index.html", false, "http://ex.com/dir/"},
        {"http://ex.com/p.php?sid=12&x=1", false, "http://ex.com/p.php?x=1"},
        {"http://ex.com/p.php?x=1&amp;sid=12", false, "http://ex.com/p.php?x=1"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.link);
        // Only the case setting changes between cases; every other rule stays as set above.
        rules.CaseSensitive = c.caseSensitive;
        const std::optional<QString> kept = LinkFilter::apply(QString::fromUtf8(c.link), rules);
        if (c.result) {
            ASSERT_TRUE(kept.has_value());
            EXPECT_EQ(*kept, QString::fromUtf8(c.result));
        } else {
            // A gtest failure message is built only when the check fails, so `kept` holds a value
            // whenever it is read here.
            EXPECT_FALSE(kept.has_value()) << kept->toStdString();
        }
    }
}
