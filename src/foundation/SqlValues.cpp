/*
 * Turns database values into numbers, texts and SQL literals, and makes row keys and quoted
 * identifiers. The null-tolerant readers `nzLong` and `nzDouble` share `toNumber`, which sends
 * texts through `textToNumber` (the user's locale first, then the C locale) and rejects anything
 * that is not finite. `nzLong` then rounds half to even before its range check. The date literal
 * keeps 15 significant digits and strips trailing zeros. The row key combines two clock readings,
 * a seconds timer and a random number.
 */
#include "foundation/SqlValues.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/SqlDatabase.h"
#include "foundation/Strings.h"

namespace {

// ---- values ---------------------------------------------------------------------------------------------

/// Rounds to the nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double value)
{
    // For a finite value, `diff` lies in [0, 1), so only an exact .5 reaches the even test; for
    // -2.5, lower is -3, diff is 0.5 and fmod(-3, 2) is -1, so the result is -2.
    const double lower = std::floor(value);
    const double diff = value - lower;
    if (diff > 0.5)
        return lower + 1.0;
    if (diff < 0.5)
        return lower;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

/// A text read as a number: in the user's number format first, then with a point.
std::optional<double> textToNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // A text that the user's number format rejects is tried again with the C locale, so a
    // point-separated number is still read.
    double value = QLocale().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    // Infinity and NaN count as no number, so the readers return their zero instead.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> toNumber(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? -1.0 : 0.0;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return textToNumber(value.toString());
    default:
        break;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// ---- statements -----------------------------------------------------------------------------------------

std::atomic<int> g_connectionSerial{0};

} // namespace

// ---- values ---------------------------------------------------------------------------------------------

QVariant SqlValues::nz(const QVariant& value, const QVariant& replacement)
{
    return (!value.isValid() || value.isNull()) ? replacement : value;
}

qint32 SqlValues::nzLong(const QVariant& value)
{
    const auto number = toNumber(value);
    if (!number)
        return 0;
    // The range check comes after rounding: 2147483647.5 rounds to the even 2147483648, which does
    // not fit, so the result is 0.
    const double rounded = roundHalfEven(*number);
    if (rounded < double(std::numeric_limits<qint32>::min())
        || rounded > double(std::numeric_limits<qint32>::max()))
        return 0;
    return qint32(rounded);
}

double SqlValues::nzDouble(const QVariant& value)
{
    return toNumber(value).value_or(0.0);
}

QString SqlValues::nzString(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as "0.3", not
        // 0.30000000000000004.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

QString SqlValues::dateToSql(DateSerial serial)
{
    // A non-finite date still yields a valid SQL number.
    if (!std::isfinite(serial))
        return QStringLiteral("0");
    const double magnitude = std::fabs(serial);
    // The digits before the point are subtracted from 15, so the total number of significant
    // digits stays at 15; 0.25 counts as one digit, gets 14 decimals ("0.25000000000000") and is
    // trimmed to "0.25".
    const int integerDigits = magnitude < 1.0 ? 1 : int(std::floor(std::log10(magnitude))) + 1;
    QString text = QString::number(serial, 'f', std::max(0, 15 - integerDigits));
    // Zeros are stripped only after a point, so "100" keeps its zeros.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A tiny negative such as -1e-20 formats as "-0.00000000000000", is trimmed to "-0" and is
    // returned as "0".
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

QString SqlValues::dateToSql(const QDateTime& dateTime)
{
    return SqlValues::dateToSql(toDateSerial(dateTime));
}

QString SqlValues::makeTempKey()
{
    // Two separate clock readings, as the key has always been made.
    const QDateTime datePart = Clock::now();
    const QDateTime timePart = Clock::now();
    const float timer = float(Clock::now().time().msecsSinceStartOfDay()) / 1000.0f;
    QString timerText = QString::number(double(timer), 'f', 9);
    timerText.replace(QLatin1Char('.'), QLocale().decimalPoint());
    // A number from 0 to 999999, zero-padded to six digits below (42 becomes "000042").
    const long random = std::lround(QRandomGenerator::global()->generateDouble() * 999999.0);
    return datePart.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-')
           + timePart.toString(QStringLiteral("HHmmss")) + QLatin1Char('-') + timerText + QLatin1Char('-')
           + QStringLiteral("%1").arg(random, 6, 10, QLatin1Char('0'));
}

QString SqlValues::quoteIdentifier(const QString& identifier)
{
    QString inner = identifier;
    // The copy is needed because `replace` works in place; my"col becomes "my""col".
    return QLatin1Char('"') + inner.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}
