/*
 * Answers questions about the running system through POSIX and Qt: the host name, the process's
 * account name, the temporary folder with a trailing slash, and INI reads cut at the first NUL.
 */
#include "foundation/modXWinAPI.h"

#include <vector>

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QSysInfo>

#include "foundation/IniFile.h"

QString Win_ComputerName()
{
    return QSysInfo::machineHostName();
}

QString Win_UserName()
{
    // The account of the process, not what $USER claims.
    std::vector<char> buffer(16384);
    // The entry's strings live in buffer; when no entry is found the USER variable is used
    // instead.
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
}

QString Win_TempPath()
{
    return QDir::tempPath() + QLatin1Char('/');
}

QString
Win_IniRead(const QString& path, const QString& section, const QString& key, const QString& defaultValue)
{
    return Win_StripNul(IniFile::readValue(path, section, key, defaultValue, 2000));
}

QString Win_StripNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}
