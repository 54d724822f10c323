/*
 * Holds the start-up globals and builds the version text and number from the compiled-in version
 * macros. Until Version_Init runs, g_strVersion is empty and Main_ReplaceVersion simply deletes
 * each "[VERSION]".
 */
#include "foundation/AppGlobals.h"

#include "Version.h"

QString g_strVersion;
bool g_blnAutomated = false;

QString Version_TextFor(int major, int minor, int revision)
{
    return QStringLiteral("v%1.%2 rev. %3").arg(major).arg(minor, 2, 10, QLatin1Char('0')).arg(revision);
}

long Version_NumberFor(int major, int minor, int revision)
{
    // Version 2.0 revision 1 gives 2,000,000 + 0 + 1 = 2,000,001; a revision of 1000 counts as 1.
    return long(major) * 1000000L + long(minor) * 1000L + long(revision % 999);
}

QString Version_Text()
{
    return Version_TextFor(QUARRIMONDEL_VERSION_MAJOR, QUARRIMONDEL_VERSION_MINOR, QUARRIMONDEL_VERSION_REVISION);
}

long Version_Number()
{
    return Version_NumberFor(QUARRIMONDEL_VERSION_MAJOR, QUARRIMONDEL_VERSION_MINOR, QUARRIMONDEL_VERSION_REVISION);
}

void Version_Init()
{
    g_strVersion = Version_Text();
}

QString Main_ReplaceVersion(const QString& text)
{
    QString result = text;
    return result.replace(QStringLiteral("[VERSION]"), g_strVersion, Qt::CaseSensitive);
}

bool CommandLine_IsAutomated(const QStringList& arguments)
{
    // The whole command line must be "/AUTO"; Qt has already removed its own options.
    const QStringList rest = arguments.mid(1);
    // A lone argument " /auto " counts; no argument, or two arguments, does not.
    return rest.size() == 1 && rest.first().trimmed().compare(QStringLiteral("/AUTO"), Qt::CaseInsensitive) == 0;
}
