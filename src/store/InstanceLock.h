#pragma once
#include <memory>

#include <QString>

class QLockFile;

/// Marks a project database as current in this instance of the program, and tells whether another
/// running instance has it current: a lock file beside the file that a path leads to (links resolved), so
/// that every name of one file has one lock. Only a live instance counts: the lock that a killed instance
/// left behind is taken over. Every object of this process on one file shares the one lock, so a step
/// that is guarded by it runs while this very instance has the file current. Used on the main thread.
class InstanceLock final
{
public:
    enum class State
    {
        /// This process holds the lock, for as long as an object of it holds it.
        Ours,
        /// Another running instance holds it.
        HeldElsewhere,
        /// The lock file cannot be made or read (a folder that cannot be written, a loop of links):
        /// whether another instance has the file current cannot be told.
        CannotTell,
    };

    /// Takes the lock of the database file, or shares it when this process holds it already.
    explicit InstanceLock(const QString& mainPath);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return m_state; }

    bool isOurs() const { return m_state == State::Ours; }

    /// Why it is not ours, in a few words for the log; empty when it is.
    QString reason() const { return m_reason; }

private:
    QString m_file;
    std::shared_ptr<QLockFile> m_lock;
    State m_state = State::CannotTell;
    QString m_reason;
};
