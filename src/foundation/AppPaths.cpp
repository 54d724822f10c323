/*
 * Resolves the program's read-only resource folder and its writable folders, and lets
 * QUARRIMONDEL_HOME replace every writable location with one folder. configDir, dataDir and
 * projectsDir create their folder on each call through ensureDir. Its recursion gives each folder
 * it makes, parents included, owner-only permissions. The database file and the certificate
 * folders are only computed, never created here.
 */
#include "foundation/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString homeOverride()
{
    // Empty when the variable is unset, which selects the standard locations.
    return qEnvironmentVariable("QUARRIMONDEL_HOME");
}

QString standardDir(QStandardPaths::StandardLocation location)
{
    // Qt builds these from the organisation and application names; ours are fixed so that tests,
    // helper tools and the program agree.
    const QString base = QStandardPaths::writableLocation(location == QStandardPaths::AppConfigLocation
                                                              ? QStandardPaths::GenericConfigLocation
                                                              : QStandardPaths::GenericDataLocation);
    return base + QStringLiteral("/Quarrimondel");
}

QString ensured(const QString& path)
{
    // The result is ignored: the path comes back even when it could not be created.
    AppPaths::ensureDir(path);
    return path;
}

} // namespace

namespace AppPaths {

QString programName()
{
    return QStringLiteral("Quarrimondel");
}

QString resourceDir()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    // StringsEN.INI beside the executable marks a build tree; when neither check matches, the
    // executable's folder is still returned.
    if (QFileInfo::exists(exeDir + QStringLiteral("/StringsEN.INI")))
        return exeDir;
    const QString installed = QDir::cleanPath(exeDir + QStringLiteral("/../share/quarrimondel"));
    if (QFileInfo::exists(installed))
        return installed;
    return exeDir;
}

QString configDir()
{
    const QString home = homeOverride();
    return ensured(home.isEmpty() ? standardDir(QStandardPaths::AppConfigLocation) : home);
}

QString dataDir()
{
    const QString home = homeOverride();
    return ensured(home.isEmpty() ? standardDir(QStandardPaths::AppDataLocation) : home);
}

QString projectsDir()
{
    return ensured(dataDir() + QStringLiteral("/Projects"));
}

QString defaultDatabaseFile()
{
    return dataDir() + QLatin1Char('/') + programName() + QStringLiteral(".db3");
}

QString machineCertificatesDir()
{
    const QString home = homeOverride();
    return home.isEmpty() ? QStringLiteral("/etc/quarrimondel/certs")
                          : home + QStringLiteral("/machine-certs");
}

QString userCertificatesDir()
{
    return dataDir() + QStringLiteral("/certs");
}

QString resourceFile(const QString& name)
{
    return resourceDir() + QLatin1Char('/') + name;
}

bool ensureDir(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(absolute).isDir())
        return true;
    // Each folder we create, parents included, is the user's alone; existing ones are left as they are.
    const QString parent = QFileInfo(absolute).path();
    // At the root the parent equals the path, which ends the recursion.
    if (parent != absolute && !ensureDir(parent))
        return false;
    if (!QDir().mkdir(absolute))
        return QFileInfo(absolute).isDir(); // made meanwhile by someone else: theirs to keep as it is
    // Only folders this call created get 0700.
    QFile::setPermissions(absolute, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

QString findProgram(const QStringList& names)
{
    // Names are tried in list order; an empty list gives an empty path.
    for (const QString& name : names) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

} // namespace AppPaths
