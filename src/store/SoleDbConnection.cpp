#include "store/SoleDbConnection.h"

#include <atomic>

#include <QFile>

#include "foundation/SqlDatabase.h"
#include "store/SqliteAccess.h"

namespace {

std::atomic<int> connectionSerial{0};

/// SQLite's primary code of a failure (extended codes carry it in the low byte).
int primaryCode(const QSqlError& error)
{
    return error.nativeErrorCode().toInt() & 0xff;
}

/// A connection of SQLite's own to a file outside the program's connections: a source or a target of a
/// copy, never a file that another connection of the program has open.
struct RawConnection
{
    sqlite3* handle = nullptr;

    RawConnection(const QString& path, int flags)
    {
        const QByteArray name = QFile::encodeName(path);
        if (sqlite3_open_v2(name.constData(), &handle, flags, nullptr) != SQLITE_OK) {
            error = Error{sqlite3_errcode(handle), QString::fromUtf8(sqlite3_errmsg(handle))};
            sqlite3_close(handle);
            handle = nullptr;
        }
    }

    ~RawConnection() { sqlite3_close(handle); }

    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    Error error;
};

/// Copies every page of `from` into `to` in one step; the target's own transaction makes it whole or
/// leaves it as it was.
Result<void> copyPages(sqlite3* from, sqlite3* to)
{
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (backup == nullptr)
        return Error{sqlite3_errcode(to), QString::fromUtf8(sqlite3_errmsg(to))};
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK)
        return Error{sqlite3_errcode(to), QString::fromUtf8(sqlite3_errmsg(to))};
    return {};
}

} // namespace

SoleDbConnection::SoleDbConnection(const QString& file, AtClose atClose)
    : m_name(QStringLiteral("SoleDbConnection-%1").arg(++connectionSerial))
{
    m_error = take(file, atClose);
    if (m_error.isValid()) {
        m_inUse = primaryCode(m_error) == SQLITE_BUSY || primaryCode(m_error) == SQLITE_LOCKED;
        close();
    }
}

QSqlError SoleDbConnection::take(const QString& file, AtClose atClose) const
{
    const QSqlDatabase db = SqlDatabase::open(m_name, file, DbOpenMode::Sole);
    if (!db.isOpen())
        return db.lastError().isValid()
                   ? db.lastError()
                   : QSqlError(QStringLiteral("no file name"), {}, QSqlError::ConnectionError);
    // Without exclusive locking mode the transaction below would not keep WAL readers out.
    QSqlQuery mode = SqlDatabase::run(db, QStringLiteral("PRAGMA locking_mode"));
    if (!mode.next()
        || mode.value(0).toString().compare(QStringLiteral("exclusive"), Qt::CaseInsensitive) != 0)
        return QSqlError(
            QStringLiteral("exclusive locking mode could not be set"), {}, QSqlError::ConnectionError);
    sqlite3* handle = SqliteAccess::handleOf(db);
    if (handle == nullptr
        || sqlite3_db_config(
               handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, atClose == AtClose::LeaveLog ? 1 : 0, nullptr)
               != SQLITE_OK)
        return QSqlError(
            QStringLiteral("the connection could not be set up"), {}, QSqlError::ConnectionError);
    // The first read takes the lock, and exclusive locking mode keeps it until the connection closes. An
    // exclusive transaction takes it in either journal mode: in WAL mode the read before it already needs
    // the file to itself, in rollback mode the transaction does.
    for (const QString& step : {QStringLiteral("BEGIN EXCLUSIVE"), QStringLiteral("COMMIT")}) {
        const QSqlQuery query = SqlDatabase::run(db, step);
        if (query.lastError().isValid())
            return query.lastError();
    }
    return {};
}

SoleDbConnection::~SoleDbConnection()
{
    close();
}

bool SoleDbConnection::isHeld() const
{
    return db().isOpen();
}

QSqlDatabase SoleDbConnection::db() const
{
    return QSqlDatabase::database(m_name, false);
}

Result<void> SoleDbConnection::copyTo(const QString& newFile) const
{
    sqlite3* held = SqliteAccess::handleOf(db());
    if (held == nullptr)
        return Error{SQLITE_MISUSE, QStringLiteral("the database is not held")};
    const RawConnection target(newFile, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (target.handle == nullptr)
        return target.error;
    return copyPages(held, target.handle);
}

Result<void> SoleDbConnection::takeContentOf(const QString& source) const
{
    sqlite3* held = SqliteAccess::handleOf(db());
    if (held == nullptr)
        return Error{SQLITE_MISUSE, QStringLiteral("the database is not held")};
    const RawConnection from(source, SQLITE_OPEN_READONLY);
    if (from.handle == nullptr)
        return from.error;
    return copyPages(from.handle, held);
}

void SoleDbConnection::close()
{
    SqlDatabase::close(m_name);
}
