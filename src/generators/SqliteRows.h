#pragma once
#include <memory>

#include <sqlite3.h>

#include "store/SqliteAccess.h"

/// Second connections for the writers that read a whole project on other threads; statements, values and
/// the handle under Qt's connection come from `SqliteAccess`.
namespace SqliteRows {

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
