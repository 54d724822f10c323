#pragma once
#include <concepts>

#include <QString>
#include <QStringList>
#include <QVariant>

/// Small text helpers: placeholder filler, byte-limited cut, tag and template blocks, replace-all.

/// Compare modes of `Str_ReplaceAll`.
enum StrCompareMode : int
{
    StrCompareExact = 0,
    StrCompareAnyCase = 1,
};

/// The text with "%1%" to "%11%" filled from `values` (value 1 first); a missing value removes its
/// placeholder. The placeholders are filled in order, each on the result of the one before, so a value
/// that holds a later placeholder is filled too.
QString Str_ReplaceParamList(const QString& text, const QStringList& values);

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

/// `Str_ReplaceParams(T(245), fileName, count)`: up to eleven values, texts or whole numbers.
template <typename... Values> QString Str_ReplaceParams(const QString& text, const Values&... values)
{
    static_assert(sizeof...(Values) <= 11, "placeholders run from %1% to %11%");
    return Str_ReplaceParamList(text, QStringList{str_detail::paramText(values)...});
}

/// The value cut to `byteCount` bytes of its two-byte form (byteCount / 2 characters, rounded down);
/// an empty text for a null value. A surrogate pair is never cut in half.
QString Str_LimitLenB(const QVariant& value, qint32 byteCount);
QString Str_LimitLenB(const QString& value, qint32 byteCount);

/// The text between the first "<tag>" and the next "</tag>" (any case); empty when either is missing.
QString Str_GetTagValue(const QString& text, const QString& tagName);

/// The block between "<!--name-->" and "<!--/name-->" (any case); when that is empty, the text between
/// "<name>" and "</name>". Empty when absent.
QString Str_GetTemplateBlock(const QString& templateText, const QString& blockName);

/// The text before its first NUL character; all of it when there is none.
QString Str_CutAtNul(const QString& text);

/// Every occurrence of `search` replaced. When the replacement does not itself contain the search text,
/// the search resumes at the start of each inserted replacement, so matches formed by the replacement and
/// the text after it are replaced too: two blanks to one collapses any run of blanks. When it does, the
/// search resumes after it ("&" to "&amp;" turns "&&" into "&amp;&amp;"). An empty search changes nothing.
QString Str_ReplaceAll(const QString& text,
                       const QString& search,
                       const QString& replacement,
                       int compareMode = StrCompareExact);
