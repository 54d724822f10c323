#pragma once
#include <QDateTime>

/// The program's date-time value: days since 1899-12-30 00:00:00 with the time of day as the fraction,
/// a wall-clock time without a zone (whether it is local time or UTC is said by the caller).
/// 0 is the zero date-time, which is what an unreadable date text gives. Databases store this number.
using DateSerial = double;

/// The wall-clock date and time of a serial (the QDateTime carries Qt::LocalTime but is not converted).
QDateTime fromDateSerial(DateSerial serial);

/// The same date and time fields carried as Qt::UTC: no time-zone lookup, for arithmetic and formatting.
QDateTime fieldsOfDateSerial(DateSerial serial);

/// The serial of a QDateTime's own date and time fields (no zone conversion).
DateSerial toDateSerial(const QDateTime& dateTime);
