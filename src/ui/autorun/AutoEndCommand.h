#pragma once
#include <QString>

#include "foundation/Result.h"

/// Starts a project's after-automation command: the text as one command line of the shell (`/bin/sh -c`),
/// so pipes, redirection and "&&" work as the user wrote them, started without waiting.
namespace AutoEndCommand {

/// The error code of a command line refused before the start.
inline constexpr int kRefused = -1;

/// Starts the command line detached; an error (the process error's number and description) when the shell
/// did not start. A line holding a line break or another control character is refused: the box shows one
/// line, and a hidden second line would run unseen.
[[nodiscard]] Result<void> start(const QString& commandLine);

/// "Error: <n> - <description>", the text a failed start shows.
QString failureText(const Error& error);

} // namespace AutoEndCommand
