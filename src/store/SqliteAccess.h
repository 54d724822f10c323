#pragma once
#include <memory>

#include <sqlite3.h>

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

/// SQLite itself under Qt's connection, for the statements where Qt's value wrapping costs more than
/// SQLite's own work: the connection's handle, statements, bound values and column values.
namespace SqliteAccess {

struct StatementFinalizer
{
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

/// The SQLite connection under the Qt one; null when the database is no open SQLite database.
sqlite3* handleOf(const QSqlDatabase& db);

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

} // namespace SqliteAccess
