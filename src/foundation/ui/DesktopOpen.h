#pragma once
#include <optional>

#include <QString>
#include <QUrl>

/// Opens a file, a folder or a web page with the desktop's default program.

namespace DesktopOpen {

/// What `open` would open for a text: an http or https address with a host, or an existing
/// local file or folder (a path, also with backslashes, or a file: address). Anything else, such as
/// another scheme taken from data, gives nothing.
std::optional<QUrl> target(const QString& fileOrUrl);

/// Opens the target with its default program; false when the text names no allowed target or the desktop
/// refuses it. Needs a running GUI application.
bool open(const QString& fileOrUrl);

/// As `open`; when the text names an allowed target but the desktop has no program to open it (no
/// `xdg-open` or the like), a message names the file, folder or address so that the user can open it
/// by hand. False when nothing was opened.
bool openOrTell(const QString& fileOrUrl);

} // namespace DesktopOpen
