#pragma once
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

/// Table structure: scripts, tables, columns and indexes, and the structure sync that copies a template
/// database's tables, columns and indexes into a database (it adds what is missing, never drops).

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

/// Runs a script of statements separated by ";" ("--" comments allowed; no triggers, whose bodies hold ";");
/// stops at the first failure and returns its error (an invalid error when all ran).
QSqlError executeScript(const QSqlDatabase& db, const QString& script);

/// Removes the table, or at least empties it.
void dropTable(const QSqlDatabase& db, const QString& table);

/// Creates the table with the placeholder column "leer" unless it exists; any other failure is shown.
void createTable(const QSqlDatabase& db, const QString& table);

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
