#include "foundation/SafeText.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(SafeText, LineBreakingCharactersAreTheControlsAndUnicodeLineEnds)
{
    for (const char16_t u : {u'\0', u'\t', u'\n', u'\r', u'\x1F', u'\x7F', u'\x85', u'\x2028', u'\x2029'}) {
        SCOPED_TRACE(static_cast<int>(u));
        EXPECT_TRUE(SafeText::isLineBreaking(QChar(u)));
        EXPECT_TRUE(SafeText::hasControlCharacters(QString(QChar(u)) + q("abc")));
    }
    for (const char16_t u : {u' ', u'a', u'\x80', u'\xA0', u'\x2027', u'\xFFFD'}) {
        SCOPED_TRACE(static_cast<int>(u));
        EXPECT_FALSE(SafeText::isLineBreaking(QChar(u)));
    }
}

TEST(SafeText, SingleLineFoldsEachRunOfBreaksIntoOneBlank)
{
    EXPECT_EQ(SafeText::singleLine(q("a\r\nUser-agent: *")), q("a User-agent: *"));
    EXPECT_EQ(SafeText::singleLine(QStringLiteral(u"x\u2028y\u2029\u0085z")), q("x y z"));
    EXPECT_EQ(SafeText::singleLine(q("plain text")), q("plain text"));
    EXPECT_EQ(SafeText::singleLine(QString()), QString());
}

TEST(SafeText, WebUrlsAreHttpOrHttpsWithAHostAndNoControls)
{
    struct Case
    {
        QString url;
        bool ok;
    };

    const Case kCases[] = {
        {q("http://example.com/"), true},
        {q("HTTPS://example.com/a?b=1"), true},
        {q("http://example.com"), true},
        {q("javascript:alert(1)"), false},
        {q("ftp://example.com/"), false},
        {q("http://"), false},
        {q("http:///path"), false},
        {q("http://example.com/\r\nDisallow: /"), false},
        {QStringLiteral(u"http://example.com/a\u2028b"), false},
        {q("http://example.com/a") + QChar(u'\0'), false},
        {q(" http://example.com/"), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(SafeText::isWebUrl(c.url), c.ok);
    }
}
