/*
 * Replaces a file in one step. open() creates a locked temporary in the target's folder; write()
 * buffers bytes into it; finish() flushes, syncs and closes it; place() sets its mode, checks the
 * folder again and renames it over the target; commit() also syncs the folder. Calls must come in
 * that order. The first failure stores its message, removes the temporary, and makes every later
 * call return false. The destructor removes a temporary that was never placed. Tests can make the
 * write, sync or rename step fail through failForTesting.
 */
#include "foundation/SafeFile.h"

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "foundation/platform/FileSync.h"
#include "foundation/platform/FolderHandle.h"

namespace {

// Bytes gathered before they go to the disk: small writes (a line, a record) cost no system call each.
constexpr qsizetype kBufferSize = 256 * 1024;

// Gives 0644: the owner reads and writes, the group and others read.
const QFileDevice::Permissions kDefaultPermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                                     | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;

/// The failure a test asked for (`SafeFile::failForTesting`).
struct InjectedFailure
{
    std::atomic<int> step{-1};
    std::atomic<int> passing{0};
};

InjectedFailure& injectedFailure()
{
    static InjectedFailure failure;
    return failure;
}

bool injectedFailureAt(SafeFile::Step step)
{
    InjectedFailure& failure = injectedFailure();
    if (failure.step.load() != int(step))
        return false;
    // fetch_sub returns the count before the decrement, so passing = 2 lets two checks pass, and
    // the third and later ones fail.
    return failure.passing.fetch_sub(1) <= 0;
}

/// Names that this program gives its temporaries: ".<name>.new.XXXXXX", and ".<name>.old.XXXXXX" of the
/// earlier sitemap writer.
bool isOwnTemporaryName(const QString& name)
{
    // Matches a leading dot, any name, "new" or "old", and six letters or digits.
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.(new|old)\\.[A-Za-z0-9]{6}$"));
    return pattern.match(name).hasMatch();
}

/// The bits of `chmod` for Qt's permissions, as Qt sets them.
mode_t modeOf(QFileDevice::Permissions permissions)
{
    static const struct
    {
        QFileDevice::Permissions flags;
        mode_t bit;
    } kBits[] = {
        {QFile::ReadOwner | QFile::ReadUser, S_IRUSR},
        {QFile::WriteOwner | QFile::WriteUser, S_IWUSR},
        {QFile::ExeOwner | QFile::ExeUser, S_IXUSR},
        {QFile::ReadGroup, S_IRGRP},
        {QFile::WriteGroup, S_IWGRP},
        {QFile::ExeGroup, S_IXGRP},
        {QFile::ReadOther, S_IROTH},
        {QFile::WriteOther, S_IWOTH},
        {QFile::ExeOther, S_IXOTH},
    };

    mode_t mode = 0;
    for (const auto& bit : kBits) {
        if (permissions & bit.flags)
            mode |= bit.bit;
    }
    return mode;
}

/// The file that a write to `target` replaces: the destination when `target` is a symbolic link.
QString resolvedTarget(const QString& target)
{
    const QFileInfo info(target);
    if (!info.isSymLink())
        return target;
    const QString destination = info.canonicalFilePath();
    // A dangling link has no canonical path, so the link's own target text is used.
    return destination.isEmpty() ? info.symLinkTarget() : destination;
}

QString describe(const QString& path, const QString& reason)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

SafeFile::SafeFile(const QString& target, TargetCheck check)
    : m_target(resolvedTarget(target))
    , m_check(std::move(check))
{
}

SafeFile::~SafeFile()
{
    discard();
}

bool SafeFile::open()
{
    // A second call fails, and so does a call after any failure.
    if (m_folder || !m_error.isEmpty())
        return fail(QStringLiteral("opened twice"));
    const QFileInfo info(m_target);
    m_folder = std::make_unique<FolderHandle>(info.path());
    if (!m_folder->isOpen())
        return fail(m_folder->error());
    if (!checkPlace())
        return false;
    // Leftover temporaries matching the naming pattern are passed to removeUnlocked before the new
    // one is made.
    m_folder->removeUnlocked(&isOwnTemporaryName);
    m_lock =
        m_folder->createLocked(QLatin1Char('.') + info.fileName() + QStringLiteral(".new."), m_temporaryName);
    if (m_lock < 0)
        return fail(m_folder->error());
    m_temporary = QDir(m_folder->realPath()).filePath(m_temporaryName);
    // The file is written through a handle of its own; the lock stays with `m_lock` until the end.
    const int handle = ::dup(m_lock);
    if (handle < 0
        || !m_file.open(handle, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        if (handle >= 0)
            ::close(handle);
        return fail(QStringLiteral("cannot be opened for writing"));
    }
    return true;
}

/// The check on the folder as the system names it now, with the file's name: where the rename lands.
bool SafeFile::checkPlace()
{
    const QString folder = m_folder->realPath();
    if (folder.isEmpty())
        return fail(m_folder->error());
    QString reason;
    // The check sees the folder's current real path joined with the target's name, the place where
    // the rename will land.
    if (m_check && !m_check(QDir(folder).filePath(QFileInfo(m_target).fileName()), reason))
        return fail(reason);
    return true;
}

bool SafeFile::write(QByteArrayView bytes)
{
    if (!m_error.isEmpty())
        return false;
    if (!m_file.isOpen() || m_finished)
        return fail(QStringLiteral("not open for writing"));
    // Example: with 200 KiB buffered, a 100 KiB write first flushes the 200 KiB and then buffers
    // the 100 KiB.
    if (m_buffer.size() + bytes.size() > kBufferSize) {
        if (!writeOut(m_buffer))
            return false;
        m_buffer.resize(0); // keeps the room
    }
    // A chunk of at least the buffer size goes to the file directly without copying.
    if (bytes.size() >= kBufferSize)
        return writeOut(bytes);
    if (m_buffer.capacity() < kBufferSize)
        m_buffer.reserve(kBufferSize);
    m_buffer.append(bytes);
    return true;
}

bool SafeFile::writeOut(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return true;
    if (injectedFailureAt(Step::Write))
        return fail(QStringLiteral("No space left on device"));
    if (m_file.write(bytes.data(), bytes.size()) != bytes.size())
        return fail(m_file.errorString());
    return true;
}

bool SafeFile::finish()
{
    if (!m_error.isEmpty())
        return false;
    if (m_finished)
        return true;
    if (!m_file.isOpen())
        return fail(QStringLiteral("not open for writing"));
    if (!writeOut(m_buffer))
        return false;
    // Assigning an empty array releases the 256 KiB the buffer held.
    m_buffer = QByteArray();
    QString error;
    if (injectedFailureAt(Step::Sync))
        return fail(QStringLiteral("Input/output error"));
    if (!FileSync::syncHandle(m_file.handle(), error))
        return fail(error);
    m_file.close();
    // close() can report a late write error, which is checked here.
    if (m_file.error() != QFileDevice::NoError)
        return fail(m_file.errorString());
    m_finished = true;
    return true;
}

bool SafeFile::place()
{
    if (!finish())
        return false;
    if (m_placed)
        return true;
    // The temporary is private; the new file is meant to be read like the one it replaces.
    const QString name = QFileInfo(m_target).fileName();
    const int earlierMode = m_folder->modeOf(name);
    // The mode is chosen in order: the given permissions, then the mode of the file being
    // replaced, then 0644.
    const mode_t mode = m_permissions      ? modeOf(*m_permissions)
                        : earlierMode >= 0 ? mode_t(earlierMode)
                                           : modeOf(kDefaultPermissions);
    // m_lock refers to the same file as the temporary, so fchmod changes it without looking up its
    // name again.
    if (::fchmod(m_lock, mode) != 0)
        return fail(QStringLiteral("cannot set the permissions"));
    // The folder may have been moved or replaced by a link since the file was opened.
    if (!checkPlace())
        return false;
    // Before renaming, the name must still refer to the file held by m_lock.
    if (!m_folder->holds(m_temporaryName, m_lock))
        return fail(QStringLiteral("the temporary file was removed or replaced"));
    if (injectedFailureAt(Step::Rename))
        return fail(QStringLiteral("cannot be replaced"));
    if (!m_folder->rename(m_temporaryName, name))
        return fail(m_folder->error());
    m_placed = true;
    ::close(std::exchange(m_lock, -1));
    return true;
}

bool SafeFile::commit()
{
    if (!place())
        return false;
    QString error;
    if (!SafeFile::syncFolder(QFileInfo(m_target).path(), &error)) {
        // syncFolder's message already names the folder, so it is stored as is; going through
        // fail() would prefix the target path.
        m_error = error;
        return false;
    }
    return true;
}

bool SafeFile::writeAll(const QString& target,
                        QByteArrayView bytes,
                        std::optional<QFileDevice::Permissions> permissions,
                        QString* error)
{
    SafeFile file(target);
    if (permissions)
        file.setPermissions(*permissions);
    // Short-circuit: write and commit run only after the steps before them succeed.
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

bool SafeFile::syncFolder(const QString& folder, QString* error)
{
    QString reason;
    // This shares the Sync injection with finish(): failForTesting(Sync, 1) lets the file sync
    // pass and makes this folder sync fail.
    bool synced = !injectedFailureAt(Step::Sync);
    if (!synced)
        reason = QStringLiteral("Input/output error");
    else
        synced = FileSync::syncFolder(folder, reason);
    if (!synced && error)
        *error = describe(folder, reason);
    return synced;
}

void SafeFile::failForTesting(Step step, int passing)
{
    // passing is stored before step, so a check that sees the new step also sees its count.
    injectedFailure().passing.store(passing);
    injectedFailure().step.store(int(step));
}

void SafeFile::clearFailureForTesting()
{
    injectedFailure().step.store(-1);
}

bool SafeFile::fail(const QString& reason)
{
    // Only the first reason is kept, so a later failure cannot hide the cause.
    if (m_error.isEmpty())
        m_error = describe(m_target, reason);
    discard();
    return false;
}

void SafeFile::discard()
{
    if (m_file.isOpen())
        m_file.close();
    if (m_lock < 0)
        return;
    // A placed temporary has become the target and must not be removed.
    if (!m_placed)
        m_folder->remove(m_temporaryName, m_lock);
    ::close(std::exchange(m_lock, -1));
    m_temporary.clear();
}
