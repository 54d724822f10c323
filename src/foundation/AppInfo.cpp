/*
 * Keeps the version text and the unattended flag in one process-wide record behind getters and
 * setters, and builds version text and numbers from the compiled-in version macros. initVersion
 * fills the record's text; until then replaceVersion deletes each "[VERSION]".
 */
#include "foundation/AppInfo.h"

#include "Version.h"

namespace {

struct ProcessInfo
{
    QString version;
    bool automated = false;
};

ProcessInfo& processInfo()
{
    // Created on first use, so callers during static initialisation still find it; access takes no
    // lock.
    static ProcessInfo info;
    return info;
}

} // namespace

QString AppInfo::version()
{
    return processInfo().version;
}

void AppInfo::setVersion(const QString& version)
{
    processInfo().version = version;
}

bool AppInfo::isAutomated()
{
    return processInfo().automated;
}

void AppInfo::setAutomated(bool automated)
{
    processInfo().automated = automated;
}

QString AppInfo::versionTextFor(int major, int minor, int revision)
{
    // Minor is padded to two digits: 2, 5, 3 gives "v2.05 rev. 3".
    return QStringLiteral("v%1.%2 rev. %3").arg(major).arg(minor, 2, 10, QLatin1Char('0')).arg(revision);
}

long AppInfo::versionNumberFor(int major, int minor, int revision)
{
    return long(major) * 1000000L + long(minor) * 1000L + long(revision % 999);
}

QString AppInfo::versionText()
{
    return AppInfo::versionTextFor(
        QUARRIMONDEL_VERSION_MAJOR, QUARRIMONDEL_VERSION_MINOR, QUARRIMONDEL_VERSION_REVISION);
}

long AppInfo::versionNumber()
{
    return AppInfo::versionNumberFor(
        QUARRIMONDEL_VERSION_MAJOR, QUARRIMONDEL_VERSION_MINOR, QUARRIMONDEL_VERSION_REVISION);
}

void AppInfo::initVersion()
{
    AppInfo::setVersion(AppInfo::versionText());
}

QString AppInfo::replaceVersion(const QString& text)
{
    QString result = text;
    return result.replace(QStringLiteral("[VERSION]"), AppInfo::version(), Qt::CaseSensitive);
}

bool AppInfo::commandLineIsAutomated(const QStringList& arguments)
{
    // The whole command line must be "/AUTO"; Qt has already removed its own options.
    const QStringList rest = arguments.mid(1);
    // mid(1) drops the program path; an empty list leaves nothing and gives false.
    return rest.size() == 1
           && rest.first().trimmed().compare(QStringLiteral("/AUTO"), Qt::CaseInsensitive) == 0;
}
