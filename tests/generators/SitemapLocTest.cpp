#include "generators/SitemapLoc.h"

#include <gtest/gtest.h>

#include "foundation/SafeText.h"

namespace {

TEST(SitemapLocTest, PublishesAbsoluteHttpAddressesEncodedAndEscaped)
{
    struct Case
    {
        const char* url;
        const char* loc; // "" = not publishable
    };

    const Case kCases[] = {
        {"http://www.example.com/", "http://www.example.com/"},
        {"HTTPS://www.example.com/a?b=1#top", "HTTPS://www.example.com/a?b=1#top"},
        {"  http://www.example.com/padded  ", "http://www.example.com/padded"},
        {"http://www.example.com/?a=1&b='2'", "http://www.example.com/?a=1&amp;b=&#39;2&#39;"},
        {"http://www.example.com/caf\xc3\xa9.html", "http://www.example.com/caf%C3%A9.html"},
        {"http://www.example.com/\xf0\x9f\x98\x80", "http://www.example.com/%F0%9F%98%80"},
        {"http://www.example.com/a b", "http://www.example.com/a%20b"},
        {"http://www.example.com/?a[]=1&a[]=2", "http://www.example.com/?a%5B%5D=1&amp;a%5B%5D=2"},
        {"http://www.example.com/p[1].html", "http://www.example.com/p%5B1%5D.html"},
        {"http://www.example.com/a\\b^c`d{e}f|g", "http://www.example.com/a%5Cb%5Ec%60d%7Be%7Df%7Cg"},
        {"http://www.example.com/a#b#c", "http://www.example.com/a#b%23c"},
        {"http://www.example.com/%41%4g", "http://www.example.com/%41%254g"},
        {"http://[2001:db8::1]:8080/x[y]", "http://[2001:db8::1]:8080/x%5By%5D"},
        {"http://www.example.com/\xff\xfe", "http://www.example.com/%FF%FE"}, // no UTF-8: bytes kept
        {"http://www.example.com/100%zz", "http://www.example.com/100%25zz"},
        {"http://www.example.com/<tag>\"q\"", "http://www.example.com/%3Ctag%3E%22q%22"},
        {"http://b\xc3\xbc"
         "cher.example/",
         "http://xn--bcher-kva.example/"},
        {"http://www.example.com:8080/x", "http://www.example.com:8080/x"},
        {"http://a.bc/", "http://a.bc/"},
        {"http://a.b/", ""}, // shorter than the schemas allow
        {"/relative/page.html", ""},
        {"www.example.com/page.html", ""},
        {"ftp://www.example.com/file", ""},
        {"mailto:someone@example.com", ""},
        {"http:///no-host", ""},
        {"http://www.example.com:port/", ""},
        {"", ""},
        // No safe web URL: a control or line-breaking character anywhere, another scheme.
        {"http://www.example.com/a\tb", ""},
        {"http://www.example.com/a\r\nInjected: line", ""},
        {"http://www.example.com/\x7f", ""},
        {"http://www.example.com/next\xc2\x85line", ""},
        {"http://www.example.com/line\xe2\x80\xa8sep", ""},
        {"http://www.example.com/page\n", ""},
        {"javascript:alert(1)//http://www.example.com/", ""},
        {"http://?query-without-host", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.url);
        const QByteArray stored(c.url);
        if (stored.isValidUtf8()) {
            EXPECT_EQ(SitemapLoc::locText(QString::fromUtf8(stored)), QByteArray(c.loc));
        }
        // The writer's path: appended to what is there, which stays as it was when nothing can be written.
        QByteArray out("<loc>");
        EXPECT_EQ(SitemapLoc::appendLocText(out, stored), *c.loc != '\0');
        EXPECT_EQ(out, "<loc>" + QByteArray(c.loc));
    }
}

// What is no safe web URL by the shared rule is never published, whichever way it is checked.
TEST(SitemapLocTest, PublishesNothingThatTheSharedRuleRefuses)
{
    const char* const kUrls[] = {"http://",
                                 "https:///www.example.com/",
                                 "http:/www.example.com/",
                                 "http:\\\\www.example.com\\",
                                 "htp://www.example.com/",
                                 "http://www.example.com/\x7f",
                                 "http://www.example.com/\x1b[31m",
                                 "http://www.example.com/caf\xc3\xa9\r",
                                 "http://www.example.com/\xe2\x80\xa9"};
    for (const char* url : kUrls) {
        SCOPED_TRACE(url);
        ASSERT_FALSE(SafeText::isWebUrl(QString::fromUtf8(url)));
        QByteArray out;
        EXPECT_FALSE(SitemapLoc::appendLocText(out, url));
    }
}

// The check looks at the bytes a word at a time: a control byte is found wherever it stands, and the
// bytes next to the controls in value pass.
TEST(SitemapLocTest, FindsAControlByteAtAnyPlace)
{
    const QByteArray base = "http://www.example.com/abcdefghijklmnopqrstu";
    for (qsizetype at = 8; at <= base.size(); ++at) {
        for (const char byte : {'\x00', '\x01', '\x1f', '\x7f'}) {
            SCOPED_TRACE(testing::Message() << at << " " << int(byte));
            QByteArray url = base;
            url.insert(at, byte);
            QByteArray out;
            EXPECT_FALSE(SitemapLoc::appendLocText(out, url));
        }
        QByteArray out;
        EXPECT_TRUE(SitemapLoc::appendLocText(out, QByteArray(base).insert(at, '~')));
        EXPECT_TRUE(SitemapLoc::appendLocText(out, QByteArray(base).insert(at, '!')));
    }
}

TEST(SitemapLocTest, LeavesOutAUrlWithANulByte)
{
    QByteArray out;
    EXPECT_FALSE(SitemapLoc::appendLocText(out, QByteArrayView("http://www.example.com/a\0b", 26)));
    EXPECT_TRUE(out.isEmpty());
}

TEST(SitemapLocTest, KeepsWithinTheLengthLimitAfterEncoding)
{
    const QString prefix = QStringLiteral("http://www.example.com/");
    const QString longest = prefix + QString(kSitemapLocMaxLength - prefix.size(), QLatin1Char('a'));
    EXPECT_EQ(SitemapLoc::publishedUrl(longest).size(), kSitemapLocMaxLength);
    EXPECT_TRUE(SitemapLoc::publishedUrl(longest + QLatin1Char('a')).isEmpty());
    // Short enough as stored, too long once "é" becomes "%C3%A9".
    const QString growing = prefix + QString(kSitemapLocMaxLength - prefix.size() - 2, QLatin1Char('a'))
                            + QString::fromUtf8("\xc3\xa9");
    EXPECT_TRUE(SitemapLoc::publishedUrl(growing).isEmpty());
}

} // namespace
