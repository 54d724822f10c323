#pragma once
#include <QString>

/// Forcing written data and folder entries to the disk, so that they survive a crash of the system.
namespace FileSync {

/// Syncs the open file with this system handle; false with the system's reason in `error`. A file system
/// that cannot sync at all counts as success: nothing more can be done there.
[[nodiscard]] bool syncHandle(int handle, QString& error);

/// Syncs the entries of a folder (names created, renamed or removed); false with the reason in `error`.
[[nodiscard]] bool syncFolder(const QString& folder, QString& error);

} // namespace FileSync
