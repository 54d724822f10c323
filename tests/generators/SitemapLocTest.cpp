#include "generators/SitemapLoc.h"

#include <gtest/gtest.h>

#include "foundation/SafeText.h"

namespace {

/// The loc text of a stored URL through the writer's path; `key` gets the key that comes with it.
QByteArray appendedLoc(QByteArrayView stored, QByteArray* key = nullptr)
{
    QByteArray out("<loc>");
    QByteArray keyOut("earlier");
    if (!SitemapLoc::appendLocText(out, stored, keyOut)) {
        EXPECT_EQ(out, "<loc>") << "nothing written";
        return {};
    }
    if (key)
        *key = keyOut;
    return out.mid(5);
}

TEST(SitemapLocTest, PublishesAbsoluteHttpAddressesEncodedAndEscaped)
{
    struct Case
    {
        const char* url;
        const char* loc;           // "" = not publishable
        const char* key = nullptr; // nullptr: the loc text
    };

    const Case kCases[] = {
        {"http://www.example.com/", "http://www.example.com/"},
        {"HTTPS://www.example.com/a?b=1#top", "HTTPS://www.example.com/a?b=1#top"},
        {"  http://www.example.com/padded  ", "http://www.example.com/padded"},
        {"http://www.example.com/?a=1&b='2'", "http://www.example.com/?a=1&amp;b=&#39;2&#39;"},
        // Beyond ASCII: a decimal reference in the loc; percent-encoded in the key that finds twins.
        {"http://www.example.com/caf\xc3\xa9.html",
         "http://www.example.com/caf&#233;.html",
         "http://www.example.com/caf%C3%A9.html"},
        {"http://www.example.com/?q=caf\xc3\xa9&x=1",
         "http://www.example.com/?q=caf&#233;&amp;x=1",
         "http://www.example.com/?q=caf%C3%A9&amp;x=1"},
        {"http://www.example.com/\xf0\x9f\x98\x80",
         "http://www.example.com/&#128512;",
         "http://www.example.com/%F0%9F%98%80"},
        {"http://b\xc3\xbc"
         "cher.example/\xc3\xbc",
         "http://b&#252;cher.example/&#252;",
         "http://xn--bcher-kva.example/%C3%BC"},
        // Characters that would reorder or hide text, and what XML cannot hold: percent-encoded.
        {"http://www.example.com/evil\xe2\x80\xaelmth.exe",
         "http://www.example.com/evil%E2%80%AElmth.exe",
         "http://www.example.com/evil%E2%80%AElmth.exe"},
        {"http://www.example.com/\xe2\x81\xa6x\xe2\x81\xa9\xe2\x80\x8f",
         "http://www.example.com/%E2%81%A6x%E2%81%A9%E2%80%8F",
         "http://www.example.com/%E2%81%A6x%E2%81%A9%E2%80%8F"},
        {"http://www.example.com/c1\xc2\x80\xc2\x9f",
         "http://www.example.com/c1%C2%80%C2%9F",
         "http://www.example.com/c1%C2%80%C2%9F"},
        {"http://www.example.com/\xef\xbf\xbe",
         "http://www.example.com/%EF%BF%BE",
         "http://www.example.com/%EF%BF%BE"},
        // No UTF-8 (a stray byte, an overlong form, a surrogate): the bytes percent-encoded.
        {"http://www.example.com/\xff\xfe", "http://www.example.com/%FF%FE", "http://www.example.com/%FF%FE"},
        {"http://www.example.com/\xc0\xaf\xed\xa0\x80",
         "http://www.example.com/%C0%AF%ED%A0%80",
         "http://www.example.com/%C0%AF%ED%A0%80"},
        // ASCII characters a URI cannot hold: percent-encoded.
        {"http://www.example.com/a b", "http://www.example.com/a%20b"},
        {"http://www.example.com/?a[]=1&a[]=2", "http://www.example.com/?a%5B%5D=1&amp;a%5B%5D=2"},
        {"http://www.example.com/p[1].html", "http://www.example.com/p%5B1%5D.html"},
        {"http://www.example.com/a\\b^c`d{e}f|g", "http://www.example.com/a%5Cb%5Ec%60d%7Be%7Df%7Cg"},
        {"http://www.example.com/a#b#c", "http://www.example.com/a#b%23c"},
        {"http://www.example.com/%41%4g", "http://www.example.com/%41%254g"},
        {"http://[2001:db8::1]:8080/x[y]", "http://[2001:db8::1]:8080/x%5By%5D"},
        {"http://www.example.com/100%zz", "http://www.example.com/100%25zz"},
        {"http://www.example.com/<tag>\"q\"", "http://www.example.com/%3Ctag%3E%22q%22"},
        {"http://www.example.com:8080/x", "http://www.example.com:8080/x"},
        {"http://a.bc/", "http://a.bc/"},
        {"http://a.b/", ""}, // shorter than the schemas allow
        {"/relative/page.html", ""},
        {"www.example.com/page.html", ""},
        {"ftp://www.example.com/file", ""},
        {"mailto:someone@example.com", ""},
        {"http:///no-host", ""},
        {"http://www.example.com:port/", ""},
        {"http://b\xc3\xbc cher.example/", ""},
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
            EXPECT_EQ(SitemapLoc::addressKey(QString::fromUtf8(stored)), QByteArray(c.key ? c.key : c.loc));
        }
        QByteArray key;
        EXPECT_EQ(appendedLoc(stored, &key), QByteArray(c.loc));
        // Empty for plain ASCII, whose loc text is its key.
        EXPECT_EQ(key, c.key && *c.loc ? QByteArray(c.key) : QByteArray());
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
        EXPECT_TRUE(appendedLoc(url).isEmpty());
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
            EXPECT_TRUE(appendedLoc(url).isEmpty());
        }
        EXPECT_FALSE(appendedLoc(QByteArray(base).insert(at, '~')).isEmpty());
        EXPECT_FALSE(appendedLoc(QByteArray(base).insert(at, '!')).isEmpty());
    }
}

