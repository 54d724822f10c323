#pragma once
#include <QChar>
#include <QString>

/// Locale information and the number texts of our files.

/// Locale and item ids as the callers know them.
constexpr int kLocaleUserDefault = 0x0400;
constexpr int kLocaleDecimal = 0x000E;
constexpr int kLocaleThousand = 0x000F;
constexpr int kLocaleTimeSeparator = 0x001E;

namespace NumberText {

/// The user's locale text for an item (decimal separator, thousands separator, time separator);
/// empty for an item we do not know. Every locale id means the user's locale.
QString localeInfo(int localeId, int itemId);

/// The decimal separator of the user's locale.
QChar decimalSeparator();

/// A number as our files write it: "." as decimal separator, no grouping, up to 15 significant digits,
/// no trailing zeros ("4", "2.5").
QString toFileText(double value);

/// A number read from a file or a box: blanks around it ignored, "." or "," as decimal separator, no
/// grouping. Sets *ok (when given) to whether the text was a number.
double fromText(const QString& text, bool* ok = nullptr);

} // namespace NumberText
