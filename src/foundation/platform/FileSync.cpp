/*
 * Pushes written data of an open file, or a folder's entries, to the disk with fsync and turns a
 * failure into the system's text. A folder is synced through a read-only handle opened on it,
 * which is closed again whatever the sync gave.
 */
#include "foundation/platform/FileSync.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

namespace {

/// Errors that only say the file system has no sync for this kind of file.
bool isUnsupported(int code)
{
    return code == EINVAL || code == ENOTSUP || code == EOPNOTSUPP;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

bool FileSync::syncHandle(int handle, QString& error)
{
    if (::fsync(handle) == 0 || isUnsupported(errno))
        return true;
    error = systemError(errno);
    return false;
}

bool FileSync::syncFolder(const QString& folder, QString& error)
{
    // An empty folder name stands for the working folder.
    const QByteArray path = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    const int handle = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) {
        error = systemError(errno);
        return false;
    }
    const bool synced = FileSync::syncHandle(handle, error);
    ::close(handle);
    return synced;
}
