#include "foundation/SqlDatabase.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/Strings.h"

namespace {

// ---- values ---------------------------------------------------------------------------------------------

// ---- statements -----------------------------------------------------------------------------------------

bool isPlainIdentifier(const QString& name)
{
    // Schema names are pasted into SQL text because ATTACH, DETACH and schema prefixes cannot take
    // bound values. Only names matching this pattern pass.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

QString schemaPrefix(const QString& schemaName)
{
    return schemaName.isEmpty() ? QString() : schemaName + QLatin1Char('.');
}

QString fileUri(const QString& path, const char* mode)
{
    // The absolute path becomes a percent-encoded file URL with the mode appended; "a b.db" ends
    // in "a%20b.db?mode=rw".
    QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    return uri + QStringLiteral("?mode=") + QLatin1String(mode);
}

bool exec(const QSqlDatabase& db, const QString& sql, QSqlError* error = nullptr)
{
    QSqlQuery query = SqlDatabase::run(db, sql);
    if (query.isActive() || !query.lastError().isValid())
        return true;
    if (error)
        *error = query.lastError();
    return false;
}

bool containsName(const QStringList& names, const QString& name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// Atomic, so each connection name stays distinct across threads; the first name is
// "DbFileConnection-1".
std::atomic<int> connectionSerial{0};

} // namespace

// ---- files and statements ---------------------------------------------------------------------------

QSqlDatabase SqlDatabase::open(const QString& connectionName, const QString& path, DbOpenMode mode)
{
    SqlDatabase::close(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    if (path.isEmpty())
        return db;
    // A URI with mode=ro/rw keeps SQLite from creating a missing file.
    const char* uriMode = mode == DbOpenMode::ReadOnly ? "ro" : mode == DbOpenMode::Create ? "rwc" : "rw";
    db.setDatabaseName(fileUri(path, uriMode));
    QString options = QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=")
                      + (mode == DbOpenMode::Sole ? QStringLiteral("0") : QStringLiteral("5000"));
    if (mode == DbOpenMode::ReadOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open())
        return db;
    if (mode == DbOpenMode::Sole) {
        // Set before anything is read: the lock is taken by the first read.
        exec(db, QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    } else if (mode != DbOpenMode::ReadOnly) {
        exec(db, QStringLiteral("PRAGMA journal_mode = WAL"));
        exec(db, QStringLiteral("PRAGMA synchronous = NORMAL"));
    }
    return db;
}

void SqlDatabase::close(const QString& connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        // The copy lives in its own block so no handle to the connection remains when
        // `removeDatabase` runs.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

DbFileConnection::DbFileConnection(const QString& path, DbOpenMode mode)
    : m_name(QStringLiteral("DbFileConnection-%1").arg(++connectionSerial))
{
    const QSqlDatabase db = SqlDatabase::open(m_name, path, mode);
    if (!db.isOpen()) {
        m_openError = db.lastError();
        // An empty path returns a database that was never opened and carries no error, so one is
        // made here.
        if (!m_openError.isValid())
            m_openError = QSqlError(QStringLiteral("no file name"), {}, QSqlError::ConnectionError);
    }
}

DbFileConnection::~DbFileConnection()
{
    close();
}

bool DbFileConnection::isOpen() const
{
    return db().isOpen();
}

QSqlDatabase DbFileConnection::db() const
{
    return QSqlDatabase::database(m_name, false);
}

void DbFileConnection::close()
{
    SqlDatabase::close(m_name);
}

QSqlQuery SqlDatabase::run(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // A statement that fails to prepare is returned unexecuted, with its error in `lastError`.
    if (!query.prepare(sql))
        return query;
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values.at(i));
    query.exec();
    return query;
}

bool SqlDatabase::attach(const QSqlDatabase& db, const QString& path, const QString& schemaName)
{
    if (!isPlainIdentifier(schemaName) || path.isEmpty())
        return false;
    // The path is bound as a value. "rw" keeps ATTACH from creating a missing file, since
    // connections are opened with URI support.
    return SqlDatabase::run(db, QStringLiteral("ATTACH DATABASE ? AS ") + schemaName, {fileUri(path, "rw")})
        .isActive();
}

void SqlDatabase::detach(const QSqlDatabase& db, const QString& schemaName)
{
    if (isPlainIdentifier(schemaName))
        exec(db, QStringLiteral("DETACH DATABASE ") + schemaName);
}

QStringList SqlDatabase::columnNames(const QSqlDatabase& db, const QString& table, const QString& schemaName)
{
    QStringList names;
    QSqlQuery query =
        SqlDatabase::run(db,
                         QStringLiteral("SELECT name FROM pragma_table_info(?, ?) ORDER BY cid"),
                         {table, schemaName.isEmpty() ? QStringLiteral("main") : schemaName});
    while (query.next())
        names.append(query.value(0).toString());
    return names;
}

int SqlDatabase::copyRows(const QSqlDatabase& db,
                          const QString& table,
                          const QString& fromSchema,
                          const QString& toSchema)
{
    if (!isPlainIdentifier(fromSchema) || !isPlainIdentifier(toSchema))
        return -1;
    const QStringList source = SqlDatabase::columnNames(db, table, fromSchema);
    QStringList common;
    // Takes the target's columns in its own order and spelling that the source also has, matched
    // without regard to case. Source id, url, title against target ID, url, note gives ID, url.
    for (const QString& column : SqlDatabase::columnNames(db, table, toSchema)) {
        if (containsName(source, column))
            common.append(SqlValues::quoteIdentifier(column));
    }
    if (common.isEmpty())
        return -1;
    const QString columns = common.join(QStringLiteral(", "));
    // OR IGNORE skips rows that break a uniqueness or NOT NULL constraint in the target instead of
    // failing the whole copy, so the count can be lower than the number of source rows.
    QSqlQuery query = SqlDatabase::run(
        db,
        QStringLiteral("INSERT OR IGNORE INTO ") + schemaPrefix(toSchema) + SqlValues::quoteIdentifier(table)
            + QStringLiteral(" (") + columns + QStringLiteral(") SELECT ") + columns
            + QStringLiteral(" FROM ") + schemaPrefix(fromSchema) + SqlValues::quoteIdentifier(table));
    return query.isActive() ? query.numRowsAffected() : -1;
}
