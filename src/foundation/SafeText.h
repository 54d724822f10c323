#pragma once
#include <QString>
#include <QStringView>

/// Rules for text that came from outside (a file, a database, a web page, a server) before it is stored
/// or written: which characters could break a line-based file, and which URLs may enter the store or an
/// output.

namespace SafeText {

/// True for a character that ends or breaks a line or is a control: C0 (NUL to U+001F), DEL, U+0085 (next
/// line), U+2028 (line separator) and U+2029 (paragraph separator).
bool isLineBreaking(QChar c);

/// True when the text holds any character `isLineBreaking` names.
bool hasControlCharacters(QStringView text);

/// The text with every run of line-breaking characters replaced by one blank, so that it stays on its
/// line in a line-based file.
QString singleLine(QStringView text);

/// True for a URL that may be stored or written: it begins "http://" or "https://" (any case), has a
/// host after that, and holds no line-breaking character.
bool isWebUrl(QStringView url);

/// True for a character that a URL from outside never shows as it is, because it would change what a reader
/// sees: the bidirectional formatting characters (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
/// U+2069), which reorder the text around them, and the C1 controls (U+0080 to U+009F).
bool isHiddenInUrl(char32_t code);

/// The URL with every character `isHiddenInUrl` names percent-encoded as UTF-8 (U+202E as "%E2%80%AE"), for
/// every output that shows URLs; all other characters stay as they are.
QString visibleUrl(const QString& url);

} // namespace SafeText
