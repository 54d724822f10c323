/*
 * Tests UrlRules through fixed case tables. split breaks a URL into seven parts, resolve joins a
 * link onto a base page, and isAllowed tests a URL against a ban list. That list is read in plain,
 * wildcard or regular-expression mode, with letter case ignored or not. Further tables cover
 * parameter dropping and removal, escaping, robots meta values, stripping HTML comments and tags,
 * counting substrings and the isInside prefix test. listOf and q build the TextList and QString
 * inputs from UTF-8 literals.
 */
#include "foundation/UrlRules.h"

#include <array>

#include <QStringList>

#include <gtest/gtest.h>

#include "foundation/Settings.h"
#include "foundation/TextList.h"

namespace {

// Adds each text with the duplicate test turned off, so the list holds every entry given, in
// order, repeats included.
TextList listOf(std::initializer_list<const char*> texts)
{
    TextList list;
    for (const char* text : texts)
        list.add(QString::fromUtf8(text), true);
    return list;
}

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(UrlRules, Split)
{
    struct Case
    {
        const char* url;
        std::array<const char*, 7> parts; // scheme, user, host, port, path, file, query
    };

    const Case kCases[] = {
        {"http://host:8080/a/b/c.htm?x=1#y", {"http://", "", "host", "8080", "a/b/", "c.htm", "?x=1#y"}},
        {"www.example.com/a/page.htm", {"http://", "", "www.example.com", "", "a/", "page.htm", ""}},
        {"https://example.com/", {"https://", "", "example.com", "", "", "", ""}},
        {"https://example.com", {"https://", "", "example.com", "", "", "", ""}},
        {"ftp://me:pw@files.example.com/pub/x.zip",
         {"ftp://", "me:pw@", "files.example.com", "", "pub/", "x.zip", ""}},
        {"http://example.com/p?mail=a@b.c", {"http://", "", "example.com", "", "", "p", "?mail=a@b.c"}},
        {"http://example.com/dir/?q=1", {"http://", "", "example.com", "", "dir/", "", "?q=1"}},
        {"http://example.com:81", {"http://", "", "example.com", "81", "", "", ""}},
        // Without scheme, a port within the first six characters looks like a scheme.
        {"host:81/x", {"host:81", "", "", "", "", "x", ""}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.url);
        // Comparing all seven fields as one list reports every wrong part in a single failure
        // message.
        const UrlParts parts = UrlRules::split(q(c.url));
        QStringList expected;
        for (const char* part : c.parts)
            expected << q(part);
        EXPECT_EQ(
            QStringList(
                {parts.Scheme, parts.User, parts.Host, parts.Port, parts.Path, parts.File, parts.Query}),
            expected);
    }
}

TEST(UrlRules, ResolveAndStripFragment)
{
    struct Case
    {
        const char* base;
        const char* link;
        const char* resolved;
    };

    // Dot segments are folded for relative links, and ".." above the root stops at the root, while
    // the absolute path "/x/../y" is kept as written. An empty link gives the base folder, a bare
    // query replaces the base query, and a fragment keeps it. The base's user part is dropped, and
    // a colon inside a query is not read as a scheme. A link with its own scheme comes back
    // unchanged, and a link starting with "//" takes the base scheme.
    const Case kCases[] = {
        {"http://ex.com/a/b/page.htm?q=1", "other.htm", "http://ex.com/a/b/other.htm"},
        {"http://ex.com/a/b/page.htm?q=1", "/root.htm", "http://ex.com/root.htm"},
        {"http://ex.com/a/b/page.htm?q=1", "../up.htm", "http://ex.com/a/up.htm"},
        {"http://ex.com/a/b/page.htm?q=1", "../../../x", "http://ex.com/x"},
        {"http://ex.com/page.htm", "../x", "http://ex.com/x"},
        {"http://ex.com/a/page.htm", "a/./b", "http://ex.com/a/a/b"},
        {"http://ex.com/a/page.htm", "././b", "http://ex.com/a/b"},
        {"http://ex.com/a/page.htm", "sub/.", "http://ex.com/a/sub/"},
        {"http://ex.com/a/page.htm?q=1", "#top", "http://ex.com/a/page.htm?q=1#top"},
        {"http://ex.com/a/page.htm?q=1", "?p=2", "http://ex.com/a/page.htm?p=2"},
        {"http://ex.com/a/page.htm", "/x/../y", "http://ex.com/x/../y"},
        {"http://ex.com:8080/a/page.htm?q=1", "", "http://ex.com:8080/a/"},
        {"http://user:pw@ex.com/a/page.htm", "b.htm", "http://ex.com/a/b.htm"},
        {"http://ex.com/a/", "page.htm?t=12:30", "http://ex.com/a/page.htm?t=12:30"},
        {"http://ex.com/a/", "mailto:me@ex.com", "mailto:me@ex.com"},
        {"http://ex.com/a/", "https://other.org/x", "https://other.org/x"},
        {"https://ex.com/a/", "//cdn.example.net/lib.js", "https://cdn.example.net/lib.js"},
        {"http://ex.com/a/", "//cdn.example.net:8080/x", "http://cdn.example.net:8080/x"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.link);
        EXPECT_EQ(UrlRules::resolve(q(c.base), q(c.link)), q(c.resolved));
    }
    // Everything from the first "#" on is removed, so a second "#" goes with it.
    EXPECT_EQ(UrlRules::stripFragment(q("http://ex.com/a.htm?x=1#top#more")), q("http://ex.com/a.htm?x=1"));
    EXPECT_EQ(UrlRules::stripFragment(q("http://ex.com/a.htm")), q("http://ex.com/a.htm"));
}

TEST(UrlRules, BanMatrix)
{
    // The mixed-case host and path let each entry show whether isAllowed ignores letter case.
    const QString url = q("http://www.Example.com/Shop/Item.php?id=7");

    struct Case
    {
        int mode;
        const char* entry;
        // Expected refusals with the case-sensitive argument false and true.
        bool refusedIgnoringCase;
        bool refusedCaseSensitive;
    };

    // A wildcard entry ending in "$" must reach the end of the URL, so "*.php$" fails because of
    // the query while "*id=7$" matches. A regular expression starting with "^" is tied to the
    // start of the full URL, so "^/Shop" fails. A full-URL plain entry longer than the URL does
    // not match it.
    const Case kCases[] = {
        // plain: a full-URL entry matches the start, always ignoring case
        {PatternMatchPlain, "http://www.example.com/shop", true, true},
        {PatternMatchPlain, "http://www.example.com/other", false, false},
        {PatternMatchPlain, "http://www.Example.com/Shop/Item.php?id=7&more", false, false},
        // plain: a partial entry matches anywhere, by the project's case rule
        {PatternMatchPlain, "/Shop/", true, true},
        {PatternMatchPlain, "/shop/", true, false},
        {PatternMatchPlain, "httpd", false, false},
        {PatternMatchPlain, "http:/", true, true},
        // wildcard
        {PatternMatchWildcard, "*.php*", true, true},
        {PatternMatchWildcard, "/shop/*", true, false},
        {PatternMatchWildcard, "http://www.example.com/*", true, false},
        {PatternMatchWildcard, "*.php$", false, false},
        {PatternMatchWildcard, "*id=7$", true, true},
        // regular expression
        {PatternMatchRegExp, "item\\.php\\?id=\\d+$", true, false},
        {PatternMatchRegExp, "^http://www\\.Example\\.com/", true, true},
        {PatternMatchRegExp, "^/Shop", false, false},
        // other schemes are entries of their own kind
        {PatternMatchPlain, "mailto:", false, false},
        {PatternMatchPlain, "ftp://www.example.com", false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.entry);
        const TextList list = listOf({c.entry});
        // isAllowed returns true when no entry refuses the URL, so its negation is the refusal the
        // table lists.
        EXPECT_EQ(!UrlRules::isAllowed(url, false, list, c.mode), c.refusedIgnoringCase);
        EXPECT_EQ(!UrlRules::isAllowed(url, true, list, c.mode), c.refusedCaseSensitive);
    }
}

TEST(UrlRules, BanListAsAWhole)
{
    const QString url = q("http://ex.com/private/a.htm");
    // An empty ban list allows any URL, and one matching entry among several is enough to refuse
    // it.
    EXPECT_TRUE(UrlRules::isAllowed(url, false, TextList(), PatternMatchPlain));
    EXPECT_FALSE(UrlRules::isAllowed(url, false, listOf({"/public/", "/private/"}), PatternMatchPlain));
    // With mode 7 the same matching entry does not refuse the URL.
    EXPECT_TRUE(UrlRules::isAllowed(url, false, listOf({"/private/"}), 7));
    // A scheme entry matches URLs of that scheme in any case, even in wildcard mode, and leaves an
    // http URL alone.
    EXPECT_FALSE(
        UrlRules::isAllowed(q("mailto:me@ex.com"), false, listOf({"MAILTO:"}), PatternMatchWildcard));
    EXPECT_TRUE(UrlRules::isAllowed(url, false, listOf({"MAILTO:"}), PatternMatchWildcard));

    // Without a mode argument, isAllowed reads the mode from Settings::current(). The EXPECT
    // checks do not stop the test, so the saved mode is restored even after a failure.
    const qint16 savedMode = Settings::current().PatternMatchMode;
    Settings::current().PatternMatchMode = PatternMatchWildcard;
    EXPECT_FALSE(UrlRules::isAllowed(url, false, listOf({"/priv*/"})));
    Settings::current().PatternMatchMode = PatternMatchPlain;
    EXPECT_TRUE(UrlRules::isAllowed(url, false, listOf({"/priv*/"})));
    Settings::current().PatternMatchMode = savedMode;
}

TEST(UrlRules, BadPatternsMatchNothing)
{
    // Five thousand "a" with no "b" or digit after them make nested quantifiers backtrack at
    // length. These patterns, like those that do not compile ("(unclosed", "*", "a{2,1}"), are
    // expected to refuse nothing.
    const QString longUrl = q("http://ex.com/") + QString(5000, QLatin1Char('a'));
    const char* kPatterns[] = {
        "(a*)*b", "(a+)+\\d", "(a|aa)*b", "([a-z]+)*[0-9]$", "(unclosed", "*", "a{2,1}"};
    for (const char* pattern : kPatterns) {
        SCOPED_TRACE(pattern);
        EXPECT_TRUE(UrlRules::isAllowed(longUrl, false, listOf({pattern}), PatternMatchRegExp));
    }
    // In wildcard mode parentheses are plain characters, so this entry does not match the long URL
    // either.
    EXPECT_TRUE(UrlRules::isAllowed(longUrl, false, listOf({"(a*)*b*"}), PatternMatchWildcard));
}

TEST(UrlRules, Wildcard)
{
    struct Case
    {
        const char* url;
        const char* entry;
        bool matches;
    };

    // "*" spans any run and "?" stands for exactly one character, while ".", brackets,
    // parentheses, "+" and backslash match themselves. A final "$" ties the entry to the end of
    // the URL, and "|" separates alternatives.
    const Case kCases[] = {
        {"http://ex.com/doc/file.pdf", "*.pdf$", true},
        {"http://ex.com/doc/file.pdf?x=1", "*.pdf$", false},
        {"http://ex.com/a/cgi-bin/run", "/cgi-bin/*", true},
        {"http://cgi-bin.ex.com/run", "/cgi-bin/*", false},
        {"http://ex.com/a?b", "a?b", true},
        {"http://ex.com/ab", "a?b", false},
        {"http://ex.com/x.htm", "x.htm", true},
        {"http://ex.com/xyhtm", "x.htm", false},
        {"http://ex.com/p(1)+[2]", "p(1)+[2]", true},
        {"http://ex.com/a\\b", "a\\b", true},
        {"http://ex.com/green.htm", "blue|green", true},
        {"http://ex.com/green", "/gr*n$", true},
        {"http://ex.com", "/anything", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.url) + " ~ " + c.entry);
        EXPECT_EQ(UrlRules::matchWildcard(q(c.url), q(c.entry), false), c.matches);
    }
}

