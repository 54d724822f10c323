#pragma once
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "foundation/SqlValues.h"

/// Database files on SQLite: opening them, connections of their own, statements with bound values and
/// attached files.

enum class DbOpenMode
{
    ReadOnly,  ///< never writes, never creates
    ReadWrite, ///< the file must exist; it is never created
    Create,    ///< creates the file when missing
    /// Read-write, never creates, in exclusive locking mode from before the first read and without waiting
    /// for a lock: the first read takes the file for this connection alone, or fails as busy when another
    /// connection of any process holds it. The file's journal mode is left as it is.
    Sole,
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
