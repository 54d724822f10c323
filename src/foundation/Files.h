#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "foundation/KeyedList.h"

/// Whole-file text reads and writes, path parts, safe file names and the byte-size text.
///
/// Text files are UTF-8 with CR LF line ends; a file that is not valid UTF-8 is read as Windows-1252,
/// so files written by older Windows versions keep their accented letters. Paths are accepted with
/// "\" or "/" as separator; the results use "/".

namespace Files {

/// Bytes of a text file turned into text: UTF-8 (a leading byte-order mark dropped), else Windows-1252.
QString decodeText(const QByteArray& bytes);

/// Bytes of a text in Windows-1252, the reading of a text file that is not valid UTF-8.
QString fromWindows1252(QByteArrayView bytes);

/// Text turned into the bytes that our text files hold (UTF-8).
QByteArray encodeText(const QString& text);

/// The whole file as text; empty when the file is missing, empty or unreadable.
QString readAll(const QString& path);

/// Creates or replaces the file with the text followed by CR LF, through a `SafeFile`; false when it could
/// not be written, and an earlier file is then unchanged.
[[nodiscard]] bool writeText(const QString& path, const QString& text);

/// Appends the text (no line break) to the file, creating it; false when it could not be written.
bool appendText(const QString& path, const QString& text);

/// Appends the text and CR LF to the file, creating it; false when it could not be written.
bool appendLine(const QString& path, const QString& text);

/// A file name made from a text: trimmed, the characters \ : ; % * ? " ' ^ ! & < > | ¦ / replaced by
/// "_", and runs of "_" shrunk to one.
QString safeName(const QString& text);

/// The text before the last separator; the whole text when it has none.
QString pathPart(const QString& path);

/// The text after the last separator; the whole text when it has none.
QString namePart(const QString& path);

/// The text after the last point of the whole path (a point in a folder name counts when the file name
/// has none); empty when there is no point.
QString extension(const QString& path);

/// True when a file or folder of that name exists, hidden entries included; false for "".
bool exists(const QString& path);

/// The path made absolute against the base folder: an absolute path (also "C:..." or "\\server...")
/// comes back unchanged; each leading "../" takes one part off the base folder.
QString resolveRelative(const QString& path, const QString& baseFolder);

/// A byte count as text: up to 1000 "<n> Byte", above that "<x.x> kB", above 1000 kB "<x.x> MB"
/// (divisor 1024, one decimal with the locale's decimal separator).
QString formatSize(double bytes);

/// The plain files of a folder matching a pattern ("*.*" and "*" mean every file; letter case ignored),
/// hidden files left out, sorted by name without regard to letter case; each under its name as key and
/// value. Names in the comma-separated exclusion list (exact letter case) are skipped.
KeyedList listFolder(const QString& folder, const QString& pattern, const QString& exclusionList);

} // namespace Files
