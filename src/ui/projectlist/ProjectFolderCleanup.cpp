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

QStringList filesToRemove(const QString& resolvedFolder)
{
    if (resolvedFolder.isEmpty())
        return {};
    const QFileInfoList entries =
        QDir(resolvedFolder)
            .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Worked out once for the whole folder: nothing here opens or closes a database.
    const ProjectFiles::ProgramFileSet programFiles;
    QStringList files;
    for (const QFileInfo& entry : entries) {
        // A link goes as a link, whatever it points to; a real folder stays with its contents.
        // The program's own files stay, whatever folder a project names.
        if (!entry.isSymLink() && programFiles.isProgramFile(entry.absoluteFilePath()))
            continue;
        if (entry.isSymLink() || (entry.isFile() && !entry.isDir()))
            files << entry.absoluteFilePath();
    }
    return files;
}

void removeFiles(const QString& resolvedFolder)
{
    if (resolvedFolder.isEmpty())
        return;
    for (const QString& file : filesToRemove(resolvedFolder))
        QFile::remove(file);
    // Fails (and the folder stays) when anything is left in it.
    (void)QDir().rmdir(resolvedFolder);
}

} // namespace ProjectFolderCleanup
