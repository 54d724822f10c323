#pragma once
#include <optional>

#include <QString>

#include "foundation/DateSerial.h"

/// Date texts and the local/UTC conversion.
///
/// Writers take the value as passed (the program keeps page dates in UTC) and add no conversion.
/// The W3C and RFC readers return local time; the yyyymmdd reader the date as written. A text that cannot
/// be read gives the zero date-time 0, never a value shifted by a zone. Local time and UTC are converted
/// with the zone offset in force now (`Clock::now()`), whatever the date being converted.

namespace DateText {

/// "Jan" to "Dec" for the month of the date.
QString monthName(DateSerial value);

/// "Sun" to "Sat" for the weekday of the date.
QString weekdayName(DateSerial value);

/// Local time minus UTC in seconds now (positive east of Greenwich, summer time included).
qint32 zoneOffset();

/// The value minus the zone offset; the present local date and time when no value is given.
DateSerial localToUtc(std::optional<DateSerial> value = std::nullopt);

/// The value plus the zone offset.
DateSerial utcToLocal(DateSerial value);

/// "Fri, 5 Jan 2007 13:45:09 GMT" (English names).
QString toRfc822(DateSerial value);

/// "2007-01-05T13:45:09+00:00".
QString toW3cDateTime(DateSerial value);

/// "2007-01-05".
QString toW3cDate(DateSerial value);

/// Trims blanks, then reads a W3C text when its eleventh character is "T", else an RFC text.
DateSerial parse(const QString& text);

/// Reads a W3C date or date-time by its fixed positions ("2007", "2007-12", "2007-12-28",
/// "2007-12-28T10:30:00+01:00", "…Z"); fractions of seconds and a missing seconds field are accepted.
/// Out-of-range months and days carry over. Result in local time.
DateSerial parseW3c(const QString& text);

/// Reads "yyyymmdd", "yyyymm" or "yyyy" (letters and digits only, else 0), without zone conversion.
DateSerial parseYmd(const QString& text);

/// Reads an RFC 1123, RFC 850 or RFC 822 date ("Fri, 28 Dec 2007 10:30:00 GMT", weekday optional,
/// numeric zone "+0100" or "+01:00"; zone names and a missing zone count as UTC). Result in local time.
DateSerial parseRfc1123(const QString& text);

} // namespace DateText
