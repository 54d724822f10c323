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

/// The value, or the replacement when it is Null (or invalid).
QVariant Db_Nz(const QVariant& value, const QVariant& replacement);

/// The value as a 32-bit integer: numbers rounded to the nearest whole number (halves to even), texts read
/// as numbers, a set Yes/No as -1; 0 for Null, for what is no number and for what does not fit.
qint32 Db_NzLong(const QVariant& value);

/// The value as a double; 0 for Null and for what is no number.
double Db_NzDouble(const QVariant& value);

/// The value's text form (numbers with a point and up to 15 significant digits); empty for Null.
QString Db_NzString(const QVariant& value);

/// The date's day number as an SQL number literal: point as separator, up to 15 significant digits,
/// no exponent ("39453.5" for 6 January 2008 12:00).
QString Db_DateToSql(DateSerial serial);
QString Db_DateToSql(const QDateTime& dateTime);

/// A fresh row key "yyyyMMdd-HHmmss-<seconds since midnight, 9 decimals>-<6-digit random>" written into new
/// rows so that they can be found again.
QString Db_MakeTempKey();

// ---- files and statements ----------------------------------------------------------------------------

enum class DbOpenMode
{
    ReadOnly,  ///< never writes, never creates
    ReadWrite, ///< the file must exist; it is never created
    Create,    ///< creates the file when missing
};

/// Opens an SQLite file as the Qt connection `connectionName` (replacing one of that name). Writable
/// connections use WAL with synchronous=NORMAL. Check `isOpen()`; the error is in `lastError()`.
QSqlDatabase Dao_OpenDatabase(const QString& connectionName, const QString& path, DbOpenMode mode);

/// Closes and unregisters a connection opened by `Dao_OpenDatabase` (no handle to it may be left).
void Dao_CloseDatabase(const QString& connectionName);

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

/// Prepares one statement, binds the values in order and runs it. Check `isActive()` / `lastError()`.
QSqlQuery Db_Run(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

/// Runs a script of statements separated by ";" ("--" comments allowed; no triggers, whose bodies hold ";");
/// stops at the first failure and returns its error (an invalid error when all ran).
QSqlError Dao_ExecuteScript(const QSqlDatabase& db, const QString& script);

/// Attaches another file as `schemaName` (a plain identifier of the caller's) without ever creating it.
bool Db_Attach(const QSqlDatabase& db, const QString& path, const QString& schemaName);
void Db_Detach(const QSqlDatabase& db, const QString& schemaName);

/// The column names of a table, in table order; empty when the table is missing.
QStringList Db_ColumnNames(const QSqlDatabase& db, const QString& table, const QString& schemaName = {});

/// Copies every row of `table` from `fromSchema` into the same table of `toSchema`, naming the columns
/// both have (rows whose key exists already are skipped). The number of rows copied, or -1 on failure.
int Db_CopyRows(const QSqlDatabase& db,
                const QString& table,
                const QString& fromSchema,
                const QString& toSchema);

/// An identifier in double quotes, inner quotes doubled.
QString Db_Quote(const QString& identifier);

// ---- engine operations and structure ----------------------------------------------------------------

/// Kept for the callers' rhythm: SQLite shows every committed change to every connection at once.
inline void Dao_Idle() {}

/// Removes the table, or at least empties it.
void Dao_DropTable(const QSqlDatabase& db, const QString& table);

/// Creates the table with the placeholder column "leer" unless it exists; any other failure is shown.
void Dao_TableCreate(const QSqlDatabase& db, const QString& table);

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

/// The SQLite column definition for a type code, size and attributes ("INTEGER PRIMARY KEY AUTOINCREMENT",
/// "TEXT COLLATE NOCASE", ...).
QString Dao_ColumnDefinition(int type, int size, int attributes);

/// Appends the column unless the table has one of that name (an existing column is never changed).
/// `definition` is an SQLite column definition without the name. A primary-key column, which SQLite
/// cannot append, is added by rebuilding the table with its rows and indexes.
/// True when the column exists afterwards.
bool Dao_FieldAddIfMissing(const QSqlDatabase& db,
                           const QString& table,
                           const QString& field,
                           const QString& definition,
                           QSqlError* error = nullptr);
bool Dao_FieldAddIfMissing(
    const QSqlDatabase& db, const QString& table, const QString& field, int type, int size, int attributes);

/// Creates the index unless one of that name exists. `fields` is "A;B" or "A, B" with an optional "+"/"-"
/// (descending) before each name. Failures are silent; true when the index exists afterwards.
bool Dao_IndexAdd(const QSqlDatabase& db,
                  const QString& table,
                  const QString& index,
                  const QString& fields,
                  bool unique,
                  bool primary);

/// Gives `target` every table, column and index of the template file at `templatePath`: creates missing
/// tables (with "leer"), appends missing columns with the template's definitions, adds missing indexes.
/// Never changes or removes anything; skips SQLite's own tables and names beginning with "MSys".
/// Problems are shown through the prompter (each error number once). True when any error occurred.
bool UpdateDB(const QSqlDatabase& target, const QString& templatePath);
