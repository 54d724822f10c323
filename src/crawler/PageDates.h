#pragma once
#include <QString>

#include "foundation/DateSerial.h"

/// The change date of a page: read from its date meta tags (with their Dublin Core schemes) or taken from
/// the server's Last-Modified header.
namespace PageDates {

/// The year of a date value; 0 for a value outside the calendar (years 100 to 9999).
int yearOf(DateSerial date);

/// The date that the meta content `content` denotes under `scheme`, in local time as written. An empty
/// scheme (or one that names no known format) tries the W3C, RFC 1123 and yyyymmdd readers in turn,
/// taking the first that gives a year from 1990 to `currentYear`.
DateSerial parseDateScheme(const QString& content, const QString& scheme, int currentYear);

/// The date of the page's date meta tags ("date", "dc.date", "dc.date.created", "dc.date.modified",
/// "dc.Date.x-metadatalastmodified"; a later plausible one wins), in local time as written; the zero
/// date when none gives a year after 1990 and not after `currentYear`.
DateSerial metaDate(const QString& head, int currentYear);

/// The meta date when it is plausible (year 1990 or later, not after `now`), otherwise the server date.
/// All three values are in the same time frame (UTC).
DateSerial chooseChangeDate(DateSerial metaDate, DateSerial serverDate, DateSerial now);

} // namespace PageDates
