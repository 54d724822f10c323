#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>

#include "foundation/DateSerial.h"

/// Values as the database holds them: Null-safe readers, the SQL date number, the row key and quoted
/// identifiers.

namespace SqlValues {

/// The value, or the replacement when it is Null (or invalid).
QVariant nz(const QVariant& value, const QVariant& replacement);

/// The value as a 32-bit integer: numbers rounded to the nearest whole number (halves to even), texts read
/// as numbers, a set Yes/No as -1; 0 for Null, for what is no number and for what does not fit.
qint32 nzLong(const QVariant& value);

/// The value as a double; 0 for Null and for what is no number.
double nzDouble(const QVariant& value);

/// The value's text form (numbers with a point and up to 15 significant digits); empty for Null.
QString nzString(const QVariant& value);

/// The date's day number as an SQL number literal: point as separator, up to 15 significant digits,
/// no exponent ("39453.5" for 6 January 2008 12:00).
QString dateToSql(DateSerial serial);
QString dateToSql(const QDateTime& dateTime);

/// A fresh row key "yyyyMMdd-HHmmss-<seconds since midnight, 9 decimals>-<6-digit random>" written into new
/// rows so that they can be found again.
QString makeTempKey();

/// An identifier in double quotes, inner quotes doubled.
QString quoteIdentifier(const QString& identifier);

} // namespace SqlValues
