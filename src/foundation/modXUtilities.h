#pragma once
#include <type_traits>

#include <QString>

/// INI reads for small values and the minimum and maximum of two values.

/// A key of an INI file, cut to 199 characters and at the first NUL; the default when the key is
/// missing. The language list reads the display names of language files with it.
QString
Ini_Read(const QString& path, const QString& section, const QString& key, const QString& defaultValue);

/// The larger of two numbers; the first when they are equal.
template <typename A, typename B>

requires std::is_arithmetic_v<A> && std::is_arithmetic_v<B> std::common_type_t<A, B> Util_Max(A first,
                                                                                              B second)
{
    return second > first ? second : first;
}

/// The smaller of two numbers; the first when they are equal.
template <typename A, typename B>

requires std::is_arithmetic_v<A> && std::is_arithmetic_v<B> std::common_type_t<A, B> Util_Min(A first,
                                                                                              B second)
{
    return second < first ? second : first;
}

/// The larger of two texts compared without letter case; the first when they are equal.
QString Util_Max(const QString& first, const QString& second);

/// The smaller of two texts compared without letter case; the first when they are equal.
QString Util_Min(const QString& first, const QString& second);
