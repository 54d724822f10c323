#pragma once
#include <QString>
#include <QStringList>

/// Removing a deleted project's folder: only the plain files directly inside it (a symbolic link as the
/// link itself), then the folder when it is empty; subfolders stay.
namespace ProjectFolderCleanup {

/// The folder's real path (symbolic links resolved); empty when it does not exist.
QString resolvedFolder(const QString& folder);

/// The plain files and symbolic links directly inside the folder that `removeFiles` removes: every one
/// but the program's own files.
QStringList filesToRemove(const QString& resolvedFolder);

/// Removes the plain files and symbolic links directly inside the folder (never one of the program's own
/// files), then the folder if it is empty.
void removeFiles(const QString& resolvedFolder);

} // namespace ProjectFolderCleanup
