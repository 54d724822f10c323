#pragma once
#include <QString>
#include <QStringList>

#include "foundation/Result.h"

/// Starting a program that runs on its own: the program is not waited for, and it goes on after this
/// program ends.
namespace DetachedProcess {

/// Starts `program` (searched on PATH when the name holds no "/") with these arguments, each passed as one
/// word, no shell between. The error is the system's: its number (errno, such as 2 for a missing program
/// or 13 for a file that is not executable) and its message, when the program could not be started.
[[nodiscard]] Result<void> start(const QString& program, const QStringList& arguments);

} // namespace DetachedProcess
