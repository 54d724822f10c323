#include "store/InstanceLock.h"

#include <vector>

#include "foundation/platform/SharedFileLock.h"
#include "store/Connections.h"

namespace {

/// The lock files this process holds; each lives while an object shares it.
std::vector<std::weak_ptr<SharedFileLock>>& heldHere()
{
    static std::vector<std::weak_ptr<SharedFileLock>> locks;
    return locks;
}

/// The lock this process holds on that file, by its name or by the file it names; none when it holds none.
std::shared_ptr<SharedFileLock> heldLockOf(const QString& file)
{
    auto& locks = heldHere();
    std::erase_if(locks, [](const std::weak_ptr<SharedFileLock>& lock) { return lock.expired(); });
    const std::optional<FileIdentity::Entry> entry = FileIdentity::entry(file);
    for (const std::weak_ptr<SharedFileLock>& held : locks) {
        std::shared_ptr<SharedFileLock> lock = held.lock();
        // A second open file of this process on the lock file would count this instance as another one.
        if (lock && (lock->path() == file || (entry && !entry->link && lock->identity() == entry->id)))
            return lock;
    }
    return nullptr;
}

} // namespace

InstanceLock::InstanceLock(const QString& mainPath)
    : m_file(Connections::lockFileFor(mainPath))
{
    if (m_file.isEmpty())
        return;
    m_lock = heldLockOf(m_file);
    if (!m_lock) {
        m_lock = std::make_shared<SharedFileLock>(m_file);
        heldHere().push_back(m_lock);
    }
}

InstanceLock::~InstanceLock() = default;

InstanceLock::Answer InstanceLock::ask() const
{
    if (!m_lock)
        return {State::CannotTell, QStringLiteral("the path leads nowhere (a loop of links)")};
    switch (m_lock->others()) {
    case SharedFileLock::Others::None:
        return {State::Alone, {}};
    case SharedFileLock::Others::Some:
        return {State::HeldElsewhere,
                QStringLiteral("another running instance has it current (lock file '%1')").arg(m_file)};
    case SharedFileLock::Others::CannotTell:
        break;
    }
    return {State::CannotTell, m_lock->problem()};
}
