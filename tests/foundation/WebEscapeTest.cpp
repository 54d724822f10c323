#include "foundation/WebEscape.h"

#include <QRandomGenerator>
#include <QString>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(UrlEncode, KeepsOnlyLettersAndDigits)
{
    struct Case
    {
        const char* in;
        const char* out;
    };

    const Case kCases[] = {
        {"a b/c", "a+b%2Fc"},
        {"AZaz09", "AZaz09"},
        {"-_.~", "%2D%5F%2E%7E"},
        {"\xC3\xBC", "%C3%BC"}, // ü in UTF-8
        {"\xE2\x82\xAC", "%E2%82%AC"},
        {"a&b=c", "a%26b%3Dc"},
        {"", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(WebEscape::urlEncode(q(c.in)), q(c.out));
    }
}

TEST(UrlHexByte, TwoUpperCaseDigitsForBytes)
{
    EXPECT_EQ(WebEscape::hexByte(0), q("00"));
    EXPECT_EQ(WebEscape::hexByte(15), q("0F"));
    EXPECT_EQ(WebEscape::hexByte(47), q("2F"));
    EXPECT_EQ(WebEscape::hexByte(255), q("FF"));
    EXPECT_EQ(WebEscape::hexByte(4096), q("1000"));
}

TEST(HtmlEncode, EscapesMarkupAndCharacterReferences)
{
    struct Case
    {
        const char* in;
        const char* out;
    };

    const Case kCases[] = {
        {"a\tcaf\xC3\xA9", "a&#9;caf&#233;"},
        {"&lt;", "&amp;lt;"},
        {"<a href=\"x\">'</a>", "&lt;a href=&quot;x&quot;&gt;&#39;&lt;/a&gt;"},
        {"line\r\nnext", "line&#13;&#10;next"},
        // DEL and the C1 controls: an error in HTML raw, another character there as "&#133;": dropped.
        {"~\x7F", "~"},
        {"next\xC2\x85line\xC2\x80\xC2\x9F", "nextline"},
        {"\xC2\xA0", "&#160;"},
        // A character outside the 16-bit range is one reference, not two surrogate halves.
        {"\xF0\x9F\x98\x80", "&#128512;"},
        // XML forbids these: dropped.
        {"a\x01"
         "b\x1F"
         "c",
         "abc"},
        {"x\xEF\xBF\xBEy\xEF\xBF\xBF", "xy"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(WebEscape::htmlEncode(q(c.in)), q(c.out));
    }
    EXPECT_EQ(WebEscape::htmlEncode(QString::fromUtf16(u"a\xD800"
                                                       u"b\xDC00")),
              q("ab")); // lone surrogates
}

// For a file that an XML reader reads back, DEL and the C1 controls stay, as references; the rest is
// escaped as for HTML.
TEST(XmlEncode, KeepsDelAndC1ControlsAsReferences)
{
    struct Case
    {
        const char* in;
        const char* out;
    };

    const Case kCases[] = {
        {"~\x7F", "~&#127;"},
        {"next\xC2\x85line\xC2\x80\xC2\x96\xC2\x9F", "next&#133;line&#128;&#150;&#159;"},
        {"<a>&\t\xC2\xA0", "&lt;a&gt;&amp;&#9;&#160;"},
        {"a\x01"
         "b\xEF\xBF\xBE",
         "ab"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(WebEscape::xmlEncode(q(c.in)), q(c.out));
    }
}

// Whatever the text, the escaped form inside an element is well-formed XML and reads back as the text
// without the characters XML cannot carry, and for HTML also without DEL and the C1 controls.
TEST(HtmlAndXmlEncode, ResultAlwaysParsesAsXml)
{
    const char16_t kAlphabet[] = {u'a',   u'&',   u'<',   u'>',   u'"',   u'\'',  u'\t',  u'\n',
                                  u'\r',  u' ',   0x0001, 0x0008, 0x000B, 0x001F, 0x007F, 0x0085,
                                  0x00E9, 0x20AC, 0xFFFE, 0xFFFF, 0xD83D, 0xDE00, 0xD800, 0xDFFF};
    const auto allowedInXml = [](const QString& text, bool keepDelAndC1) {
        QString kept;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                kept += c;
                kept += text.at(++i);
                continue;
            }
            const char16_t u = c.unicode();
            const bool allowed = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u < 0x7F)
                                 || (keepDelAndC1 && u >= 0x7F && u < 0xA0) || (u >= 0xA0 && u < 0xD800)
                                 || (u >= 0xE000 && u <= 0xFFFD);
            if (allowed)
                kept += c;
        }
        return kept;
    };

    QRandomGenerator random(128512);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const int length = int(random.bounded(25));
        for (int i = 0; i < length; ++i)
            text += QChar(kAlphabet[random.bounded(int(std::size(kAlphabet)))]);

        for (const bool xml : {false, true}) {
            SCOPED_TRACE(xml ? "xmlEncode" : "htmlEncode");
            const QString escaped = xml ? WebEscape::xmlEncode(text) : WebEscape::htmlEncode(text);
            QXmlStreamReader reader(q("<a>") + escaped + q("</a>"));
            ASSERT_TRUE(reader.readNextStartElement());
            const QString readBack = reader.readElementText();
            ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
            ASSERT_EQ(readBack, allowedInXml(text, xml));
        }
    }
}

