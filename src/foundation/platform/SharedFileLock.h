#pragma once
#include <QString>

#include "foundation/platform/FileIdentity.h"

/// A shared lock on a file that a process holds for as long as the object lives: a record lock of the open
/// file (not of the process), which any number of holders share and the system drops when the holder goes,
/// however it ends (a crash and `kill -9` included). Another holder is told by asking the system, never by
/// what the file holds: its content, its age and its owner mean nothing. The file is made when it is
/// missing, and the last holder removes it when it lets go, alone on it meanwhile, so that every holder is
/// on the one file that the name gives. One object per file and process: a second one on the same file
/// would count the first as another holder.
class SharedFileLock final
{
public:
    /// Whether a holder other than this object holds the file.
    enum class Others
    {
        None,
        Some,
        /// The file cannot be made, opened or locked here: whether others hold it cannot be told.
        CannotTell,
    };

    /// Opens the file (made when missing, a link at its name refused) and takes the shared lock; it never
    /// waits for another holder: one that keeps it out counts as another holder until `others` takes it.
    explicit SharedFileLock(const QString& path);
    ~SharedFileLock();
    SharedFileLock(const SharedFileLock&) = delete;
    SharedFileLock& operator=(const SharedFileLock&) = delete;

    QString path() const { return m_path; }

    /// The file this object holds; none when it holds none.
    const std::optional<FileIdentity::Id>& identity() const { return m_identity; }

    /// Asks the system now. When the path no longer names the file that is held (removed or replaced by
    /// someone), the file at the path is taken instead first, so that this object is counted where others
    /// look; a lock that could not be taken before is tried again.
    Others others();

    /// Why the last answer was not `None`, in a few words naming the file; empty after `None`.
    QString problem() const { return m_problem; }

private:
    /// Opens and locks the file at the path, replacing what is held; false with `m_problem` set.
    bool take();
    void release();
    /// True when the path still names the file that is held.
    bool stillNamed() const;

    QString m_path;
    int m_handle = -1;
    std::optional<FileIdentity::Id> m_identity;
    /// Set when another holder kept the file from being shared (an exclusive lock on it).
    bool m_shutOut = false;
    QString m_problem;
};
