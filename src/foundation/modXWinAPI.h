#pragma once
#include <QString>

/// Computer and user name, the temporary folder and INI reads from a full path.

/// The computer's host name; empty when the system gives none.
QString Win_ComputerName();

/// The name of the user this process runs as; empty when it cannot be found.
QString Win_UserName();

/// The temporary folder, with a final "/".
QString Win_TempPath();

/// A key of an INI file, cut to 1999 characters and at the first NUL; the default when the key is missing.
QString
Win_IniRead(const QString& path, const QString& section, const QString& key, const QString& defaultValue);

/// The text before its first NUL character; the whole text when it has none.
QString Win_StripNul(const QString& text);
