#include "store/SoleDbConnection.h"

#include <atomic>

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include "foundation/SqlDatabase.h"
#include "store/SqliteAccess.h"

namespace {

std::atomic<int> connectionSerial{0};

/// SQLite's primary code of a failure (extended codes carry it in the low byte).
int primaryCode(const QSqlError& error)
{
    return error.nativeErrorCode().toInt() & 0xff;
}

/// What a failure of SQLite's says of the file.
SoleDbConnection::Verdict verdictOf(const QSqlError& error)
{
    switch (primaryCode(error)) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return SoleDbConnection::Verdict::InUse;
    case SQLITE_NOTADB:
        return SoleDbConnection::Verdict::NotADatabase;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return SoleDbConnection::Verdict::ReadOnly;
    default:
        return SoleDbConnection::Verdict::CannotTell;
    }
}

/// True when this process may write the file, its folder (where SQLite makes its side files) and each of
/// its side files that exists.
bool isWritableHere(const QFileInfo& file)
{
    if (!file.isWritable() || !QFileInfo(file.absolutePath()).isWritable())
        return false;
    for (const char* ending : {"-wal", "-shm", "-journal"}) {
        const QFileInfo side(file.filePath() + QLatin1String(ending));
        if (side.exists() && !side.isWritable())
            return false;
    }
    return true;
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
    m_verdict = take(file, atClose);
    if (m_verdict != Verdict::Held)
        close();
}

SoleDbConnection::Verdict SoleDbConnection::take(const QString& file, AtClose atClose)
{
    // Told from the file's facts alone, without opening it: a descriptor of our own would drop the locks
    // that this process's connections hold on it.
    const QFileInfo info(file);
    if (!info.isFile())
        return Verdict::Missing;
    // Taking an empty file would write its first page.
    if (info.size() == 0)
        return Verdict::Empty;
    if (!isWritableHere(info))
        return Verdict::ReadOnly;

    const QSqlDatabase db = SqlDatabase::open(m_name, file, DbOpenMode::Sole);
    if (!db.isOpen()) {
        m_error = db.lastError().isValid()
                      ? db.lastError()
                      : QSqlError(QStringLiteral("no file name"), {}, QSqlError::ConnectionError);
        return verdictOf(m_error);
    }
    sqlite3* handle = SqliteAccess::handleOf(db);
    if (handle == nullptr) {
        m_error = QSqlError(QStringLiteral("no SQLite connection"), {}, QSqlError::ConnectionError);
        return Verdict::CannotTell;
    }
    // SQLite opens a file it may not write read-only without a word; such a connection can never take it.
    if (sqlite3_db_readonly(handle, "main") != 0)
        return Verdict::ReadOnly;
    // Without exclusive locking mode the transaction below would not keep WAL readers out.
    QSqlQuery mode = SqlDatabase::run(db, QStringLiteral("PRAGMA locking_mode"));
    if (!mode.next()
        || mode.value(0).toString().compare(QStringLiteral("exclusive"), Qt::CaseInsensitive) != 0) {
        m_error = QSqlError(
            QStringLiteral("exclusive locking mode could not be set"), {}, QSqlError::ConnectionError);
        return Verdict::CannotTell;
    }
    if (sqlite3_db_config(
            handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, atClose == AtClose::LeaveLog ? 1 : 0, nullptr)
        != SQLITE_OK) {
        m_error =
            QSqlError(QStringLiteral("the connection could not be set up"), {}, QSqlError::ConnectionError);
        return Verdict::CannotTell;
    }
    // The first read takes the lock, and exclusive locking mode keeps it until the connection closes. An
    // exclusive transaction takes it in either journal mode: in WAL mode the read before it already needs
    // the file to itself, in rollback mode the transaction does. It is rolled back, so that nothing is
    // written; the lock stays all the same.
    for (const QString& step : {QStringLiteral("BEGIN EXCLUSIVE"), QStringLiteral("ROLLBACK")}) {
        const QSqlQuery query = SqlDatabase::run(db, step);
        if (query.lastError().isValid()) {
            m_error = query.lastError();
            return verdictOf(m_error);
        }
    }
    return Verdict::Held;
}

QString SoleDbConnection::verdictText() const
{
    switch (m_verdict) {
    case Verdict::Held:
        return QStringLiteral("held");
    case Verdict::InUse:
        return QStringLiteral("in use");
    case Verdict::Missing:
        return QStringLiteral("missing");
    case Verdict::Empty:
        return QStringLiteral("empty");
    case Verdict::ReadOnly:
        return QStringLiteral("cannot be written here");
    case Verdict::NotADatabase:
        return QStringLiteral("not a database");
    case Verdict::CannotTell:
        break;
    }
    return QStringLiteral("cannot tell: ") + m_error.text();
}

SoleDbConnection::~SoleDbConnection()
{
    close();
}

bool SoleDbConnection::isHeld() const
{
    return m_verdict == Verdict::Held && db().isOpen();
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
