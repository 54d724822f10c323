#pragma once
#include <functional>

#include <QDateTime>

/// The program's idea of "now": the system clock, or a clock that tests set.
namespace Clock {

/// Local date and time now.
QDateTime now();

/// Replaces the clock; an empty function restores the system clock.
void set(std::function<QDateTime()> clock);

/// Whole clock units of `unitSeconds` passed from `from` to `to` on the wall clock, counted as the unit
/// boundaries crossed (negative when `to` is earlier); no zone conversion.
qint64 unitChanges(const QDateTime& from, const QDateTime& to, qint64 unitSeconds);

} // namespace Clock
