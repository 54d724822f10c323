#include "foundation/SystemInfo.h"

#include <ctime>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QSysInfo>

#include "foundation/IniFile.h"

QString SystemInfo::computerName()
{
    return QSysInfo::machineHostName();
}

QString SystemInfo::userName()
{
    // The account of the process, not what $USER claims.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
}

QString SystemInfo::tempPath()
{
    return QDir::tempPath() + QLatin1Char('/');
}

void SystemInfo::pinTimeZone()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    // The leading ":" makes the C library read the file as it is; an unchanged TZ is not read again.
    qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
    tzset();
}
