#include "foundation/platform/SharedFileLock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace {

/// How often the lock is tried, at once each time, while the last holder is removing the file (it holds it
/// exclusively only for that moment) or after it removed it. Nothing waits: a holder that keeps it longer
/// counts as another holder, and the next question tries again.
constexpr int kTakeAttempts = 50;

/// The whole file, however long it is or becomes.
struct flock wholeFile(short type)
{
    struct flock region
    {};

    region.l_type = type;
    region.l_whence = SEEK_SET;
    region.l_start = 0;
    region.l_len = 0;
    // The system takes the holder from the open file; a process number must be 0 here.
    region.l_pid = 0;
    return region;
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

FileIdentity::Id identityOf(const struct stat& info)
{
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

/// The identity of what stands at the path itself (a link not followed); none when nothing is there.
std::optional<FileIdentity::Id> identityAt(const QByteArray& name)
{
    struct stat info
    {};

    if (::lstat(name.constData(), &info) != 0)
        return std::nullopt;
    return identityOf(info);
}

} // namespace

SharedFileLock::SharedFileLock(const QString& path)
    : m_path(path)
{
    (void)take();
}

SharedFileLock::~SharedFileLock()
{
    release();
}

void SharedFileLock::release()
{
    if (m_handle >= 0) {
        // The last holder removes the file. Alone on it while it does (its own lock made exclusive), so
        // that nobody shares a file that is going: one who opened it meanwhile finds it gone once it may
        // lock it, and takes the new one.
        struct flock region = wholeFile(F_WRLCK);
        if (::fcntl(m_handle, F_OFD_SETLK, &region) == 0 && stillNamed())
            (void)::unlink(QFile::encodeName(m_path).constData());
        // Closing the only descriptor of the open file drops its lock; no other descriptor of this process
        // holds a lock of ours on the file.
        ::close(m_handle);
    }
    m_handle = -1;
    m_identity.reset();
}

bool SharedFileLock::take()
{
    release();
    m_shutOut = false;
    const QByteArray name = QFile::encodeName(m_path);
    if (name.isEmpty()) {
        m_problem = QStringLiteral("no lock file");
        return false;
    }
    for (int attempt = 1;; ++attempt) {
        // Never through a link at its name, never blocking on a pipe someone put there. A lock file that
        // another user made and this one may only read still takes a shared lock.
        const int flags = O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        int handle = ::open(name.constData(), O_RDWR | flags, 0666);
        if (handle < 0 && errno == EACCES)
            handle = ::open(name.constData(), O_RDONLY | flags, 0666);
        if (handle < 0) {
            m_problem = QStringLiteral("the lock file '%1' cannot be made or opened: %2")
                            .arg(m_path, systemText(errno));
            return false;
        }

        struct stat info
        {};

        if (::fstat(handle, &info) != 0) {
            const int error = errno;
            ::close(handle);
            m_problem =
                QStringLiteral("the lock file '%1' cannot be read: %2").arg(m_path, systemText(error));
            return false;
        }
        if (!S_ISREG(info.st_mode)) {
            ::close(handle);
            m_problem = QStringLiteral("the lock file '%1' is no ordinary file").arg(m_path);
            return false;
        }
        struct flock region = wholeFile(F_RDLCK);
        const bool locked = ::fcntl(handle, F_OFD_SETLK, &region) == 0;
        const int error = errno;
        // Locked, but on a file that its last holder removed meanwhile: the file at the name is taken.
        if (locked && identityAt(name) == identityOf(info)) {
            m_handle = handle;
            m_identity = identityOf(info);
            m_problem.clear();
            return true;
        }
        ::close(handle);
        // Only an exclusive lock keeps a shared one out: a holder removing the file, or a holder of
        // another kind.
        m_shutOut = !locked && (error == EAGAIN || error == EACCES);
        if (!locked && !m_shutOut) {
            m_problem =
                QStringLiteral("the lock file '%1' cannot be locked: %2").arg(m_path, systemText(error));
            return false;
        }
        if (attempt == kTakeAttempts) {
            m_problem = m_shutOut
                            ? QStringLiteral("another program holds the lock file '%1' alone").arg(m_path)
                            : QStringLiteral("the lock file '%1' keeps being replaced").arg(m_path);
            return false;
        }
    }
}

bool SharedFileLock::stillNamed() const
{
    return m_identity && identityAt(QFile::encodeName(m_path)) == m_identity;
}

SharedFileLock::Others SharedFileLock::others()
{
    if ((m_handle < 0 || !stillNamed()) && !take())
        return m_shutOut ? Others::Some : Others::CannotTell;
    // An exclusive lock would conflict with every lock that another open file holds on it, and with none
    // of this object's own.
    struct flock region = wholeFile(F_WRLCK);
    if (::fcntl(m_handle, F_OFD_GETLK, &region) != 0) {
        m_problem = QStringLiteral("the lock file '%1' cannot be asked: %2").arg(m_path, systemText(errno));
        return Others::CannotTell;
    }
    if (region.l_type == F_UNLCK) {
        m_problem.clear();
        return Others::None;
    }
    m_problem = QStringLiteral("another holder of the lock file '%1'").arg(m_path);
    return Others::Some;
}
