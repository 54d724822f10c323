#pragma once
#include <QString>

#include "foundation/Result.h"

/// Starts a project's after-automation command: the text split into a program and its arguments (quotes
/// group words, as a shell would, but nothing else of a shell is interpreted), started without waiting.
namespace AutoEndCommand {

/// Starts the command detached; an error (the process error's number and description) when it did not
/// start.
[[nodiscard]] Result<void> start(const QString& commandLine);

/// "Error: <n> - <description>", the text a failed start shows.
QString failureText(const Error& error);

} // namespace AutoEndCommand