TEST(UrlRules, ParamDrop)
{
    struct Case
    {
        const char* url;
        std::initializer_list<const char*> entries;
        const char* result;
    };

    // Each entry is cut out wherever it occurs, in any case, while an entry ending in "^" only
    // matches at the end of the URL. The entry "^" alone removes the literal carets. Afterwards
    // repeated slashes in the path fold to one, but the scheme's "//" and those inside the query
    // stay.
    const Case kCases[] = {
        {"http://ex.com/dir/index.html", {"index.html^"}, "http://ex.com/dir/"},
        {"http://ex.com/dir/index.html?x=1", {"index.html^"}, "http://ex.com/dir/index.html?x=1"},
        {"http://ex.com/index.html/dir/INDEX.HTML?x=1", {"index.html"}, "http://ex.com/dir/?x=1"},
        {"http://ex.com/a^b^", {"^"}, "http://ex.com/ab"},
        {"http://ex.com/a;jsessionid=42", {";jsessionid=42"}, "http://ex.com/a"},
        {"http://ex.com//a//b?u=http://x//y", {}, "http://ex.com/a/b?u=http://x//y"},
        {"https://ex.com///a", {}, "https://ex.com/a"},
        {"http://ex.com/a/tmp/b", {"tmp"}, "http://ex.com/a/b"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.url);
        TextList list;
        for (const char* entry : c.entries)
            list.add(q(entry), true);
        EXPECT_EQ(UrlRules::applyParamDrop(q(c.url), list), q(c.result));
    }
}

