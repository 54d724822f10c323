/*
 * Formats values by a small set of picture patterns: dates go through a letter-run scanner,
 * numbers through an exact match against five patterns, and anything that does not fit falls back
 * to `plainText`, so `format` always yields some text.
 */
#include "generators/PicturePattern.h"

#include <QDateTime>

namespace {

bool isDate(const QVariant& value)
{
    // Only a QDateTime counts; a QDate or QTime value goes to plain text.
    return value.typeId() == QMetaType::QDateTime;
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

/// The date by a pattern of the date subset; nullopt when the pattern holds another run of letters.
std::optional<QString> formatDate(const QDateTime& dateTime, const QString& pattern)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    QString out;
    qsizetype i = 0;
    while (i < pattern.size()) {
        // Letters are compared without regard to case, so "MM" and "mm" both give the month.
        const QChar c = pattern[i].toLower();
        if (!pattern[i].isLetter()) {
            out += pattern[i++];
            continue;
        }
        // A run of one letter is one field: "yyyy", or one or two of m, d, h, n, s.
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == c)
            ++run;
        int part = -1;
        switch (c.unicode()) {
        case 'y':
            if (run == 4)
                part = date.year();
            break;
        case 'm':
            part = date.month();
            break;
        case 'd':
            part = date.day();
            break;
        case 'h':
            part = time.hour();
            break;
        case 'n':
            part = time.minute();
            break;
        case 's':
            part = time.second();
            break;
        default:
            break;
        }
        // A y run of any length but four, a letter outside y, m, d, h, n and s, or a run of three
        // or more gives no text, so the whole value falls back to plain text.
        if (part < 0 || (c != QLatin1Char('y') && run > 2))
            return std::nullopt;
        // The run length is the minimum width: "hh:nn" at 9:05 gives "09:05", and "h:n" gives
        // "9:5".
        out += QStringLiteral("%1").arg(part, int(run), 10, QLatin1Char('0'));
        i += run;
    }
    return out;
}

std::optional<QString> formatNumber(double number, const QString& pattern, const QLocale& locale)
{
    struct NumberPattern
    {
        const char* text;
        int decimals;
        bool grouped;
    };

    static const NumberPattern kPatterns[] = {
        {"0", 0, false}, {"0.0", 1, false}, {"0.00", 2, false}, {"#,##0", 0, true}, {"#,##0.00", 2, true}};
    for (const NumberPattern& p : kPatterns) {
        // Only an exact match counts: "0.000" or "#,##0.0" fall back to plain text.
        if (pattern != QLatin1String(p.text))
            continue;
        QLocale numbers = locale;
        // Only the two "#,##0" patterns take the locale's grouping; the others drop the separator.
        numbers.setNumberOptions(p.grouped ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
        return numbers.toString(number, 'f', p.decimals);
    }
    return std::nullopt;
}

} // namespace

QString PicturePattern::plainText(const QVariant& value, const QLocale& locale)
{
    if (value.isNull())
        return {};
    if (isDate(value))
        return locale.toString(value.toDateTime(), QLocale::ShortFormat);
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // Fifteen significant digits, so 0.1 prints as "0.1"; very large or tiny numbers may come
        // out in exponent form.
        QString text = QString::number(value.toDouble(), 'g', 15);
        return text.replace(QLatin1Char('.'), locale.decimalPoint());
    }
    return value.toString();
}

QString PicturePattern::format(const QVariant& value, const QString& pattern, const QLocale& locale)
{
    std::optional<QString> text;
    if (isDate(value))
        text = formatDate(value.toDateTime(), pattern);
    else if (isNumber(value))
        text = formatNumber(value.toDouble(), pattern, locale);
    return text ? *text : plainText(value, locale);
}
