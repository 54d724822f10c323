#pragma once
#include <QString>

/// Computer and user name, the temporary folder and the process's time zone.

namespace SystemInfo {

/// The computer's host name; empty when the system gives none.
QString computerName();

/// The name of the user this process runs as; empty when it cannot be found.
QString userName();

/// The temporary folder, with a final "/".
QString tempPath();

/// Without a TZ variable the C library looks at the system's zone file again on every local-time
/// conversion (several per crawled page); this names that file once, before any thread starts. A zone
/// changed while the program runs then applies from its next start.
void pinTimeZone();

} // namespace SystemInfo
