#pragma once
#include <QString>

/// The debug log: one line per start-up or database step, appended to "DEBUG_Quarrimondel.LOG" in the
/// data folder, rolled over to one ".BAK" copy above 1,048,576 bytes.

/// Appends one event line; code 1 is written as "Startup".
void Log_Write(const QString& place, const QString& message, int code = 1);

/// The current local date and time as "yyyy-MM-dd HH:mm:ss".
QString Log_TimeStamp();

/// Appends the line and CR LF to the file (created when missing); false when it could not be written.
bool Log_Append(const QString& path, const QString& line);

/// Full path of the debug log file.
QString Log_FilePath();
