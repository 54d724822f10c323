/*
 * Classifies characters of outside text and cleans that text for line-based output and for showing
 * URLs. isLineBreaking is the one test behind hasControlCharacters, singleLine and the final check
 * in isWebUrl. isHiddenInUrl drives visibleUrl, which returns the URL unchanged unless it holds
 * such a character.
 */
#include "foundation/SafeText.h"

#include <algorithm>

namespace SafeText {

bool isLineBreaking(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || u == 0x7F || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool hasControlCharacters(QStringView text)
{
    for (const QChar c : text) {
        if (isLineBreaking(c)) {
            return true;
        }
    }
    return false;
}

QString singleLine(QStringView text)
{
    QString out;
    out.reserve(text.size());
    // inBreak folds each run into one blank: "a\r\n\tb" gives "a b". A run at either end also
    // becomes a blank, because nothing is trimmed.
    bool inBreak = false;
    for (const QChar c : text) {
        if (isLineBreaking(c)) {
            if (!inBreak) {
                out += QLatin1Char(' ');
            }
            inBreak = true;
            continue;
        }
        inBreak = false;
        out += c;
    }
    return out;
}

bool isWebUrl(QStringView url)
{
    qsizetype hostStart = 0;
    if (url.startsWith(u"http://", Qt::CaseInsensitive)) {
        hostStart = 7;
    } else if (url.startsWith(u"https://", Qt::CaseInsensitive)) {
        hostStart = 8;
    } else {
        return false;
    }
    if (url.size() <= hostStart || url.at(hostStart) == QLatin1Char('/')) {
        return false;
    }
    return !hasControlCharacters(url);
}

bool isHiddenInUrl(char32_t code)
{
    return (code >= 0x80 && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F
           || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

QString visibleUrl(const QString& url)
{
    // Each QChar is tested alone; every hidden character lies below U+FFFF, and a surrogate half
    // is never hidden.
    const auto hidden = [](QChar c) { return isHiddenInUrl(c.unicode()); };
    if (std::none_of(url.cbegin(), url.cend(), hidden))
        return url;
    QString out;
    out.reserve(url.size() + 16);
    for (const QChar c : url) {
        if (!hidden(c)) {
            out += c;
            continue;
        }
        // Each UTF-8 byte becomes "%" and two upper-case hex digits: U+0085 gives "%C2%85".
        for (const char byte : QString(c).toUtf8())
            out += QStringLiteral("%%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

} // namespace SafeText
