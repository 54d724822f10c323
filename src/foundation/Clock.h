#pragma once
#include <QDateTime>

#include <functional>

/// The program's idea of "now": the system clock, or a clock that tests set.
namespace Clock {

/// Local date and time now.
QDateTime now();

/// Replaces the clock; an empty function restores the system clock.
void set(std::function<QDateTime()> clock);

} // namespace Clock
