/*
 * Filters texts down to ASCII letters and digits. It also stores texts in a keyed collection under
 * generated keys built from a random number, the time of day and the text's CRC-32, drawing again
 * until the key is not yet in use.
 */
#include "foundation/mod_Misc.h"

#include <QRandomGenerator>

#include "foundation/Clock.h"
#include "foundation/clsXCollection.h"
#include "foundation/clsXCrc32.h"

namespace {

bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

QString uniqueKeyFor(const QString& text)
{
    static const clsXCrc32 crc;
    // The random part stays below 99999 and is printed with up to 15 significant digits; the
    // seconds of the day get two decimals, such as 3723.45 at 01:02:03.450.
    const double random = QRandomGenerator::global()->generateDouble() * 99999.0;
    const double secondsSinceMidnight = Clock::now().time().msecsSinceStartOfDay() / 1000.0;
    return QString::number(random, 'g', 15) + QLatin1Char('-') + QString::number(secondsSinceMidnight, 'f', 2)
           + QLatin1Char('-') + QString::number(crc.GetStringCrc32(text));
}

} // namespace

QString Text_KeepAlphanumeric(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (isAsciiLetterOrDigit(c))
            kept += c;
    }
    return kept;
}

void Collection_AddUniqueKey(clsXCollection& collection, const QString& text)
{
    // A random key could in principle meet an earlier one and overwrite its text: draw again.
    QString key = uniqueKeyFor(text);
    while (collection.Exists(key))
        key = uniqueKeyFor(text);
    collection.Add(key, text);
}
