#include "ui/projectlist/ProjectFolderCleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "store/ProjectFiles.h"

namespace ProjectFolderCleanup {

QString resolvedFolder(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    const QFileInfo info(folder);
    return info.isDir() ? info.canonicalFilePath() : QString();
}

void removeFiles(const QString& resolvedFolder)
{
    if (resolvedFolder.isEmpty())
        return;
    QDir folder(resolvedFolder);
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A link goes as a link, whatever it points to; a real folder stays with its contents.
        // The program's own files stay, whatever folder a project names.
        if (!entry.isSymLink() && ProjectFiles::isProgramFile(entry.absoluteFilePath()))
            continue;
        if (entry.isSymLink() || (entry.isFile() && !entry.isDir()))
            QFile::remove(entry.absoluteFilePath());
    }
    // Fails (and the folder stays) when anything is left in it.
    (void)folder.rmdir(resolvedFolder);
}

} // namespace ProjectFolderCleanup
