#pragma once
#include <concepts>

#include <QString>
#include <QStringList>
#include <QVariant>

class KeyedList;

/// Small text helpers: placeholder filler, byte-limited cut, tag and template blocks, replace-all.

/// Compare modes of `replaceAll`.
enum class TextCompare
{
    Exact,
    AnyCase,
};

namespace Strings {

/// The text with "%1%" to "%11%" filled from `values` (value 1 first); a missing value removes its
/// placeholder. The placeholders are filled in order, each on the result of the one before, so a value
/// that holds a later placeholder is filled too.
QString replaceParamList(const QString& text, const QStringList& values);

} // namespace Strings

namespace str_detail {

inline QString paramText(const QString& value)
{
    return value;
}

inline QString paramText(QStringView value)
{
    return value.toString();
}

inline QString paramText(QLatin1StringView value)
{
    return QString(value);
}

template <typename T>
concept WholeNumber = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>;

template <WholeNumber T> QString paramText(T value)
{
    return QString::number(value);
}

} // namespace str_detail

namespace Strings {

/// `replaceParams(T(245), fileName, count)`: up to eleven values, texts or whole numbers.
template <typename... Values> QString replaceParams(const QString& text, const Values&... values)
{
    static_assert(sizeof...(Values) <= 11, "placeholders run from %1% to %11%");
    return replaceParamList(text, QStringList{str_detail::paramText(values)...});
}

/// The value cut to `byteCount` bytes of its two-byte form (byteCount / 2 characters, rounded down);
/// an empty text for a null value. A surrogate pair is never cut in half.
QString limitBytes(const QVariant& value, qint32 byteCount);
QString limitBytes(const QString& value, qint32 byteCount);

/// The text between the first "<tag>" and the next "</tag>" (any case); empty when either is missing.
QString tagValue(const QString& text, const QString& tagName);

/// The block between "<!--name-->" and "<!--/name-->" (any case); when that is empty, the text between
/// "<name>" and "</name>". Empty when absent.
QString templateBlock(const QString& templateText, const QString& blockName);

/// The text before its first NUL character; all of it when there is none.
QString cutAtNul(const QString& text);

/// Every occurrence of `search` replaced. When the replacement does not itself contain the search text,
/// the search resumes at the start of each inserted replacement, so matches formed by the replacement and
/// the text after it are replaced too: two blanks to one collapses any run of blanks. When it does, the
/// search resumes after it ("&" to "&amp;" turns "&&" into "&amp;&amp;"). An empty search changes nothing.
QString replaceAll(const QString& text,
                   const QString& search,
                   const QString& replacement,
                   TextCompare compareMode = TextCompare::Exact);

/// The text reduced to the letters A to Z (either case, kept as written) and the digits 0 to 9, so that a
/// name written with blanks or punctuation compares equal to its plain form.
QString keepAlphanumeric(const QString& text);

/// Appends the text to the collection under a fresh key of its own (random number, seconds since
/// midnight and the text's CRC-32), so that a keyed collection can keep duplicate texts in order.
void addUniqueKey(KeyedList& collection, const QString& text);

} // namespace Strings
