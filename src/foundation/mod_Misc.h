#pragma once
#include <QString>

class clsXCollection;

/// Small shared helpers.

/// The text reduced to the letters A to Z (either case, kept as written) and the digits 0 to 9, so that a
/// name written with blanks or punctuation compares equal to its plain form.
QString Text_KeepAlphanumeric(const QString& text);

/// Appends the text to the collection under a fresh key of its own (random number, seconds since
/// midnight and the text's CRC-32), so that a keyed collection can keep duplicate texts in order.
void Collection_AddUniqueKey(clsXCollection& collection, const QString& text);
