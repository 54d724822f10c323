#pragma once
#include <memory>

#include <sqlite3.h>

#include "store/SqliteAccess.h"

/// Rows read through SQLite itself, for the writers that walk a whole project: Qt's value wrapping costs
/// as much as writing the file.
namespace SqliteRows {

using SqliteAccess::bind;
using SqliteAccess::columnValue;
using SqliteAccess::handleOf;
using SqliteAccess::prepare;
using SqliteAccess::Statement;
using SqliteAccess::StatementFinalizer;
using TextForm = SqliteAccess::TextForm;

struct ConnectionCloser
{
    void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};

using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

/// A read-only connection of its own to the database file under `connection`, for reading on another
/// thread; null when that database has no file (it lives in memory), the file cannot be opened or SQLite
/// is built without threads.
Connection openReadOnlyTwin(sqlite3* connection);

} // namespace SqliteRows
