#include "foundation/SafeFile.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include "foundation/platform/FileSync.h"

namespace {

// Bytes gathered before they go to the disk: small writes (a line, a record) cost no system call each.
constexpr qsizetype kBufferSize = 256 * 1024;

const QFileDevice::Permissions kDefaultPermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                                     | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;

/// The temporaries of this process that are being written, so that no cleaning removes them; the lock
/// also keeps a cleaning from running between the creation and the listing of a new temporary.
struct LiveTemporaries
{
    std::mutex mutex;
    QSet<QString> paths;
};

LiveTemporaries& liveTemporaries()
{
    static LiveTemporaries live;
    return live;
}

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
    return failure.passing.fetch_sub(1) <= 0;
}

/// Names that this program gives its temporaries: ".<name>.new.XXXXXX", and ".<name>.old.XXXXXX" of the
/// earlier sitemap writer.
bool isOwnTemporaryName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.(new|old)\\.[A-Za-z0-9]{6}$"));
    return pattern.match(name).hasMatch();
}

/// Removes what crashed runs left; called with the lock of `liveTemporaries` held.
void removeStaleTemporaries(const QString& folder, const QSet<QString>& live)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral(".*.new.*"), QStringLiteral(".*.old.*")},
                                   QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (entry.isFile() && !entry.isSymLink() && isOwnTemporaryName(entry.fileName())
            && !live.contains(entry.filePath()))
            QFile::remove(entry.filePath());
    }
}

/// The file that a write to `target` replaces: the destination when `target` is a symbolic link.
QString resolvedTarget(const QString& target)
{
    const QFileInfo info(target);
    if (!info.isSymLink())
        return target;
    const QString destination = info.canonicalFilePath();
    return destination.isEmpty() ? info.symLinkTarget() : destination;
}

std::filesystem::path nativePath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString describe(const QString& path, const QString& reason)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

SafeFile::SafeFile(const QString& target)
    : m_target(resolvedTarget(target))
{
}

SafeFile::~SafeFile()
{
    discard();
}

bool SafeFile::open()
{
    if (!m_temporary.isEmpty() || !m_error.isEmpty())
        return fail(QStringLiteral("opened twice"));
    const QFileInfo info(m_target);
    // One spelling of the folder for every temporary in it, so that the list of live ones is exact.
    const QString folder = QFileInfo(info.path()).canonicalFilePath();
    if (folder.isEmpty())
        return fail(QStringLiteral("the folder does not exist"));
    QString error;
    {
        LiveTemporaries& live = liveTemporaries();
        const std::lock_guard lock(live.mutex);
        removeStaleTemporaries(folder, live.paths);
        QTemporaryFile file(
            QDir(folder).filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".new.XXXXXX")));
        file.setAutoRemove(false);
        if (file.open()) {
            m_temporary = file.fileName();
            live.paths.insert(m_temporary);
        } else {
            error = file.errorString();
        }
    }
    if (m_temporary.isEmpty())
        return fail(error);
    m_file.setFileName(m_temporary);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(m_file.errorString());
    return true;
}

bool SafeFile::write(QByteArrayView bytes)
{
    if (!m_error.isEmpty())
        return false;
    if (!m_file.isOpen() || m_finished)
        return fail(QStringLiteral("not open for writing"));
    if (m_buffer.size() + bytes.size() > kBufferSize) {
        if (!writeOut(m_buffer))
            return false;
        m_buffer.resize(0); // keeps the room
    }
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
    m_buffer = QByteArray();
    QString error;
    if (injectedFailureAt(Step::Sync))
        return fail(QStringLiteral("Input/output error"));
    if (!FileSync::syncHandle(m_file.handle(), error))
        return fail(error);
    m_file.close();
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
    const QFileInfo earlier(m_target);
    const QFileDevice::Permissions permissions = m_permissions      ? *m_permissions
                                                 : earlier.isFile() ? earlier.permissions()
                                                                    : kDefaultPermissions;
    if (!QFile::setPermissions(m_temporary, permissions))
        return fail(QStringLiteral("cannot set the permissions"));
    if (injectedFailureAt(Step::Rename))
        return fail(QStringLiteral("cannot be replaced"));
    std::error_code code;
    std::filesystem::rename(nativePath(m_temporary), nativePath(m_target), code);
    if (code)
        return fail(QString::fromStdString(code.message()));
    m_placed = true;
    {
        LiveTemporaries& live = liveTemporaries();
        const std::lock_guard lock(live.mutex);
        live.paths.remove(m_temporary);
    }
    return true;
}

bool SafeFile::commit()
{
    if (!place())
        return false;
    QString error;
    if (!SafeFile::syncFolder(QFileInfo(m_target).path(), &error)) {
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
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

bool SafeFile::syncFolder(const QString& folder, QString* error)
{
    QString reason;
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
    injectedFailure().passing.store(passing);
    injectedFailure().step.store(int(step));
}

void SafeFile::clearFailureForTesting()
{
    injectedFailure().step.store(-1);
}

bool SafeFile::fail(const QString& reason)
{
    if (m_error.isEmpty())
        m_error = describe(m_target, reason);
    discard();
    return false;
}

void SafeFile::discard()
{
    if (m_file.isOpen())
        m_file.close();
    if (m_temporary.isEmpty() || m_placed)
        return;
    QFile::remove(m_temporary);
    {
        LiveTemporaries& live = liveTemporaries();
        const std::lock_guard lock(live.mutex);
        live.paths.remove(m_temporary);
    }
    m_temporary.clear();
}
