#pragma once
#include <optional>

#include <QString>

/// The bulk edits of the URL list's "For selected URLs" menu: what a menu key asks for, and how typed
/// values are read.
namespace UrlBulkEdit {

/// What a key ("PRIORITY_V075", "MANUAL_SWAP", ...) does.
enum class Kind
{
    /// Not an edit (the five menus, unknown keys): nothing happens.
    None,
    /// `value` goes into the field.
    Set,
    /// The field turns over: -1 minus its value.
    Swap,
    /// The value is asked for: a priority or a frequency.
    AskPriority,
    AskFrequency,
};

struct Action
{
    Kind kind = Kind::None;
    /// The column, from a fixed map of the five fields ("Manual", "Include", "Crawl", "Priority",
    /// "Frequency"); never text of the key itself.
    QString field;
    double value = 0;
};

/// The action of a menu key: the field before the first underscore, the action after it ("SELE" -1,
/// "UNSE" 0, "SWAP", "V" and digits - hundredths for the priority -, "SET").
Action parse(const QString& key);

/// A typed priority read by the user's locale (a point or a comma also count), rounded to two decimals;
/// nothing when the text is no number.
std::optional<double> typedPriority(const QString& text);

/// A typed frequency: the leading number of the text, read with a decimal point, rounded to a whole
/// number; 0 when the text does not begin with a number.
qint32 typedFrequency(const QString& text);

} // namespace UrlBulkEdit
