#include "generators/SqliteRows.h"

SqliteRows::Connection SqliteRows::openReadOnlyTwin(sqlite3* connection)
{
    // A SQLite built without threads must not be used from two threads, not even by two connections.
    if (connection == nullptr || sqlite3_threadsafe() == 0)
        return {};
    const char* file = sqlite3_db_filename(connection, "main");
    if (file == nullptr || *file == '\0')
        return {};
    sqlite3* twin = nullptr;
    const int opened = sqlite3_open_v2(file, &twin, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    Connection kept(twin);
    if (opened != SQLITE_OK)
        return {};
    sqlite3_busy_timeout(twin, 5000);
    return kept;
}