// Inside a comment a text never makes "--", on its own or with the "-->" after it.
TEST(XmlCommentText, PartsEveryDoubleHyphenAndAClosingHyphen)
{
    struct Case
    {
        const char* in;
        const char* out;
    };

    const Case kCases[] = {
        {"a-b", "a-b"}, {"a--b", "a- -b"}, {"---", "- - - "}, {"ends-", "ends- "}, {"-", "- "}, {"", ""}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(WebEscape::xmlCommentText(q(c.in)), q(c.out));
    }
}

TEST(HtmlDecode, ReferencesAndWhiteSpace)
{
    struct Case
    {
        const char* in;
        const char* out;
    };

    const Case kCases[] = {
        // Numeric references: one to three characters, 0 to 255, read as a Windows-1252 byte.
        {"&#65;&#x42;&#1234;", "A&#x42;&#1234;"},
        {"caf&#233;", "caf\xC3\xA9"},
        {"&#128;", "\xE2\x82\xAC"},
        {"&#256;|&#;|&#65", "&#256;|&#;|&#65"},
        {"&#0065;", "&#0065;"}, // four digits: left as written
        {"&#38;#65;", "&#65;"}, // a decoded "&" does not start a new reference
        // Named references, exact case, each decoded once.
        {"&Uuml;ber &lt;b&gt; &quot;x&quot; &apos;y&apos;",
         "\xC3\x9C"
         "ber <b> \"x\" 'y'"},
        {"&AMP; &Lt;", "&AMP; &Lt;"},
        {"&amp;lt;", "&lt;"},
        {"&amp;amp;", "&amp;"},
        {"&reg;&copy;&auml;&ouml;&Auml;&Ouml;&uuml;",
         "\xC2\xAE\xC2\xA9\xC3\xA4\xC3\xB6\xC3\x84\xC3\x96\xC3\xBC"},
        // White space: line breaks and tabs to blanks, runs collapsed, trimmed.
        {"two\r\nwords", "two words"},
        {"  a \t\r b\n\n ", "a b"},
        // "&nbsp;" last: its blanks are kept.
        {"&nbsp;x", " x"},
        {"x &NBSP;&nbsp; ", "x   "},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(WebEscape::htmlDecode(q(c.in)), q(c.out));
    }
}

TEST(HtmlDecode, NumericReferenceRoundsHalvesToEven)
{
    EXPECT_EQ(WebEscape::htmlDecode(q("&#6.5;")), QString(QChar(6)));
    EXPECT_EQ(WebEscape::htmlDecode(q("&#7.5;")), QString(QChar(8)));
}
