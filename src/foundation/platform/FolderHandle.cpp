/*
 * Holds one folder open by descriptor and does every file operation relative to it with the
 * at-calls, so names resolve inside that folder even if its path changes. Temporary files are made
 * with exclusive creation under random names and then locked with flock. Removal and cleaning
 * first compare device and inode through holds, so a name taken over by another file is left
 * alone. Failures put the system's text in m_error for error() to read.
 */
#include "foundation/platform/FolderHandle.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>

namespace {

// createLocked tries at most this many names; a name already taken, or a file lost before its lock
// held, costs one try.
constexpr int kNameAttempts = 100;

QByteArray nameBytes(const QString& name)
{
    return QFile::encodeName(name);
}

QString randomSuffix()
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return suffix;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

FolderHandle::FolderHandle(const QString& path)
{
    m_handle = ::open(nameBytes(path.isEmpty() ? QStringLiteral(".") : path).constData(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_handle < 0)
        (void)fail(errno);
}

FolderHandle::~FolderHandle()
{
    if (m_handle >= 0)
        ::close(m_handle);
}

QString FolderHandle::realPath()
{
    struct stat info
    {};

    // A folder removed while open has no links left, though its descriptor still works.
    if (::fstat(m_handle, &info) != 0 || info.st_nlink == 0) {
        m_error = QStringLiteral("the folder has been removed");
        return {};
    }
    // The system's own name of the open folder.
    char buffer[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(m_handle);
    const ssize_t size = ::readlink(link.constData(), buffer, sizeof buffer);
    // A result that fills the buffer may be cut short, and one that does not start with a slash is
    // no usable path.
    if (size <= 0 || size >= ssize_t(sizeof buffer) || buffer[0] != '/') {
        m_error = QStringLiteral("the folder's path cannot be read");
        return {};
    }
    return QFile::decodeName(QByteArray(buffer, qsizetype(size)));
}

int FolderHandle::createLocked(const QString& prefix, QString& name)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString candidate = prefix + randomSuffix();
        const int handle = ::openat(m_handle,
                                    nameBytes(candidate).constData(),
                                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                    S_IRUSR | S_IWUSR);
        if (handle < 0) {
            // O_EXCL makes an existing name fail with EEXIST, so only a new file is ever opened;
            // that case just tries another name.
            if (errno == EEXIST)
                continue;
            (void)fail(errno);
            return -1;
        }
        // A file system without locks still takes the file: its cleaners cannot lock, so remove nothing.
        const bool locked = ::flock(handle, LOCK_EX) == 0 || errno == ENOLCK || errno == EOPNOTSUPP;
        // A cleaner may have taken the new file for a stale one before the lock: then make another.
        if (locked && holds(candidate, handle)) {
            name = candidate;
            return handle;
        }
        ::close(handle);
    }
    m_error = QStringLiteral("no temporary file could be made");
    return -1;
}

bool FolderHandle::holds(const QString& name, int handle) const
{
    struct stat open
    {};

    struct stat named
    {};

    // The name is checked without following a link, so a link there pointing at the same file does
    // not count as holding it.
    return ::fstat(handle, &open) == 0
           && ::fstatat(m_handle, nameBytes(name).constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
           && sameFile(open, named);
}

bool FolderHandle::rename(const QString& from, const QString& to)
{
    if (::renameat(m_handle, nameBytes(from).constData(), m_handle, nameBytes(to).constData()) != 0)
        return fail(errno);
    return true;
}

void FolderHandle::remove(const QString& name, int handle)
{
    if (holds(name, handle))
        ::unlinkat(m_handle, nameBytes(name).constData(), 0);
}

void FolderHandle::removeUnlocked(bool (*isCandidate)(const QString& name))
{
    // A second descriptor is opened for the listing because fdopendir takes over the one it gets
    // and closedir closes it, which must not happen to m_handle.
    const int listing = ::openat(m_handle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* folder = ::fdopendir(listing);
    if (folder == nullptr) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!isCandidate(name))
            continue;
        // O_NONBLOCK keeps a pipe at that name from stalling the open; with O_NOFOLLOW the open of
        // a link fails and it is skipped.
        const int handle = ::openat(m_handle, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (handle < 0)
            continue;

        struct stat info
        {};

        // A lock that cannot be had now belongs to a writer at work.
        if (::fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && ::flock(handle, LOCK_EX | LOCK_NB) == 0)
            remove(name, handle);
        ::close(handle);
    }
    ::closedir(folder);
}

int FolderHandle::modeOf(const QString& name) const
{
    struct stat info
    {};

    // Flags 0 follow a link at the name, so a link to a regular file gives its target's bits.
    if (::fstatat(m_handle, nameBytes(name).constData(), &info, 0) != 0 || !S_ISREG(info.st_mode))
        return -1;
    // 07777 keeps the permission bits with set-user, set-group and sticky, and drops the file
    // type.
    return int(info.st_mode & 07777);
}

bool FolderHandle::fail(int code)
{
    m_error = QString::fromLocal8Bit(std::strerror(code));
    return false;
}
