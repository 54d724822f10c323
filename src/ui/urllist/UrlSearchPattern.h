#pragma once
#include <QRegularExpression>
#include <QString>

/// The URL list's search text read as the database's LIKE pattern found anywhere in a field, letter case
/// aside: "*" any text, "?" any one character, "#" one digit, "[abc]", "[a-z]" one of the characters,
/// "[!abc]" none of them; every other character stands for itself ("[*]" for a literal "*", a "[" without
/// its "]" for a literal "[").
namespace UrlSearchPattern {

/// The expression that finds the search text in a field (`match(field).hasMatch()`).
QRegularExpression expression(const QString& searchText);

} // namespace UrlSearchPattern
