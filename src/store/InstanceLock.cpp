#include "store/InstanceLock.h"

#include <QHash>
#include <QLockFile>

#include "store/Connections.h"

namespace {

/// The locks this process holds, by lock file; each lives while an object shares it.
QHash<QString, std::weak_ptr<QLockFile>>& heldHere()
{
    static QHash<QString, std::weak_ptr<QLockFile>> locks;
    return locks;
}

} // namespace

InstanceLock::InstanceLock(const QString& mainPath)
{
    m_file = Connections::lockFileFor(mainPath);
    const QString& file = m_file;
    if (file.isEmpty()) {
        m_reason = QStringLiteral("the path leads nowhere (a loop of links)");
        return;
    }
    m_lock = heldHere().value(file).lock();
    if (m_lock) {
        m_state = State::Ours;
        return;
    }
    auto lock = std::make_shared<QLockFile>(file);
    // No age makes a lock stale: only a lock whose process is gone is taken over.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lock = lock;
        heldHere().insert(file, m_lock);
        m_state = State::Ours;
        return;
    }
    if (lock->error() == QLockFile::LockFailedError) {
        m_state = State::HeldElsewhere;
        m_reason = QStringLiteral("another running instance has it current");
    } else {
        m_reason = QStringLiteral("the lock file '%1' cannot be made").arg(file);
    }
}

InstanceLock::~InstanceLock()
{
    // The last object of this process on the file: the lock goes with it.
    if (m_lock.use_count() == 1)
        heldHere().remove(m_file);
}
