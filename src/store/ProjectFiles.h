#pragma once
#include <functional>
#include <optional>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "foundation/platform/FileIdentity.h"

/// Where a project may write and delete: every path a project names (folder, sitemap, URL list, other
/// outputs) is trimmed and resolved as the system resolves it before it is checked, and the program's own
/// files (its databases and
/// their side files, the queue database, settings, key file, lock file, logs, language and template files)
/// are never a target, whatever the project says.
namespace ProjectFiles {

/// The path trimmed, with "\" as "/", made absolute and walked as the system walks it when it opens the
/// file: the links of its existing part resolved one by one, a ".." step applied to the folder a link
/// leads to; from the first step that does not exist yet the rest is taken as written.
QString resolved(const QString& path);

/// True when the path is one of the program's own files or lies in one of its own folders: a database, its
/// side files (journal, WAL, shared memory), a lock file, log, settings or key file in the data or settings
/// folder; the open project database, its queue database, every other database the program has open and
/// their side files wherever they lie (by SQLite's own names, a database opened through a link by its
/// target's); anything
/// in the resource folder (languages, templates), the user's templates folder or a certificates folder.
bool isProgramFile(const QString& path);

/// True when a project output may be written to the path: it is none of the program's files, nor is the
/// ".gz" copy beside it. `reason` gets a text for the log when not.
[[nodiscard]] bool mayWrite(const QString& path, QString* reason = nullptr);

/// The program's own files as they are when it is made, worked out once for `isProgramFile` and `mayWrite`
/// of many paths. It follows no later change: make one per batch, and none that lives across a change of
/// the open database or its connections.
class ProgramFileSet final
{
public:
    ProgramFileSet();

    /// `ProjectFiles::isProgramFile`.
    bool isProgramFile(const QString& path) const;

    /// `ProjectFiles::mayWrite`.
    [[nodiscard]] bool mayWrite(const QString& path, QString* reason = nullptr) const;

private:
    /// `ProjectFiles::resolved`, each folder walked once; `identity` gets the identity of the file it names.
    QString resolvedPath(const QString& path, std::optional<FileIdentity::Id>& identity) const;

    /// The folders the paths so far lay in, resolved.
    mutable QHash<QString, QString> m_resolvedFolders;
    /// The folders whose every file is the program's, resolved.
    QStringList m_ownFolders;
    QString m_dataFolder;
    QString m_configFolder;
    /// The open database's files and SQLite's files of every open connection, resolved, existing or not.
    QSet<QString> m_databaseFiles;
    /// The files of `Connections::heldFiles` that exist, told by identity, whatever name reaches them.
    QList<FileIdentity::Id> m_heldFiles;
};

/// `mayWrite` as the check of a `SafeFile`, run on the path that the system really writes.
std::function<bool(const QString& realTarget, QString& reason)> writeCheck();

/// A project's folder, resolved, with the project's name.
struct ProjectFolder
{
    QString projectName;
    QString folder;
};

/// The project that owns the place of the path: the first of `others` whose folder holds it, unless
/// `ownFolder` holds it too. A project may write anywhere in its own folder, whoever else uses that folder.
std::optional<ProjectFolder>
otherOwner(const QString& path, const QString& ownFolder, const QList<ProjectFolder>& others);

/// Why an output of a project may not be written to a path.
struct WriteRefusal
{
    /// The project that owns the place (`otherOwner`); none: the path is one of the program's own files.
    std::optional<ProjectFolder> owner;
    /// A text for the log.
    QString reason;
};

/// `mayWrite` for an output of the project, which is also refused where another project owns the place.
[[nodiscard]] bool mayWriteFor(qint32 projectId, const QString& path, WriteRefusal* refusal = nullptr);

/// True when the resolved path lies strictly inside the projects folder.
bool liesInProjects(const QString& path);

/// True when a path that came from elsewhere (an exchange file) may be taken without asking: relative,
/// free of control characters and of ".." steps (a link made later could turn them anywhere), and once
/// resolved against `base` it lies strictly inside `folder`.
bool staysInside(const QString& storedPath, const QString& base, const QString& folder);

/// What deleting a project's folder may do.
enum class FolderDelete
{
    Allowed,    ///< the project's own folder inside the projects folder
    AskOutside, ///< a folder outside the projects folder that only this project uses: asked first
    Refused,    ///< the data, settings or projects folder, one above them, one holding the program's files
                ///< or one that another project uses (or lies in or above): never touched
};

/// The decision for the resolved folder of a project; `otherFolders` are the resolved folders of every
/// other project of the database (see `otherProjectFolders`).
FolderDelete folderDelete(const QString& folder, const QStringList& otherFolders);

/// Every project of the open database except `projectId`, with its resolved folder.
QList<ProjectFolder> otherProjects(qint32 projectId);

/// The resolved folders of every project of the open database except `projectId`.
QStringList otherProjectFolders(qint32 projectId);

} // namespace ProjectFiles
