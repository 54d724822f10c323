#include "foundation/DateSerial.h"

#include <cmath>

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

} // namespace

QDateTime fromDateSerial(DateSerial serial)
{
    const QDateTime fields = fieldsOfDateSerial(serial);
    return QDateTime(fields.date(), fields.time());
}

QDateTime fieldsOfDateSerial(DateSerial serial)
{
    // Before 1899-12-30 the whole part counts days back and the fraction still counts the time forward
    // from that day's midnight: -1.25 is 1899-12-29 06:00.
    const double days = std::trunc(serial);
    const double fraction = std::fabs(serial - days);
    qint64 ms = qint64(std::llround(fraction * kMsPerDay));
    qint64 wholeDays = qint64(days);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++wholeDays;
    }
    return QDateTime(kEpoch.addDays(wholeDays), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

DateSerial toDateSerial(const QDateTime& dateTime)
{
    const qint64 days = kEpoch.daysTo(dateTime.date());
    const double fraction = double(dateTime.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}
