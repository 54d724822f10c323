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

struct ConnectionCloser
{
    void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};

using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

/// The SQLite connection under the Qt one; null when the database is no open SQLite database.
sqlite3* handleOf(const QSqlDatabase& db);

/// A read-only connection of its own to the database file under `connection`, for reading on another
/// thread; null when that database has no file (it lives in memory), the file cannot be opened or SQLite
/// is built without threads.
Connection openReadOnlyTwin(sqlite3* connection);

/// The statement of `sql` (with the table marker taken out) on `connection`; null on failure, then `error`
/// holds SQLite's message.
Statement prepare(sqlite3* connection, const QString& sql, QString& error);

/// How a text column comes out.
enum class TextForm
{
    /// A QString, as Qt's SQLite driver gives it.
    Decoded,
    /// Its UTF-8 bytes as a QByteArray (`QVariant::toString` decodes them): a copy is cheaper than decoding
    /// where the text is used on another thread.
    Utf8,
};

/// A column as Qt's SQLite driver gives it: Null, a whole number, a double or a text.
QVariant columnValue(sqlite3_stmt* statement, int column, TextForm form = TextForm::Decoded);

/// Binds a value (Null, a whole number, a double or a text) to a 1-based parameter; false on failure.
bool bind(sqlite3_stmt* statement, int parameter, const QVariant& value);

} // namespace SqliteRows
