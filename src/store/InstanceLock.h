#pragma once
#include <memory>

#include <QString>

class SharedFileLock;

/// Says that this instance of the program has a project database current, for as long as an object of it
/// lives, and asks whether another running instance has the file current too. Each instance holds a shared
/// lock on a lock file beside the file that a path leads to (links resolved), so that every name of one
/// file has one lock. Every running instance that has the file current counts, whichever started first,
/// and only a running one: the system drops an instance's lock when it ends, however it ends, and nothing
/// that a lock file holds (left from a crash, brought from another machine, damaged) counts. Objects of this
/// process on one file share one lock, so that a step guarded by it runs while this very instance has the
/// file current. Used on the main thread.
class InstanceLock final
{
public:
    enum class State
    {
        /// No other running instance has the file current.
        Alone,
        /// Another running instance has it current.
        HeldElsewhere,
        /// The lock file cannot be made, opened or locked (a folder that cannot be written, a loop of
        /// links): whether another instance has the file current cannot be told.
        CannotTell,
    };

    struct Answer
    {
        State state = State::CannotTell;
        /// Why it is not `Alone`, naming the lock file, in a few words for the log; empty when it is.
        QString reason;

        bool isAlone() const { return state == State::Alone; }
    };

    /// Has the database file current in this instance from here on.
    explicit InstanceLock(const QString& mainPath);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    /// Asks now whether another running instance has the file current. Ask it where the guarded step
    /// starts: an instance may start or end at any time.
    Answer ask() const;

private:
    QString m_file;
    std::shared_ptr<SharedFileLock> m_lock;
};
