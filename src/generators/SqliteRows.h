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
