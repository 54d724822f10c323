#pragma once
#include <functional>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "foundation/TextList.h"
#include "sources/ImportHost.h"

/// The project's rules that decide which files of a folder tree become URLs.
struct FolderImportRules
{
    /// The crawl and check-only extension lists (comma-separated).
    QStringList extensionLists;
    bool caseSensitive = false;
    TextList banList;
    TextList dropList;
    int patternMatchMode = 0;
};

/// One file that passed the rules.
struct FolderFile
{
    QString url;
    /// Last change of the file; invalid when it could not be read.
    QDateTime modifiedUtc;
};

/// What a walk went through and what it could not.
struct FolderWalk
{
    /// Files handed on.
    qint64 files = 0;
    /// Folders whose entries could not be read (nothing below them was seen).
    qint64 unreadableFolders = 0;
    /// Entries that could not be examined, links whose target is gone, devices, pipes and sockets.
    qint64 skippedFiles = 0;
    /// Files whose URL would hold control characters (from the base URL).
    qint64 refused = 0;
};

/// How a folder import ended, with what it left out.
struct FolderImportResult
{
    ImportStatus status = ImportStatus::Cancelled;
    /// Files handed on (also those the project held already).
    qint64 count = 0;
    FolderWalk walk;
};

/// The folder-tree import: the files below a start folder become URLs under a base URL, the relative
/// path written with "/" and each name percent-encoded; stored in the URL list ("[DIR_SCAN]") or queued.
namespace FolderTreeImport {

/// A file or folder name, as the bytes the file system holds, as one URL path segment: percent-encoded
/// except letters, digits and "-._~!$&'()*+,;=:@" (so a blank gives "%20", "#", "?" and "%" are escaped,
/// and a name that is not UTF-8 still gives a valid segment).
QString encodeSegment(const QByteArray& name);

/// The next value of the bouncing progress bar (0 to 100) and its direction (+1 or -1).
void bounce(int& value, int& direction);

/// Walks the tree depth-first, the files of a folder (in name order) before its subfolders. Hidden
/// entries (names starting with ".") are left out, links to folders are not followed and no folder is
/// visited twice. `onFolder` is called as each folder is entered, `onFile` for each file that passes the
/// rules. Folders that cannot be read and entries that are skipped are logged and counted.
FolderWalk walk(const QString& startFolder,
                const QString& baseUrl,
                const FolderImportRules& rules,
                const std::function<void(const QString& folder)>& onFolder,
                const std::function<void(const FolderFile& file)>& onFile);

/// Imports the tree below `startFolder` into the project, storing in batches and reporting each folder
/// to the host.
[[nodiscard]] FolderImportResult importTree(
    qint32 projectId, const QString& startFolder, const QString& baseUrl, ImportMode mode, ImportHost& host);

/// The command: picks a file of the start folder, asks for the base URL and the mode, imports and shows
/// the count and what was left out (texts 137 to 143).
[[nodiscard]] ImportOutcome run(qint32 projectId, ImportHost& host);

} // namespace FolderTreeImport
