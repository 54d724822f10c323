#pragma once
#include <QString>

/// The debug log: one line per start-up or database step, appended to "DEBUG_Quarrimondel.LOG" in the
/// data folder, rolled over to one ".BAK" copy above 1,048,576 bytes.

namespace Log {

/// Appends one event line; code 1 is written as "Startup".
void write(const QString& place, const QString& message, int code = 1);

/// Keeps an error that was already shown to the user: one event line "kind: message" at the place, so
/// the debug log holds what the user saw (and what was not shown again because it repeated).
void note(const QString& place, const QString& kind, const QString& message);

/// The current local date and time as "yyyy-MM-dd HH:mm:ss".
QString timeStamp();

/// Appends the line and CR LF to the file (created when missing); false when it could not be written.
bool append(const QString& path, const QString& line);

/// Full path of the debug log file.
QString filePath();

} // namespace Log