TEST(SitemapLocTest, LeavesOutAUrlWithANulByte)
{
    EXPECT_TRUE(appendedLoc(QByteArrayView("http://www.example.com/a\0b", 26)).isEmpty());
}

// The schemas count characters: a reference is one, a percent escape three.
TEST(SitemapLocTest, KeepsWithinTheLengthLimitAfterEncoding)
{
    const QString prefix = QStringLiteral("http://www.example.com/");
    const auto filled = [&prefix](qsizetype length, const QString& end) {
        return prefix + QString(length - prefix.size() - end.size(), QLatin1Char('a')) + end;
    };
    EXPECT_EQ(SitemapLoc::locText(filled(kSitemapLocMaxLength, {})).size(), kSitemapLocMaxLength);
    EXPECT_TRUE(SitemapLoc::locText(filled(kSitemapLocMaxLength + 1, {})).isEmpty());
    // Short enough as stored, too long once "[" becomes "%5B".
    EXPECT_TRUE(SitemapLoc::locText(filled(kSitemapLocMaxLength - 1, QStringLiteral("["))).isEmpty());
    // "é" is one character as "&#233;": the longest address holds it; its key, two characters longer, is
    // too long, so the loc text tells it apart.
    const QString withAccent = filled(kSitemapLocMaxLength, QString::fromUtf8("\xc3\xa9"));
    EXPECT_TRUE(SitemapLoc::locText(withAccent).endsWith("a&#233;"));
    EXPECT_TRUE(SitemapLoc::addressKey(withAccent).isEmpty());
    QByteArray out;
    QByteArray key;
    EXPECT_TRUE(SitemapLoc::appendLocText(out, withAccent.toUtf8(), key));
    EXPECT_EQ(key, out);
    EXPECT_TRUE(
        SitemapLoc::locText(filled(kSitemapLocMaxLength + 1, QString::fromUtf8("\xc3\xa9"))).isEmpty());
}

} // namespace
