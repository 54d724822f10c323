/*
 * Encoders and a decoder for web text; none of the functions keeps state. `urlEncode` turns the
 * bytes from `Files::encodeText` into percent escapes using `hexByte`. `htmlEncode` and
 * `xmlEncode` share one escaper that differs only in how DEL and the C1 controls are treated.
 * `htmlDecode` runs its passes in a fixed order: numeric references, named references, whitespace,
 * then "&nbsp;".
 */
#include "foundation/WebEscape.h"

#include <cmath>
#include <optional>

#include "foundation/Files.h"
#include "foundation/Strings.h"

namespace {

bool isUnreservedAscii(uchar byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
}

/// True for the code points XML 1.0 allows in a document.
bool isXmlChar(char32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
           || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

/// True for DEL and the C1 controls: a parse error in HTML when raw, and "&#133;" is read there as the
/// Windows-1252 character of that byte.
bool isDelOrC1(char32_t code)
{
    return code >= 0x7F && code <= 0x9F;
}

/// The character of a numeric reference "&#n;" with one to three characters between "&#" and ";", or
/// nothing when they are not a number from 0 to 255 (halves rounded to even).
std::optional<QChar> numericReference(QStringView digits)
{
    if (digits.isEmpty() || digits.size() > 3)
        return std::nullopt;
    bool ok = false;
    // The characters are parsed as a number, and anything unparsable gives nothing.
    // `std::nearbyint` rounds halves to even under the default rounding mode.
    const double number = digits.toString().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    const double code = std::nearbyint(number);
    if (code < 0 || code > 255)
        return std::nullopt;
    // The code is one byte of the system code page: ASCII, or a Windows-1252 character above 127.
    const QString character = Files::decodeText(QByteArray(1, char(quint8(code))));
    // An empty decode result leaves the reference as written.
    return character.isEmpty() ? std::nullopt : std::optional<QChar>(character.at(0));
}

QString decodeNumericReferences(const QString& text)
{
    const QLatin1String marker("&#");
    qsizetype found = text.indexOf(marker);
    if (found < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    while (found >= 0) {
        // The first ";" after the "&#". If there is none, no later reference can be complete, so
        // the rest of the text is copied as is.
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), found);
        if (semicolon < 0)
            break;
        // Allows at most three characters between "&#" and ";". In "&#65;" the semicolon is 4
        // after the "&", so it is decoded; "&#1234;" is 6 apart and left alone.
        if (semicolon - found < 6) {
            const auto decoded = numericReference(QStringView(text).mid(found + 2, semicolon - found - 2));
            if (decoded) {
                out += QStringView(text).mid(copied, found - copied);
                out += *decoded;
                copied = semicolon + 1;
                found = text.indexOf(marker, copied);
                continue;
            }
        }
        // A reference that is not decoded stays in the text, and the search moves on by one
        // character.
        found = text.indexOf(marker, found + 1);
    }
    out += QStringView(text).mid(copied);
    return out;
}

QString decodeNamedReferences(QString text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;

    struct Entity
    {
        const char* name;
        char16_t character;
    };

    // "&amp;" comes last, so "&amp;lt;" gives "&lt;"; each reference is decoded once.
    static constexpr Entity kEntities[] = {
        {"&gt;", u'>'},
        {"&lt;", u'<'},
        {"&quot;", u'"'},
        {"&apos;", u'\''},
        {"&uuml;", u'\u00FC'},
        {"&auml;", u'\u00E4'},
        {"&ouml;", u'\u00F6'},
        {"&Uuml;", u'\u00DC'},
        {"&Auml;", u'\u00C4'},
        {"&Ouml;", u'\u00D6'},
        {"&reg;", u'\u00AE'},
        {"&copy;", u'\u00A9'},
        {"&amp;", u'&'},
    };
    for (const auto& entity : kEntities)
        text.replace(QLatin1String(entity.name), QChar(entity.character), Qt::CaseSensitive);
    return text;
}

QString normaliseWhiteSpace(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (const char16_t blankLike : {u'\r', u'\n', u'\t'})
        text.replace(QChar(blankLike), QLatin1Char(' '));
    QString out;
    out.reserve(text.size());
    for (const QChar c : std::as_const(text)) {
        // A blank is skipped when it would lead the text or follow another blank, so runs shrink
        // to one and leading blanks vanish. A final blank is chopped below.
        if (c == QLatin1Char(' ') && (out.isEmpty() || out.back() == QLatin1Char(' ')))
            continue;
        out += c;
    }
    if (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

} // namespace

QString WebEscape::hexByte(qint32 code)
{
    // Ten gives "0A" and 255 gives "FF". Codes above 255 give more than two digits.
    const QString hex = QString::number(quint32(code), 16).toUpper();
    return hex.size() < 2 ? QLatin1Char('0') + hex : hex;
}

QString WebEscape::urlEncode(const QString& text)
{
    QString out;
    const QByteArray bytes = Files::encodeText(text);
    // The byte count is only a lower bound on the output, because each escaped byte takes three
    // characters.
    out.reserve(bytes.size());
    for (const char signedByte : bytes) {
        const auto byte = uchar(signedByte);
        if (isUnreservedAscii(byte))
            out += QLatin1Char(char(byte));
        else if (byte == ' ')
            out += QLatin1Char('+');
        else
            out += QLatin1Char('%') + WebEscape::hexByte(byte);
    }
    return out;
}

namespace {

/// What the markup escaper does with DEL and the C1 controls.
enum class DelAndC1
{
    Dropped,
    Referenced,
};

QString escapeMarkup(const QString& text, DelAndC1 delAndC1)
{
    QString out;
    // Leaves room for about one escape in every eight characters, to spare reallocations on
    // typical text.
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text.at(i).unicode();
        // A valid surrogate pair is read as one code point. A lone surrogate stays in 0xD800 to
        // 0xDFFF, fails `isXmlChar` and is dropped.
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        // Forbidden code points are dropped in both modes; DEL and the C1 controls are dropped
        // only in HTML mode.
        if (!isXmlChar(code) || (isDelOrC1(code) && delAndC1 == DelAndC1::Dropped))
            continue;
        switch (code) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        default:
            // Only 32 to 126 stay raw. In XML mode DEL and the C1 controls reach this branch and
            // become "&#127;" to "&#159;". Tab, LF and CR, and every code point from 160 up
            // (including those above U+FFFF), become decimal references too.
            if (code < 32 || code >= 160 || isDelOrC1(code))
                out += QLatin1String("&#") + QString::number(quint32(code)) + QLatin1Char(';');
            else
                out += QChar(char16_t(code));
        }
    }
    return out;
}

} // namespace

QString WebEscape::xmlCommentText(QString text)
{
    // Repeated because one sweep turns "---" into "- --"; the next sweep gives "- - -".
    while (text.contains(QLatin1String("--")))
        text.replace(QLatin1String("--"), QLatin1String("- -"));
    // A final "-" would join the "-->" that closes the comment.
    if (text.endsWith(QLatin1Char('-')))
        text += QLatin1Char(' ');
    return text;
}

QString WebEscape::htmlEncode(const QString& text)
{
    return escapeMarkup(text, DelAndC1::Dropped);
}

QString WebEscape::xmlEncode(const QString& text)
{
    return escapeMarkup(text, DelAndC1::Referenced);
}

QString WebEscape::htmlDecode(const QString& text)
{
    // Numeric references go first, so "&amp;#65;" ends as "&#65;" and is not decoded twice.
    // "&nbsp;" goes last, so its blank survives collapsing and trimming.
    QString plain = normaliseWhiteSpace(decodeNamedReferences(decodeNumericReferences(text)));
    plain.replace(QLatin1String("&nbsp;"), QLatin1String(" "), Qt::CaseInsensitive);
    return plain;
}