TEST(UrlRules, ParamRemove)
{
    struct Case
    {
        const char* url;
        std::initializer_list<const char*> names;
        const char* result;
    };

    // A name matches a whole parameter name in any case, after "?", "&" or "&amp;", and only its
    // first occurrence goes. An emptied query loses its "?", and empty parameters left by stray
    // "&" are dropped.
    const Case kCases[] = {
        {"http://ex.com/p?sid=1&a=2", {"sid"}, "http://ex.com/p?a=2"},
        {"http://ex.com/p?a=2&sid=1", {"sid"}, "http://ex.com/p?a=2"},
        {"http://ex.com/p?sid=1", {"sid"}, "http://ex.com/p"},
        {"http://ex.com/p?a=1&amp;sid=2&amp;b=3", {"sid"}, "http://ex.com/p?a=1&amp;b=3"},
        {"http://ex.com/p?sid=1&sid=2", {"sid"}, "http://ex.com/p?sid=2"},
        {"http://ex.com/p?xsid=1&a=2", {"sid"}, "http://ex.com/p?xsid=1&a=2"},
        {"http://ex.com/p?SID=1&a=2&b=3", {"sid", "B"}, "http://ex.com/p?a=2"},
        {"http://ex.com/p?", {}, "http://ex.com/p"},
        {"http://ex.com/p?a=1&&b=2&", {}, "http://ex.com/p?a=1&b=2"},
        {"http://ex.com/p", {"sid"}, "http://ex.com/p"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.url);
        TextList list;
        for (const char* name : c.names)
            list.add(q(name), true);
        EXPECT_EQ(UrlRules::applyParamRemove(q(c.url), list), q(c.result));
    }
}

