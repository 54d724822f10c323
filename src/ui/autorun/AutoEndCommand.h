#pragma once
#include <QString>

#include "foundation/Result.h"

/// Starts a project's after-automation command: the command line split into the program and its arguments
/// as a command line is read (double quotes group words; nothing else of a shell is interpreted), the
/// program started directly without waiting. Shell features need a shell as the program: sh -c "...".
namespace AutoEndCommand {

/// The error code of a command line refused before the start.
inline constexpr int kRefused = -1;

/// Starts the command detached; an error (the system's error number and message) when the program could
/// not be started. A line holding a line break or another control character is refused: the one-line field
/// shows such a character as a blank, so the program would get other arguments than the field shows (a line
/// break inside a quoted word, an escape character), and no command the field is for needs one.
[[nodiscard]] Result<void> start(const QString& commandLine);

/// "Error: <n> - <description>", the text a failed start shows.
QString failureText(const Error& error);

} // namespace AutoEndCommand
