#include "generators/SitemapLoc.h"

#include <gtest/gtest.h>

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
        {"http://www.example.com/a b\tc", "http://www.example.com/a%20b%09c"},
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
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(SitemapLoc::locText(QString::fromUtf8(c.url)), QByteArray(c.loc));
    }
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
