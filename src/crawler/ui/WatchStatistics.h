#pragma once
#include <QDateTime>
#include <QLocale>
#include <QString>

/// The statistics of the crawler watch window: the rate window, the net rate of the queue, the time to go
/// and the statistics line made of them. Free of I/O: the counts come from the caller.

/// Entries per minute of the whole queue over the rate window.
struct WatchRates
{
    double added = 0;
    double crawled = 0;
    double aborted = 0;
};

/// The numbered texts of the statistics line (texts 230 to 235).
struct WatchStatisticsTexts
{
    QString waiting;  ///< text 230
    QString added;    ///< text 231
    QString crawled;  ///< text 232
    QString aborted;  ///< text 233
    QString timeToGo; ///< text 234
    QString window;   ///< text 235, "%1%" = the rate window in minutes

    /// The texts in the chosen language.
    static WatchStatisticsTexts translated();
};

namespace WatchStatistics {

/// Longest rate window in minutes.
inline constexpr int kMaxWindowMinutes = 5;

/// The rate window in minutes: the number of minute changes of the clock from the run start to now,
/// at least 1 and at most 5.
int rateWindowMinutes(const QDateTime& runStart, const QDateTime& now);

/// The added rate as it is shown and counted: a whole number, halves to even.
double roundedAdded(double addedPerMinute);

/// Entries done per minute beyond those added: crawled + aborted - the rounded added rate.
double netRate(const WatchRates& rates);

/// A span of seconds, rounded to whole seconds (halves to even), as "HH:mm:ss" on a clock: a span of a day
/// or more shows only the time beyond the whole days.
QString clockText(double seconds);

/// The time until the waiting entries are done: 60 × waiting / net rate seconds as "HH:mm:ss"; empty when
/// the net rate is not above 0.
QString timeToGo(qint64 waiting, double netRate);

/// The statistics line: waiting count, the three rates with one decimal, the time to go when the queue
/// shrinks, and the rate window.
QString line(const WatchStatisticsTexts& texts,
             qint64 waiting,
             const WatchRates& rates,
             int windowMinutes,
             const QLocale& locale = QLocale());

} // namespace WatchStatistics
