#include "crawler/ui/WatchStatistics.h"

#include <cmath>

#include "foundation/clsXTranslator.h"
#include "foundation/modXStrings.h"

namespace {

constexpr qint64 kSecondsPerDay = 86400;

/// Seconds of the wall-clock date and time fields (no zone conversion), counted from a fixed day.
qint64 wallClockSeconds(const QDateTime& dateTime)
{
    return dateTime.date().toJulianDay() * kSecondsPerDay + dateTime.time().msecsSinceStartOfDay() / 1000;
}

/// Whole clock units passed on the wall clock, counted as the unit boundaries crossed (the day count is
/// positive for every date the program meets).
qint64 unitChanges(const QDateTime& from, const QDateTime& to, qint64 unitSeconds)
{
    return wallClockSeconds(to) / unitSeconds - wallClockSeconds(from) / unitSeconds;
}

} // namespace

WatchStatisticsTexts WatchStatisticsTexts::translated()
{
    return {g_objTranslator.T(230),
            g_objTranslator.T(231),
            g_objTranslator.T(232),
            g_objTranslator.T(233),
            g_objTranslator.T(234),
            g_objTranslator.T(235)};
}

namespace WatchStatistics {

int rateWindowMinutes(const QDateTime& runStart, const QDateTime& now)
{
    const qint64 minutes = unitChanges(runStart, now, 60);
    return int(qBound(qint64(1), minutes, qint64(kMaxWindowMinutes)));
}

qint64 secondChanges(const QDateTime& from, const QDateTime& to)
{
    return unitChanges(from, to, 1);
}

double roundedAdded(double addedPerMinute)
{
    return std::nearbyint(addedPerMinute);
}

double netRate(const WatchRates& rates)
{
    return rates.crawled + rates.aborted - roundedAdded(rates.added);
}

QString clockText(double seconds)
{
    const double whole = std::nearbyint(seconds);
    qint64 secs = std::isfinite(whole) ? qint64(std::fmod(whole, double(kSecondsPerDay))) : 0;
    if (secs < 0)
        secs += kSecondsPerDay;
    return QStringLiteral("%1:%2:%3")
        .arg(secs / 3600, 2, 10, QLatin1Char('0'))
        .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(secs % 60, 2, 10, QLatin1Char('0'));
}

QString timeToGo(qint64 waiting, double netRate)
{
    if (!(netRate > 0))
        return QString();
    return clockText(60.0 * double(waiting) / netRate);
}

QString line(const WatchStatisticsTexts& texts,
             qint64 waiting,
             const WatchRates& rates,
             int windowMinutes,
             const QLocale& locale)
{
    const auto rate = [&](double value) { return locale.toString(value, 'f', 1); };
    const QString separator = QStringLiteral(", ");
    const QChar blank = QLatin1Char(' ');
    QString text = texts.waiting + blank + QString::number(waiting);
    text += separator + texts.added + blank + rate(roundedAdded(rates.added));
    text += separator + texts.crawled + blank + rate(rates.crawled);
    text += separator + texts.aborted + blank + rate(rates.aborted);
    const QString toGo = timeToGo(waiting, netRate(rates));
    if (!toGo.isEmpty())
        text += separator + texts.timeToGo + blank + toGo;
    text += QStringLiteral(" (") + Str_ReplaceParams(texts.window, windowMinutes) + QStringLiteral(")");
    return text;
}

} // namespace WatchStatistics
