/*
 * Serves the current time from an installed function or the system clock, and counts unit
 * boundaries between two wall-clock times.
 */
#include "foundation/Clock.h"

namespace {

std::function<QDateTime()>& clockFunction()
{
    static std::function<QDateTime()> clock;
    return clock;
}

} // namespace

namespace Clock {

QDateTime now()
{
    const auto& clock = clockFunction();
    return clock ? clock() : QDateTime::currentDateTime();
}

void set(std::function<QDateTime()> clock)
{
    clockFunction() = std::move(clock);
}

} // namespace Clock

qint64 Clock::unitChanges(const QDateTime& from, const QDateTime& to, qint64 unitSeconds)
{
    constexpr qint64 kSecondsPerDay = 86400;
    const auto wallClockSeconds = [](const QDateTime& dateTime) {
        return dateTime.date().toJulianDay() * kSecondsPerDay + dateTime.time().msecsSinceStartOfDay() / 1000;
    };
    // Each side is floored to whole units before subtracting: with 3,600 seconds, 10:59:59 to
    // 11:00:00 gives 1, while 10:00:00 to 10:59:59 gives 0.
    return wallClockSeconds(to) / unitSeconds - wallClockSeconds(from) / unitSeconds;
}
