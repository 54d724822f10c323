/*
 * Decides where a project may write or delete by comparing resolved paths with the program's own
 * folders, its database files and other projects' folders. Each check first trims a path, turns
 * "\" into "/" and resolves it through `RealPath`, then uses a prefix test bounded by a slash.
 * `ProgramFileSet` gathers the program's folders and open database files once and caches resolved
 * parent folders; the free `isProgramFile` and `mayWrite` build a fresh set on every call.
 * `mayWriteFor` adds the other-project ownership test to `mayWrite`, and `folderDelete` refuses
 * any folder that holds program folders, database files or another project's folder.
 */
#include "store/ProjectFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include "foundation/AppPaths.h"
#include "foundation/SafeText.h"
#include "foundation/SqlDatabase.h"
#include "foundation/platform/RealPath.h"
#include "store/Connections.h"
#include "store/ProjectRecord.h"

namespace {

/// True when `path` is `folder` itself or lies somewhere in it (both resolved).
bool isSameOrInside(const QString& path, const QString& folder)
{
    // An empty side is never inside anything, so a path that resolves to nothing matches no
    // folder.
    if (path.isEmpty() || folder.isEmpty())
        return false;
    if (path == folder)
        return true;
    // The slash keeps "/a/bc" from counting as inside "/a/b"; a folder that already ends in "/",
    // such as "/", is used as it is, so every absolute path lies inside "/".
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

/// The path trimmed, with "\" as "/".
QString cleaned(const QString& path)
{
    QString text = path.trimmed();
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return text;
}

/// The open project database and every file the program keeps beside it, and every file SQLite keeps for
/// an open connection.
QStringList databaseFiles()
{
    QStringList files;
    // Covers both the database in use and the default one; a blank name adds no entries.
    for (const QString& main : {Connections::dbFile(true), Connections::defaultDbFile()}) {
        if (main.trimmed().isEmpty())
            continue;
        // The main and queue databases each get SQLite's side files, e.g. "x.db3" yields "x.db3",
        // "x.db3-wal", "x.db3-shm" and "x.db3-journal"; the lock file is added once per main
        // database.
        for (const QString& database : {main, Connections::queueFileFor(main)}) {
            files << database << database + QStringLiteral("-wal") << database + QStringLiteral("-shm")
                  << database + QStringLiteral("-journal");
        }
        files << Connections::lockFileFor(main);
    }
    // Names may repeat; callers either put them in a set or test each one.
    return files + Connections::heldFiles();
}

} // namespace

namespace ProjectFiles {

QString resolved(const QString& path)
{
    return RealPath::resolve(cleaned(path));
}

bool isProgramFile(const QString& path)
{
    return ProgramFileSet().isProgramFile(path);
}

bool mayWrite(const QString& path, QString* reason)
{
    return ProgramFileSet().mayWrite(path, reason);
}

ProgramFileSet::ProgramFileSet()
    : m_ownFolders({resolved(AppPaths::resourceDir()),
                    resolved(AppPaths::dataDir() + QStringLiteral("/templates")),
                    resolved(AppPaths::userCertificatesDir()),
                    resolved(AppPaths::machineCertificatesDir())})
    , m_dataFolder(resolved(AppPaths::dataDir()))
    , m_configFolder(resolved(AppPaths::configDir()))
{
    // Stored resolved, existing or not, so they compare equal to the resolved targets in
    // `isProgramFile`.
    for (const QString& file : databaseFiles())
        m_databaseFiles.insert(resolved(file));
    // Only files that have an identity are kept, each at most once, so a held file still matches
    // when it is reached by another name or a hard link.
    for (const QString& file : Connections::heldFiles()) {
        if (const std::optional<FileIdentity::Id> id = FileIdentity::of(file);
            id && !m_heldFiles.contains(*id))
            m_heldFiles.append(*id);
    }
}

QString ProgramFileSet::resolvedPath(const QString& path, std::optional<FileIdentity::Id>& identity) const
{
    const QString text = cleaned(path);
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    // A relative path, or one with no parent part (no slash, or "/x" with its slash at 0), is
    // resolved whole and bypasses the folder cache.
    if (slash <= 0 || !QDir::isAbsolutePath(text)) {
        const QString target = RealPath::resolve(text);
        identity = FileIdentity::of(target);
        return target;
    }
    const QString folder = text.left(slash);
    // The cache is keyed by the unresolved folder text, so many files in one folder cost a single
    // folder walk; `mutable` lets the const checks fill it.
    auto known = m_resolvedFolders.constFind(folder);
    if (known == m_resolvedFolders.cend())
        known = m_resolvedFolders.insert(folder, RealPath::resolve(folder));
    return RealPath::resolveIn(*known, text.mid(slash + 1), &identity);
}

bool ProgramFileSet::isProgramFile(const QString& path) const
{
    std::optional<FileIdentity::Id> identity;
    const QString target = resolvedPath(path, identity);
    // A path that cannot be resolved is never a program file.
    if (target.isEmpty())
        return false;
    // Folders whose every file is the program's: languages and templates, certificates.
    for (const QString& own : m_ownFolders) {
        if (isSameOrInside(target, own))
            return true;
    }
    // Databases with their side files, lock files, logs, settings and key in the data and settings folders.
    static const char* const kOwnEndings[] = {
        ".db3", ".db3-wal", ".db3-shm", ".db3-journal", ".lock", ".log", ".ini", ".key"};
    const QFileInfo info(target);
    const QString folder = info.path();
    // The endings count only for files directly in the data or settings folder; "data/sub/x.log"
    // does not match here.
    if (folder == m_dataFolder || folder == m_configFolder) {
        for (const char* ending : kOwnEndings) {
            if (info.fileName().endsWith(QLatin1String(ending), Qt::CaseInsensitive))
                return true;
        }
    }
    // The open database wherever it lies, by its name, or a file SQLite holds under any name or link.
    if (m_databaseFiles.contains(target))
        return true;
    // Identity catches a file that SQLite holds even when the path names it through a link or
    // another name.
    return identity && m_heldFiles.contains(*identity);
}

bool ProgramFileSet::mayWrite(const QString& path, QString* reason) const
{
    // The ".gz" sibling is tested as well, e.g. "site.xml" also tests "site.xml.gz"; the reason
    // names whichever of the two matched.
    for (const QString& target : {path, path + QStringLiteral(".gz")}) {
        if (isProgramFile(target)) {
            if (reason)
                *reason = QStringLiteral("%1 is one of the program's own files").arg(resolved(target));
            return false;
        }
    }
    return true;
}

std::function<bool(const QString& realTarget, QString& reason)> writeCheck()
{
    // Each call goes through the free `mayWrite`, so it builds a new `ProgramFileSet` every time.
    return [](const QString& realTarget, QString& reason) { return mayWrite(realTarget, &reason); };
}

std::optional<ProjectFolder>
otherOwner(const QString& path, const QString& ownFolder, const QList<ProjectFolder>& others)
{
    const QString target = resolved(path);
    // The own folder is tested before the others, so where folders overlap the project itself
    // wins.
    if (isSameOrInside(target, resolved(ownFolder)))
        return std::nullopt;
    for (const ProjectFolder& other : others) {
        if (isSameOrInside(target, resolved(other.folder)))
            return other;
    }
    return std::nullopt;
}

bool mayWriteFor(qint32 projectId, const QString& path, WriteRefusal* refusal)
{
    QString reason;
    if (!mayWrite(path, &reason)) {
        if (refusal)
            *refusal = {std::nullopt, reason};
        return false;
    }
    ProjectRecord project;
    // A project that cannot be loaded gets only the program-file check, with no ownership test.
    if (!project.load(projectId))
        return true;
    const std::optional<ProjectFolder> owner =
        otherOwner(path, project.projectPath(true), otherProjects(projectId));
    if (owner) {
        if (refusal) {
            *refusal = {owner,
                        QStringLiteral("%1 lies in the folder of project \"%2\"")
                            .arg(resolved(path), SafeText::singleLine(owner->projectName))};
        }
        return false;
    }
    return true;
}

bool liesInProjects(const QString& path)
{
    const QString target = resolved(path);
    const QString projects = resolved(AppPaths::projectsDir());
    // The projects folder itself is excluded; only paths strictly below it count.
    return target != projects && isSameOrInside(target, projects);
}

bool staysInside(const QString& storedPath, const QString& base, const QString& folder)
{
    QString path = storedPath.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty())
        return true;
    // Control characters are tested on the raw text. ":" rules out drive forms such as "C:x", and
    // ".." is refused only as a whole step, so "a..b" passes.
    if (SafeText::hasControlCharacters(storedPath) || QDir::isAbsolutePath(path)
        || path.contains(QLatin1Char(':')) || path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return false;
    const QString target = resolved(QDir(base).filePath(path));
    const QString place = resolved(folder);
    // Stored "site/map.xml" with folder "/p/proj" gives "/p/proj/site/map.xml", which is inside;
    // "." resolves to the folder itself and is refused.
    return target != place && isSameOrInside(target, place);
}

FolderDelete folderDelete(const QString& folder, const QStringList& otherFolders)
{
    const QString target = resolved(folder);
    if (target.isEmpty() || target == QStringLiteral("/"))
        return FolderDelete::Refused;
    // The program's folders, any folder above them, and a folder that holds its database.
    if (isSameOrInside(target, resolved(AppPaths::resourceDir())))
        return FolderDelete::Refused;
    for (const QString& own :
         {AppPaths::dataDir(), AppPaths::configDir(), AppPaths::projectsDir(), AppPaths::resourceDir()}) {
        // The arguments are reversed here: the program folder is tested for lying in the target,
        // so a target at or above it is refused.
        if (isSameOrInside(resolved(own), target))
            return FolderDelete::Refused;
    }
    for (const QString& file : databaseFiles()) {
        // A folder that holds any database or side file of the open connections is refused,
        // wherever it lies.
        if (isSameOrInside(resolved(file), target))
            return FolderDelete::Refused;
    }
    // Another project's folder, one inside it, or one that holds it.
    for (const QString& other : otherFolders) {
        const QString otherFolder = resolved(other);
        // Tested both ways, so a folder nested in another project's folder and one that contains
        // it are both refused.
        if (isSameOrInside(target, otherFolder) || isSameOrInside(otherFolder, target))
            return FolderDelete::Refused;
    }
    return liesInProjects(target) ? FolderDelete::Allowed : FolderDelete::AskOutside;
}

QList<ProjectFolder> otherProjects(qint32 projectId)
{
    // All ids are read first, and the query ends with its block before any record is loaded.
    QList<qint32> ids;
    {
        QSqlQuery query =
            SqlDatabase::run(Connections::main(),
                             QStringLiteral("SELECT ProjectId FROM Projects WHERE ProjectId <> ?"),
                             {projectId});
        while (query.next())
            ids.append(query.value(0).toInt());
    }
    QList<ProjectFolder> projects;
    for (const qint32 id : std::as_const(ids)) {
        ProjectRecord project;
        // Projects that fail to load are left out, and each folder is stored already resolved.
        if (project.load(id))
            projects.append({project.projectName(), resolved(project.projectPath(true))});
    }
    return projects;
}

QStringList otherProjectFolders(qint32 projectId)
{
    QStringList folders;
    for (const ProjectFolder& other : otherProjects(projectId))
        folders << other.folder;
    return folders;
}

} // namespace ProjectFiles
