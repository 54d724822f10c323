#include "foundation/SafeText.h"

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

} // namespace SafeText
