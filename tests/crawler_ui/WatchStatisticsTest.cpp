/*
 * Tests the arithmetic and text of the watch window's statistics line. It covers how many minutes
 * the rate window spans, how the line is built from texts, a waiting count and three rates, and
 * how a duration is shown as a clock text. No database or clock is involved. Each test runs a
 * table of cases under SCOPED_TRACE, so a failure names its case.
 */
#include "crawler/ui/WatchStatistics.h"

#include <gtest/gtest.h>

namespace {

// The last text carries "%1%", which takes the window's minute count in the finished line.
const WatchStatisticsTexts kTexts{QStringLiteral("Waiting:"),
                                  QStringLiteral("Added/min:"),
                                  QStringLiteral("Crawled/min:"),
                                  QStringLiteral("Aborted/min:"),
                                  QStringLiteral("Time to go:"),
                                  QStringLiteral("last %1% min.")};

QDateTime at(int day, const char* time)
{
    return QDateTime(QDate(2024, 3, day), QTime::fromString(QLatin1String(time), QStringLiteral("HH:mm:ss")));
}

} // namespace

TEST(WatchStatistics, RateWindowCountsMinuteChangesFromOneToFive)
{
    struct Case
    {
        QDateTime start;
        QDateTime now;
        int minutes;
    };

    // The window counts changes of the clock minute, clamped to 1 to 5. A full hour still gives 5.
    // Going from 23:59:30 to 00:01:10 passes two minute changes across midnight.
    const Case kCases[] = {
        {at(9, "10:00:00"), at(9, "10:00:40"), 1}, // no minute change yet: at least 1
        {at(9, "10:00:59"), at(9, "10:01:00"), 1}, // one second, but the minute changed
        {at(9, "10:00:00"), at(9, "10:03:59"), 3},
        {at(9, "10:00:00"), at(9, "11:00:00"), 5},
        {at(9, "23:59:30"), at(10, "00:01:10"), 2}, // over midnight
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.now.toString().toStdString());
        EXPECT_EQ(WatchStatistics::rateWindowMinutes(c.start, c.now), c.minutes);
    }
}

TEST(WatchStatistics, LineShowsRatesAndTheTimeToGoOnlyWhileTheQueueShrinks)
{
    struct Case
    {
        const char* name;
        qint64 waiting;
        WatchRates rates;
        int minutes;
        const char* line;
    };

    // The added rate is rounded to whole entries before it is shown or used. The net rate is
    // crawled plus aborted minus added. For example, 30.5 + 1.5 − 12 = 20, so 600 waiting entries
    // take 30 minutes. A net rate of 0 or below leaves out the time to go.
    const Case kCases[] = {
        {"added shown and counted whole: net 30.5 + 1.5 - 12 = 20, 600 entries take 30 minutes",
         600,
         {12.4, 30.5, 1.5},
         5,
         "Waiting: 600, Added/min: 12.0, Crawled/min: 30.5, Aborted/min: 1.5, Time to go: 00:30:00 "
         "(last 5 min.)"},
        {"net rate -1: no time to go",
         7,
         {12.4, 10.5, 0.5},
         2,
         "Waiting: 7, Added/min: 12.0, Crawled/min: 10.5, Aborted/min: 0.5 (last 2 min.)"},
        {"net rate 0: no time to go",
         7,
         {2, 2, 0},
         1,
         "Waiting: 7, Added/min: 2.0, Crawled/min: 2.0, Aborted/min: 0.0 (last 1 min.)"},
        {"half added rates round to even",
         10,
         {2.5, 3, 0},
         1,
         "Waiting: 10, Added/min: 2.0, Crawled/min: 3.0, Aborted/min: 0.0, Time to go: 00:10:00 (last 1 "
         "min.)"},
        {"a day and more shows the hours beyond whole days",
         90000,
         {0, 60, 0},
         5,
         "Waiting: 90000, Added/min: 0.0, Crawled/min: 60.0, Aborted/min: 0.0, Time to go: 01:00:00 "
         "(last 5 min.)"},
        {"empty queue, nothing moving",
         0,
         {0, 0, 0},
         1,
         "Waiting: 0, Added/min: 0.0, Crawled/min: 0.0, Aborted/min: 0.0 (last 1 min.)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WatchStatistics::line(kTexts, c.waiting, c.rates, c.minutes, QLocale::c()),
                  QString::fromLatin1(c.line));
    }
}

TEST(WatchStatistics, RatesUseTheLocaleDecimalSeparatorWithoutThousandsSeparators)
{
    // 13.5 rounds to 14 under round-half-to-even and is shown as "14,0" with the German decimal
    // comma. 1234.5 appears without a thousands separator in both German and English.
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(
        WatchStatistics::line(kTexts, 3, {13.5, 0.3, 0}, 1, german),
        QStringLiteral("Waiting: 3, Added/min: 14,0, Crawled/min: 0,3, Aborted/min: 0,0 (last 1 min.)"));
    EXPECT_TRUE(WatchStatistics::line(kTexts, 3, {0, 1234.5, 0}, 1, german)
                    .contains(QStringLiteral("Crawled/min: 1234,5,")));
    EXPECT_TRUE(WatchStatistics::line(kTexts, 3, {0, 1234.5, 0}, 1, QLocale(QLocale::English))
                    .contains(QStringLiteral("Crawled/min: 1234.5,")));
}

TEST(WatchStatistics, ClockTextRoundsToWholeSeconds)
{
    struct Case
    {
        double seconds;
        const char* text;
    };

    // Seconds round half to even (0.5 gives 0, 1.5 gives 2), and whole days drop out, so 86400
    // shows 00:00:00 and 90061 shows 01:01:01.
    const Case kCases[] = {{0, "00:00:00"},
                           {0.5, "00:00:00"},
                           {1.5, "00:00:02"},
                           {3599.4, "00:59:59"},
                           {86399, "23:59:59"},
                           {86400, "00:00:00"},
                           {90061, "01:01:01"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(WatchStatistics::clockText(c.seconds), QString::fromLatin1(c.text));
    }
}
