/*
 * Checks the text guards in SafeText: which characters count as line-breaking, how singleLine
 * folds breaks into blanks, which strings pass as web URLs and which characters visibleUrl
 * percent-encodes. Each test runs a table of inputs against expected results in a loop, and
 * SCOPED_TRACE names the input that failed.
 */
#include "foundation/SafeText.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

// Reads the literal as UTF-8, so test texts with characters beyond ASCII come out as written.
QString q(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(SafeText, LineBreakingCharactersAreTheControlsAndUnicodeLineEnds)
{
    // Covers both ends of the C0 range (NUL and 0x1F), DEL, the C1 next-line character and the two
    // Unicode separators. Any one of them in front of ordinary text must also make
    // hasControlCharacters true for the whole string.
    for (const char16_t u : {u'\0', u'\t', u'\n', u'\r', u'\x1F', u'\x7F', u'\x85', u'\x2028', u'\x2029'}) {
        SCOPED_TRACE(static_cast<int>(u));
        EXPECT_TRUE(SafeText::isLineBreaking(QChar(u)));
        EXPECT_TRUE(SafeText::hasControlCharacters(QString(QChar(u)) + q("abc")));
    }
    // Near neighbours that must not count: 0x80 shows that only part of the C1 range breaks lines
    // here, 0xA0 is the no-break space and 0x2027 sits just below the two separators.
    for (const char16_t u : {u' ', u'a', u'\x80', u'\xA0', u'\x2027', u'\xFFFD'}) {
        SCOPED_TRACE(static_cast<int>(u));
        EXPECT_FALSE(SafeText::isLineBreaking(QChar(u)));
    }
}

TEST(SafeText, SingleLineFoldsEachRunOfBreaksIntoOneBlank)
{
    // The CR LF pair is a single run and becomes one blank, so the text after it stays on the same
    // line as the "a".
    EXPECT_EQ(SafeText::singleLine(q("a\r\nUser-agent: *")), q("a User-agent: *"));
    // The separator between x and y gives one blank, and the run of two different breaks between y
    // and z gives one more.
    EXPECT_EQ(SafeText::singleLine(QStringLiteral(u"x\u2028y\u2029\u0085z")), q("x y z"));
    EXPECT_EQ(SafeText::singleLine(q("plain text")), q("plain text"));
    // Empty input gives empty output.
    EXPECT_EQ(SafeText::singleLine(QString()), QString());
}

TEST(SafeText, WebUrlsAreHttpOrHttpsWithAHostAndNoControls)
{
    struct Case
    {
        QString url;
        bool ok;
    };

    // The rejected cases cover other schemes, a missing host (including a path right after the
    // slashes), a break or control character anywhere in the string and a leading blank. The
    // scheme is matched without regard to letter case.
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

// The characters that reorder or hide what a reader sees of a URL are percent-encoded as UTF-8; the rest
// of the URL, other characters beyond ASCII included, stays as it is.
TEST(SafeText, VisibleUrlEncodesBidirectionalFormattingAndC1Controls)
{
    struct Case
    {
        const char16_t* url;
        const char* visible;
    };

    // Each expected string holds the UTF-8 bytes of the encoded character as uppercase hex pairs;
    // for example U+202E becomes %E2%80%AE.
    const Case kCases[] = {
        {u"http://example.com/evil\u202Elmth.exe", "http://example.com/evil%E2%80%AElmth.exe"},
        {u"http://example.com/\u2066a\u2069", "http://example.com/%E2%81%A6a%E2%81%A9"},
        {u"http://example.com/\u200E\u200F", "http://example.com/%E2%80%8E%E2%80%8F"},
        {u"http://example.com/\u061Cabc", "http://example.com/%D8%9Cabc"},
        {u"http://example.com/\u202A\u202B\u202C\u202D",
         "http://example.com/%E2%80%AA%E2%80%AB%E2%80%AC%E2%80%AD"},
        {u"http://example.com/\u2067\u2068", "http://example.com/%E2%81%A7%E2%81%A8"},
        {u"http://example.com/c1\u0080\u0085\u009F", "http://example.com/c1%C2%80%C2%85%C2%9F"},
        // Neighbours of the ranges and other text beyond ASCII stay.
        {u"http://example.com/caf\u00E9\u00A0\u2065\u206A\u2029\u200D\u007E\u061B\u061D",
         "http://example.com/caf\u00E9\u00A0\u2065\u206A\u2029\u200D~\u061B\u061D"},
        {u"http://example.com/", "http://example.com/"},
    };
    for (const auto& c : kCases) {
        // fromUtf16 reads the char16_t literal up to its terminating zero.
        const QString url = QString::fromUtf16(c.url);
        SCOPED_TRACE(url.toStdString());
        EXPECT_EQ(SafeText::visibleUrl(url), q(c.visible));
    }
}
