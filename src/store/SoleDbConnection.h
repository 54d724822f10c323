#pragma once
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include "foundation/Result.h"

/// A connection that has a database file to itself, or finds that another connection holds it.
///
/// A database is one file however many names reach it, and SQLite's locks are the file's: every connection
/// of any process that has read a database in WAL mode keeps a shared lock on it for as long as it is open.
/// This connection is in exclusive locking mode before it reads anything and takes its lock at once,
/// without waiting: either it holds the file until it closes, and no other connection can read or write the
/// file meanwhile, or the file is in use. Taking it writes nothing and leaves the journal mode as it is.
class SoleDbConnection final
{
public:
    /// What closing does with the database's write-ahead log.
    enum class AtClose
    {
        /// SQLite's own way for the last connection: the log goes into the file and is removed.
        Checkpoint,
        /// The log and the file stay as they are: for a look that must change nothing.
        LeaveLog,
    };

    /// `file`: the database file itself, as SQLite opens it (links resolved). Nothing is created.
    explicit SoleDbConnection(const QString& file, AtClose atClose = AtClose::Checkpoint);
    ~SoleDbConnection();
    SoleDbConnection(const SoleDbConnection&) = delete;
    SoleDbConnection& operator=(const SoleDbConnection&) = delete;

    /// True while this connection has the file to itself.
    bool isHeld() const;

    /// True when another connection, of this process or another one, holds the file.
    bool inUse() const { return m_inUse; }

    /// Why the file could not be taken when it is not in use (missing, not a database, no access).
    QSqlError openError() const { return m_error; }

    QSqlDatabase db() const;

    /// Writes a page-for-page copy of the database into `newFile`, which is created.
    [[nodiscard]] Result<void> copyTo(const QString& newFile) const;

    /// Replaces the whole content of the database with that of the database file `source`, in one
    /// transaction of this connection: a crash leaves the old content or the new one. The file stays the
    /// same file (no rename), so a connection waiting for it reads the new content.
    [[nodiscard]] Result<void> takeContentOf(const QString& source) const;

    /// Closes the connection; with `AtClose::Checkpoint` SQLite moves the log into the file and removes it.
    void close();

private:
    /// Opens the connection and takes the file; the failure, if any.
    QSqlError take(const QString& file, AtClose atClose) const;

    QString m_name;
    bool m_inUse = false;
    QSqlError m_error;
};
