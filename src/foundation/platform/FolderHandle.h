#pragma once
#include <QString>

/// A folder held open by the system: files are made, renamed and removed in the very folder that was
/// opened, whatever later happens to the path that led to it (a folder moved, a link put in its place).
///
/// Temporary files made here are locked while their handle is open, so that a cleaner in any process can
/// tell a live writer's temporary from one that a killed writer left.
class FolderHandle final
{
public:
    /// Opens the folder at `path`, following links on the way; see `isOpen` and `error`.
    explicit FolderHandle(const QString& path);
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    bool isOpen() const { return m_handle >= 0; }

    /// The system's reason of the last failure.
    QString error() const { return m_error; }

    /// The folder's path as the system names it right now, links resolved; empty when it was removed.
    QString realPath();

    /// Makes a new file named `prefix` followed by six random letters and digits, readable and writable by
    /// the owner only, and locks it where the file system has locks; its open handle (to be closed with
    /// `::close`, which releases the lock), or -1. `name` gets the file's name.
    [[nodiscard]] int createLocked(const QString& prefix, QString& name);

    /// True when `name` in the folder is still the file open under `handle`.
    bool holds(const QString& name, int handle) const;

    /// Renames `from` over `to`, both in this folder, in one step.
    [[nodiscard]] bool rename(const QString& from, const QString& to);

    /// Removes `name` when it is still the file open under `handle`.
    void remove(const QString& name, int handle);

    /// Removes every regular file (never a link or folder) whose name `isCandidate` accepts and that no open
    /// handle of any process holds locked.
    void removeUnlocked(bool (*isCandidate)(const QString& name));

    /// The permission bits (those of `chmod`) of a regular file in the folder; -1 when there is none.
    int modeOf(const QString& name) const;

private:
    [[nodiscard]] bool fail(int code);

    int m_handle = -1;
    QString m_error;
};
