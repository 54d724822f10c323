/*
 * Pure helpers for the watch window's statistics line, with no I/O. The window passes in the
 * counts and per-minute rates it read, gets back the rate window, the net rate and the time to go,
 * and line joins them with the translated texts.
 */
#include "crawler/ui/WatchStatistics.h"

#include <cmath>

#include "foundation/Clock.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"

WatchStatisticsTexts WatchStatisticsTexts::translated()
{
    return {Translator::text(230),
            Translator::text(231),
            Translator::text(232),
            Translator::text(233),
            Translator::text(234),
            Translator::text(235)};
}

namespace WatchStatistics {

int rateWindowMinutes(const QDateTime& runStart, const QDateTime& now)
{
    // Clamped to 1..5, e.g. 12 minute changes since the run start give 5 and a run started this
    // minute gives 1, so the rates never divide by 0.
    const qint64 minutes = Clock::unitChanges(runStart, now, 60);
    return int(qBound(qint64(1), minutes, qint64(kMaxWindowMinutes)));
}

double roundedAdded(double addedPerMinute)
{
    // nearbyint rounds in the current rounding mode, which by default sends halves to even: 2.5
    // gives 2 and 3.5 gives 4.
    return std::nearbyint(addedPerMinute);
}

double netRate(const WatchRates& rates)
{
    // The rounded added rate is used so that the net rate matches the numbers shown: added 2.4
    // (shown 2), crawled 3.0 and aborted 0.5 give a net rate of 1.5.
    return rates.crawled + rates.aborted - roundedAdded(rates.added);
}

QString clockText(double seconds)
{
    const double whole = std::nearbyint(seconds);
    // Spans are wrapped into one day, e.g. 90061 s gives 3661 s, which shows as "01:01:01"; NaN or
    // infinity gives 0.
    qint64 secs = std::isfinite(whole) ? qint64(std::fmod(whole, 86400.0)) : 0;
    // fmod keeps the sign, so a negative span wraps backwards: -30 s gives 86370 s, which shows as
    // "23:59:30".
    if (secs < 0)
        secs += 86400;
    return QStringLiteral("%1:%2:%3")
        .arg(secs / 3600, 2, 10, QLatin1Char('0'))
        .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(secs % 60, 2, 10, QLatin1Char('0'));
}

QString timeToGo(qint64 waiting, double netRate)
{
    // Written as a negated comparison so that a NaN rate also gives an empty text, besides 0 and
    // negative rates.
    if (!(netRate > 0))
        return QString();
    // Example: 120 waiting at a net rate of 4 per minute gives 1800 s, which shows as "00:30:00".
    return clockText(60.0 * double(waiting) / netRate);
}

QString line(const WatchStatisticsTexts& texts,
             qint64 waiting,
             const WatchRates& rates,
             int windowMinutes,
             const QLocale& locale)
{
    // The format "0.0": the locale's decimal separator, no thousands separators.
    QLocale plain = locale;
    // Group separators are turned off so that a rate of 1234.5 shows as "1234.5" and not
    // "1,234.5".
    plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    const auto rate = [&plain](double value) { return plain.toString(value, 'f', 1); };
    const QString separator = QStringLiteral(", ");
    const QChar blank = QLatin1Char(' ');
    QString text = texts.waiting + blank + QString::number(waiting);
    text += separator + texts.added + blank + rate(roundedAdded(rates.added));
    text += separator + texts.crawled + blank + rate(rates.crawled);
    text += separator + texts.aborted + blank + rate(rates.aborted);
    const QString toGo = timeToGo(waiting, netRate(rates));
    // The time to go is left out of the line while the queue does not shrink.
    if (!toGo.isEmpty())
        text += separator + texts.timeToGo + blank + toGo;
    text += QStringLiteral(" (") + Strings::replaceParams(texts.window, windowMinutes) + QStringLiteral(")");
    return text;
}

} // namespace WatchStatistics
