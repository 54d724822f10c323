#pragma once
#include <QLocale>
#include <QString>
#include <QVariant>

/// Formats a value by a picture pattern of the template export. Dates take yyyy, mm, dd, hh, nn and ss
/// (and m, d, h, n, s without the leading zero) among other non-letter characters; numbers take "0",
/// "0.0", "0.00", "#,##0" and "#,##0.00" with the locale's separators. A pattern outside that subset, or
/// one that does not fit the value, gives the value's plain text form.
namespace PicturePattern {

/// The value's plain text form: a text as it is, a number with the locale's decimal separator and no
/// grouping, a date-time (QDateTime) in the locale's short form; Null gives the empty text.
QString plainText(const QVariant& value, const QLocale& locale = QLocale());

QString format(const QVariant& value, const QString& pattern, const QLocale& locale = QLocale());

} // namespace PicturePattern
