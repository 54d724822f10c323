#include "foundation/modXUtilities.h"

#include "foundation/IniFile.h"
#include "foundation/modXWinAPI.h"

QString Ini_Read(const QString& path, const QString& section, const QString& key, const QString& defaultValue)
{
    // The profile reader's buffer held 200 characters, the last one for the terminating NUL.
    return Win_StripNul(IniFile::readValue(path, section, key, defaultValue, 200));
}

QString Util_Max(const QString& first, const QString& second)
{
    return second.compare(first, Qt::CaseInsensitive) > 0 ? second : first;
}

QString Util_Min(const QString& first, const QString& second)
{
    return second.compare(first, Qt::CaseInsensitive) < 0 ? second : first;
}
