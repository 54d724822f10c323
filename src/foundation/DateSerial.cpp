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
    // Negative serials count whole days back and the fraction forward, as the original date type did.
    const double days = std::floor(serial);
    double fraction = std::fabs(serial - days);
    if (serial < 0 && fraction > 0)
        fraction = 1.0 - fraction;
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
