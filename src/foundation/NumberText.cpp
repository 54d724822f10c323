/*
 * Gives the user's locale separators and reads and writes the plain number texts of the program's
 * files.
 */
#include "foundation/NumberText.h"

#include <cmath>

#include <QLocale>

// The locale id is ignored, so every id reads the user's default QLocale.
QString NumberText::localeInfo(int /*localeId*/, int itemId)
{
    const QLocale locale;
    switch (itemId) {
    case kLocaleDecimal:
        return locale.decimalPoint();
    case kLocaleThousand:
        return locale.groupSeparator();
    case kLocaleTimeSeparator:
        // The time separator is inferred: "." when the short time format contains one, otherwise
        // ":".
        return locale.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('.')) ? QStringLiteral(".")
                                                                                  : QStringLiteral(":");
    default:
        return {};
    }
}

QChar NumberText::decimalSeparator()
{
    const QString separator = QLocale().decimalPoint();
    return separator.isEmpty() ? QLatin1Char('.') : separator.front();
}

QString NumberText::toFileText(double value)
{
    return QString::number(value, 'g', 15);
}

double NumberText::fromText(const QString& text, bool* ok)
{
    QString number = text.trimmed();
    // Only one decimal separator is allowed, so "1,5" and "1.5" read alike and "1,000.5" is refused.
    if (number.count(QLatin1Char(',')) + number.count(QLatin1Char('.')) <= 1)
        number.replace(QLatin1Char(','), QLatin1Char('.'));
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool converted = false;
    double value = c.toDouble(number, &converted);
    // Texts such as "inf" convert but are refused, so the result is always finite.
    if (converted && !std::isfinite(value))
        converted = false;
    if (ok)
        *ok = converted;
    return converted ? value : 0.0;
}
