#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

/// Folder contents as the file system names them: names are bytes, so a name that is not valid UTF-8
/// can still be opened, walked and written into a URL.
namespace FolderListing {

enum class EntryKind
{
    File,       ///< a regular file, or a link to one
    Folder,     ///< a folder itself, not a link
    FolderLink, ///< a link to a folder
    Other,      ///< a device, pipe or socket, or a link whose target is gone
};

struct Entry
{
    QByteArray name;
    EntryKind kind = EntryKind::Other;
    /// Last change of the file (of a link's target); invalid when it cannot be read.
    QDateTime modifiedUtc;
};

/// The entries of the folder without "." and "..", sorted by the bytes of their names; false with the
/// system's reason in `error` when the folder cannot be read.
[[nodiscard]] bool list(const QByteArray& folder, QList<Entry>& entries, QString& error);

/// The folder's path with every link and "." or ".." resolved; empty when it cannot be resolved.
QByteArray canonicalPath(const QByteArray& path);

} // namespace FolderListing
