#pragma once
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include "foundation/Result.h"

/// A connection that has a database file to itself, or the reason why it has not.
///
/// A database is one file however many names reach it, and SQLite's locks are the file's: every connection
/// of any process that has read a database in WAL mode keeps a shared lock on it for as long as it is open.
/// This connection is in exclusive locking mode before it reads anything and takes its lock at once,
/// without waiting: either it holds the file until it closes, and no other connection can read or write the
/// file meanwhile, or it does not, and then nobody may act as if the file were free. Taking it writes
/// nothing and leaves the journal mode as it is.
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

    /// What the attempt to take the file found. Only `Held` says that no other connection has it.
    enum class Verdict
    {
        /// This connection has the file to itself.
        Held,
        /// Another connection, of this process or another one, holds the file.
        InUse,
        /// No file of that name.
        Missing,
        /// A file of 0 bytes (a new database): there is nothing in it to hold, and it is not touched.
        Empty,
        /// The file, a side file of it or its folder cannot be written here (read-only, another user's).
        ReadOnly,
        /// The file is no SQLite database.
        NotADatabase,
        /// Anything else (an input/output error, a damaged header): whether another connection holds the
        /// file cannot be told. `openError()` says what happened.
        CannotTell,
    };

    /// `file`: the database file itself, as SQLite opens it (links resolved). Nothing is created.
    explicit SoleDbConnection(const QString& file, AtClose atClose = AtClose::Checkpoint);
    ~SoleDbConnection();
    SoleDbConnection(const SoleDbConnection&) = delete;
    SoleDbConnection& operator=(const SoleDbConnection&) = delete;

    Verdict verdict() const { return m_verdict; }

    /// True while this connection has the file to itself.
    bool isHeld() const;

    /// SQLite's error when the file could not be taken, if it gave one.
    QSqlError openError() const { return m_error; }

    /// The verdict in a few words, for the log.
    QString verdictText() const;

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
    /// Opens the connection and takes the file.
    Verdict take(const QString& file, AtClose atClose);

    QString m_name;
    Verdict m_verdict = Verdict::CannotTell;
    QSqlError m_error;
};
