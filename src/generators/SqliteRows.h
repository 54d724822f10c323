#pragma once
#include <memory>

#include <sqlite3.h>

#include <QSqlDatabase>
#include <QVariant>

/// Rows read through SQLite itself, for the writers that walk a whole project: Qt's value wrapping costs
/// as much as writing the file.
namespace SqliteRows {

struct StatementFinalizer
{
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

/// The SQLite connection under the Qt one; null when the database is no open SQLite database.
sqlite3* handleOf(const QSqlDatabase& db);

/// A column as Qt's SQLite driver gives it: Null, a whole number, a double or a text.
QVariant columnValue(sqlite3_stmt* statement, int column);

/// Binds a value (Null, a whole number, a double or a text) to a 1-based parameter; false on failure.
bool bind(sqlite3_stmt* statement, int parameter, const QVariant& value);

} // namespace SqliteRows