TEST(UrlRules, EscapeChars)
{
    // In the URL every space and quote after the scheme becomes a percent code. In the short texts
    // the characters near the start stay as they are, and only the space at index 11 of the last
    // text is encoded.
    EXPECT_EQ(UrlRules::escapeChars(q("http://ex.com/a b'c\"d  e")), q("http://ex.com/a%20b%27c%22d%20%20e"));
    EXPECT_EQ(UrlRules::escapeChars(q("a b'c\"d")), q("a b'c\"d"));
    EXPECT_EQ(UrlRules::escapeChars(q("ab cdefghij k")), q("ab cdefghij%20k"));
}

TEST(UrlRules, RobotsDirectives)
{
    struct Case
    {
        const char* value;
        bool index;
        bool follow;
    };

    // Directives are split on commas, trimmed and matched as whole words in any case. "none"
    // forbids both and outweighs a later "index", and an empty or blank value allows both.
    // Semicolons and tabs do not separate directives, so those values name none.
    const Case kCases[] = {
        {"", true, true},
        {"   ", true, true},
        {"all", true, true},
        {"index,follow", true, true},
        {" noindex , follow ", false, true},
        {"NOFOLLOW", true, false},
        {"none", false, false},
        {"None, index", false, false},
        {"noindex;nofollow", true, true},
        {"noindex\tnofollow", true, true},
        {"noindexed", true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(UrlRules::robotsIndexAllowed(q(c.value)), c.index);
        EXPECT_EQ(UrlRules::robotsFollowAllowed(q(c.value)), c.follow);
    }
}

TEST(UrlRules, CommentsAndTags)
{
    // A comment runs from "<!--" to the next "-->", and an unclosed one is kept. The closing "-->"
    // may overlap the opening, so "<!-->" counts as a comment. Text joined by a removal is
    // searched again, so "<!" and "--y-->" left around the inner comment form a new one.
    EXPECT_EQ(UrlRules::removeHtmlComments(q("x<!--a-->y<!--b")), q("xy<!--b"));
    EXPECT_EQ(UrlRules::removeHtmlComments(q("a<!--1--><!--2-->b<!-->c")), q("abc"));
    EXPECT_EQ(UrlRules::removeHtmlComments(q("<!<!--x-->--y-->z")), q("z"));

    EXPECT_EQ(UrlRules::stripHtmlTags(q("a<b>c")), q("a c"));
    EXPECT_EQ(UrlRules::stripHtmlTags(q("a<b")), q("a "));
    EXPECT_EQ(UrlRules::stripHtmlTags(q("a<bcd")), q("a cd"));
    // Each tag becomes a space and runs of spaces fold into one, so the tag edges leave single
    // blanks at both ends.
    EXPECT_EQ(UrlRules::stripHtmlTags(q("<p>Hello  <b>big</b>   world</p>")), q(" Hello big world "));
}

TEST(UrlRules, CountOccurrences)
{
    // Overlapping matches are counted: "aa" is found at 0 and at 1 in "aaa". Letter case must
    // agree, and an empty search counts 0.
    EXPECT_EQ(UrlRules::countOccurrences(q("aaa"), q("aa")), 2);
    EXPECT_EQ(UrlRules::countOccurrences(q("a/b/c/"), q("/")), 3);
    EXPECT_EQ(UrlRules::countOccurrences(q("ABC"), q("b")), 0);
    EXPECT_EQ(UrlRules::countOccurrences(q("abc"), QString()), 0);
}

TEST(UrlRules, IsInside)
{
    struct Case
    {
        const char* url;
        const char* mainUrl;
        bool caseSensitive;
        bool inside;
    };

    // The URL must start with the main URL, and letter case is ignored unless the flag is true. A
    // main URL ending in "." also matches the URL without that dot, and an empty main URL takes in
    // every URL.
    const Case kCases[] = {
        {"http://ex.com/shop/a.htm", "http://ex.com/shop/", false, true},
        {"http://EX.com/Shop/a.htm", "http://ex.com/shop/", false, true},
        {"http://EX.com/Shop/a.htm", "http://ex.com/shop/", true, false},
        {"http://ex.com/shop", "http://ex.com/shop/", false, false},
        {"http://ex.com/shop", "http://ex.com/shop.", false, true},
        {"http://other.com/", "http://ex.com/", false, false},
        {"anything", "", true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.url) + " in " + c.mainUrl);
        EXPECT_EQ(UrlRules::isInside(q(c.url), q(c.mainUrl), c.caseSensitive), c.inside);
    }
}
