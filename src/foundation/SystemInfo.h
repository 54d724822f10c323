#pragma once
#include <QString>

/// Computer and user name, and the temporary folder.

namespace SystemInfo {

/// The computer's host name; empty when the system gives none.
QString computerName();

/// The name of the user this process runs as; empty when it cannot be found.
QString userName();

/// The temporary folder, with a final "/".
QString tempPath();

} // namespace SystemInfo
