#pragma once
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include "foundation/DateSerial.h"

/// Database building blocks on SQLite: Null-safe value readers, the SQL date number, the row key, opening
/// files, running statements with bound values, table/column/index helpers and the structure sync that
/// copies a template database's tables, columns and indexes into a database.

// ---- values -------------------------------------------------------------------------------------------

namespace SqlValues {

/// The value, or the replacement when it is Null (or invalid).
QVariant nz(const QVariant& value, const QVariant& replacement);

/// The value as a 32-bit integer: numbers rounded to the nearest whole number (halves to even), texts read
/// as numbers, a set Yes/No as -1; 0 for Null, for what is no number and for what does not fit.
qint32 nzLong(const QVariant& value);

/// The value as a double; 0 for Null and for what is no number.
double nzDouble(const QVariant& value);

/// The value's text form (numbers with a point and up to 15 significant digits); empty for Null.
QString nzString(const QVariant& value);

/// The date's day number as an SQL number literal: point as separator, up to 15 significant digits,
/// no exponent ("39453.5" for 6 January 2008 12:00).
QString dateToSql(DateSerial serial);
QString dateToSql(const QDateTime& dateTime);

/// A fresh row key "yyyyMMdd-HHmmss-<seconds since midnight, 9 decimals>-<6-digit random>" written into new
/// rows so that they can be found again.
QString makeTempKey();

} // namespace SqlValues

// ---- files and statements ----------------------------------------------------------------------------

enum class DbOpenMode
{
    ReadOnly,  ///< never writes, never creates
    ReadWrite, ///< the file must exist; it is never created
    Create,    ///< creates the file when missing
};

namespace SqlDatabase {

/// Opens an SQLite file as the Qt connection `connectionName` (replacing one of that name). Writable
/// connections use WAL with synchronous=NORMAL. Check `isOpen()`; the error is in `lastError()`.
QSqlDatabase open(const QString& connectionName, const QString& path, DbOpenMode mode);

/// Closes and unregisters a connection opened by `open` (no handle to it may be left).
void close(const QString& connectionName);

} // namespace SqlDatabase

/// A connection of its own to one file, under a unique name; closed when the object goes.
class DbFileConnection final
{
public:
    DbFileConnection(const QString& path, DbOpenMode mode);
    ~DbFileConnection();
    DbFileConnection(const DbFileConnection&) = delete;
    DbFileConnection& operator=(const DbFileConnection&) = delete;

    bool isOpen() const;
    QSqlDatabase db() const;

    /// Why the open failed.
    QSqlError openError() const { return m_openError; }

    void close();

private:
    QString m_name;
    QSqlError m_openError;
};

namespace SqlDatabase {

/// Prepares one statement, binds the values in order and runs it. Check `isActive()` / `lastError()`.
QSqlQuery run(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

} // namespace SqlDatabase

namespace SchemaSync {

/// Runs a script of statements separated by ";" ("--" comments allowed; no triggers, whose bodies hold ";");
/// stops at the first failure and returns its error (an invalid error when all ran).
QSqlError executeScript(const QSqlDatabase& db, const QString& script);

} // namespace SchemaSync

namespace SqlDatabase {

/// Attaches another file as `schemaName` (a plain identifier of the caller's) without ever creating it.
bool attach(const QSqlDatabase& db, const QString& path, const QString& schemaName);
void detach(const QSqlDatabase& db, const QString& schemaName);

/// The column names of a table, in table order; empty when the table is missing.
QStringList columnNames(const QSqlDatabase& db, const QString& table, const QString& schemaName = {});

/// Copies every row of `table` from `fromSchema` into the same table of `toSchema`, naming the columns
/// both have (rows whose key exists already are skipped). The number of rows copied, or -1 on failure.
int copyRows(const QSqlDatabase& db,
                const QString& table,
                const QString& fromSchema,
                const QString& toSchema);

} // namespace SqlDatabase

namespace SqlValues {

/// An identifier in double quotes, inner quotes doubled.
QString quoteIdentifier(const QString& identifier);

} // namespace SqlValues

// ---- engine operations and structure ----------------------------------------------------------------

/// Kept for the callers' rhythm: SQLite shows every committed change to every connection at once.
inline void Dao_Idle() {}

namespace SchemaSync {

/// Removes the table, or at least empties it.
void dropTable(const QSqlDatabase& db, const QString& table);

/// Creates the table with the placeholder column "leer" unless it exists; any other failure is shown.
void createTable(const QSqlDatabase& db, const QString& table);

} // namespace SchemaSync

/// Field type codes and the autonumber attribute of the callers' table descriptions.
namespace DaoType {
constexpr int dbBoolean = 1;
constexpr int dbByte = 2;
constexpr int dbInteger = 3;
constexpr int dbLong = 4;
constexpr int dbCurrency = 5;
constexpr int dbSingle = 6;
constexpr int dbDouble = 7;
constexpr int dbDate = 8;
constexpr int dbText = 10;
constexpr int dbLongBinary = 11;
constexpr int dbMemo = 12;
constexpr int dbAutoIncrField = 16;
} // namespace DaoType

namespace SchemaSync {

/// The SQLite column definition for a type code, size and attributes ("INTEGER PRIMARY KEY AUTOINCREMENT",
/// "TEXT COLLATE NOCASE", ...).
QString columnDefinition(int type, int size, int attributes);

/// Appends the column unless the table has one of that name (an existing column is never changed).
/// `definition` is an SQLite column definition without the name. A primary-key column, which SQLite
/// cannot append, is added by rebuilding the table with its rows and indexes.
/// True when the column exists afterwards.
bool addFieldIfMissing(const QSqlDatabase& db,
                           const QString& table,
                           const QString& field,
                           const QString& definition,
                           QSqlError* error = nullptr);
bool addFieldIfMissing(
    const QSqlDatabase& db, const QString& table, const QString& field, int type, int size, int attributes);

/// Creates the index unless one of that name exists. `fields` is "A;B" or "A, B" with an optional "+"/"-"
/// (descending) before each name. Failures are silent; true when the index exists afterwards.
bool addIndex(const QSqlDatabase& db,
                  const QString& table,
                  const QString& index,
                  const QString& fields,
                  bool unique,
                  bool primary);

/// Gives `target` every table, column and index of the template file at `templatePath`: creates missing
/// tables (with "leer"), appends missing columns with the template's definitions, adds missing indexes.
/// Never changes or removes anything; skips SQLite's own tables and names beginning with "MSys".
/// Problems are shown through the prompter (each error number once). True when any error occurred.
bool updateDb(const QSqlDatabase& target, const QString& templatePath);

} // namespace SchemaSync
