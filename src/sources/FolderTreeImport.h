#pragma once
#include <functional>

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
    QString path;
};

/// The folder-tree import: the files below a start folder become URLs under a base URL, the relative
/// path written with "/" and each name percent-encoded; stored in the URL list ("[DIR_SCAN]") or queued.
namespace FolderTreeImport {

/// A file or folder name as one URL path segment: UTF-8, percent-encoded except letters, digits and
/// "-._~!$&'()*+,;=:@" (so a blank gives "%20" and "#", "?" and "%" are escaped).
QString encodeSegment(const QString& name);

/// The next value of the bouncing progress bar (0 to 100) and its direction (+1 or -1).
void bounce(int& value, int& direction);

/// Walks the tree depth-first, the files of a folder (in name order) before its subfolders. Hidden
/// entries (names starting with ".") are left out, links to folders are not followed and no folder is
/// visited twice. `onFolder` is called as each folder is entered, `onFile` for each file that passes the
/// rules. Returns the number of files handed to `onFile`.
qint64 walk(const QString& startFolder,
            const QString& baseUrl,
            const FolderImportRules& rules,
            const std::function<void(const QString& folder)>& onFolder,
            const std::function<void(const FolderFile& file)>& onFile);

/// Imports the tree below `startFolder` into the project, storing in batches and reporting each folder
/// to the host; the count is the number of files handed on (also those the project held already).
[[nodiscard]] ImportOutcome importTree(
    qint32 projectId, const QString& startFolder, const QString& baseUrl, ImportMode mode, ImportHost& host);

/// The command: picks a file of the start folder, asks for the base URL and the mode, imports and shows
/// the count (texts 137 to 143).
[[nodiscard]] ImportOutcome run(qint32 projectId, ImportHost& host);

} // namespace FolderTreeImport
