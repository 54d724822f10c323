#pragma once
#include <QString>

/// The project's main URL as a folder address.
namespace MainUrl {

/// "http://" in front unless the text begins with "http" (any case); a text ending in "/" stays; else a
/// last path segment without "." gets a "/", one with "." is cut off with the query. Blanks are kept.
[[nodiscard]] QString normalize(const QString& text);

} // namespace MainUrl
