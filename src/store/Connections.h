#pragma once
#include <memory>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include "foundation/Result.h"

class InstanceLock;

/// The two shared connections on which the whole program runs its SQL: the project database (main) and
/// its queue database, opened and closed together. Also the file-name rules, the "[TAB]" table marker,
/// statements with bound values and the size guard.
///
/// Every value that can come from outside (URLs, texts, paths) is bound as a parameter ("?"), never
/// spliced into the SQL text; "[TAB]" stays in constant SQL in front of table names.

/// The names of the queue file's saved queries (views), which the crawl and the watch window read.
inline const QStringList kQueueViews = {
    QStringLiteral("CW_Open"), QStringLiteral("CQ_Next"), QStringLiteral("CQ_Last")};

namespace Connections {

/// The open project database, or an invalid handle while closed (Qt connection "main").
QSqlDatabase main();

/// The open queue database, or an invalid handle while closed (Qt connection "queue").
QSqlDatabase queue();

/// The project database of a first start: "Quarrimondel.db3" in the data folder.
QString defaultDbFile();

/// True: the current project database (setting `DatabaseFileNow`); False: the template database.
QString dbFile(bool current);

/// The queue database of `dbFile(current)`.
QString queueFile(bool current);

/// The queue database of a project database: its last four characters (".db3") replaced by "-Queue.db3".
QString queueFileFor(const QString& mainPath);

/// The lock file that every instance holds while a project database is current in it (`InstanceLock`),
/// beside the file that the path leads to (links resolved), so that every name of one file has the same
/// lock; an instance that finds another one holding it neither upgrades nor compacts the file, nor repairs
/// its queue. Empty when the path leads nowhere (a loop of links).
QString lockFileFor(const QString& mainPath);

/// Opens the current project database and its queue database (never creating either) unless the main
/// connection is open already. A queue database without its saved queries gets them from the template.
void open();

/// Creates each of `kQueueViews` that the queue database lacks, as the template defines it; false (logged)
/// when one is still missing.
[[nodiscard]] bool ensureQueueViews(const QSqlDatabase& queue);

/// Closes both connections.
void close();

/// The instance lock of the open project database, taken by `open` and kept until `close`; none while
/// closed or when the file did not open.
const InstanceLock* instanceLock();

/// Every file that SQLite keeps for a connection the program has open (the shared ones, the URL check's
/// scratch database, any other): each database, attached ones included, named as SQLite names it (a
/// database opened through a link by its target's path), with its log, shared-memory and journal files,
/// whether they exist now or not.
QStringList heldFiles();

/// True when `path` leads to an existing file of `heldFiles`, whatever path or link names it. Only SQLite
/// opens such a file: closing any other descriptor of it drops the process's locks on the database, and
/// another process may then take the database for unused.
bool holds(const QString& path);

/// Why a file is not read: empty, or a text for the log and the message when `holds` names it.
QString readRefusal(const QString& path);

/// The SQL text with every "[TAB]" (any letter case) removed.
QString stripTableMarker(const QString& sql);

/// Runs one statement on a connection: "[TAB]" removed, the values bound to the "?" in order.
/// Read the rows with `next()`; check `isActive()` / `lastError()` for failure.
QSqlQuery query(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

/// Prepares a statement ("[TAB]" removed) for running many times: bind with `bindValue(i, v)`, then `exec()`.
QSqlQuery prepare(const QSqlDatabase& db, const QString& sql);

} // namespace Connections

/// A statement run on a connection with the values bound in order ("[TAB]" removed), for reading its rows
/// with `next()` / `value()` while the object lives. On the two shared connections the prepared statement
/// comes from the connection's cache and goes back to it, reset, when the object goes, so that a statement
/// run again and again is compiled once per connection; the cache is emptied when the connections close.
/// While one object holds a cached statement, another one of the same text gets a statement of its own.
/// Statements whose columns follow the tables ("SELECT *") are never cached.
class StoreStatement final
{
public:
    StoreStatement(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
    ~StoreStatement();
    StoreStatement(const StoreStatement&) = delete;
    StoreStatement& operator=(const StoreStatement&) = delete;

    /// True when the statement ran; else see `lastError()`.
    bool isActive() const;

    /// The next row; false after the last one or on a failure (see `lastError()`).
    bool next();

    /// A column of the current row; an invalid value off a row.
    QVariant value(int column) const;

    /// Why the statement or the last row read failed, worded as Qt's SQLite driver words it.
    QSqlError lastError() const;

    /// The rows the statement changed, or -1 when it did not run.
    int numRowsAffected() const;

    int columnCount() const;

    /// The column of that name (any letter case), or -1.
    int columnIndex(const QString& name) const;

    /// A statement of a shared connection's cache (it lives with the cache).
    struct Cached;

private:
    void runCached(const QSqlDatabase& db, const QString& sql, const QVariantList& values);
    /// Steps the cached statement: true on a row; a failure is kept in `m_error`.
    bool step();

    std::shared_ptr<Cached> m_cached;
    std::unique_ptr<QSqlQuery> m_own;
    bool m_active = false;
    /// The first row, stepped to when the statement ran (as Qt does), not yet handed out by `next()`.
    bool m_rowWaiting = false;
    bool m_onRow = false;
    QSqlError m_error;
};

namespace Connections {

/// The first column of the first row, or a Null value when there is none or the statement failed.
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

/// Runs a statement on the main / queue database; the number of rows changed, or -1 when it failed
/// (the failure is logged, the database is unchanged). Prepared statements come from the cache.
int execute(const QString& sql, const QVariantList& values = {});
int executeQueue(const QString& sql, const QVariantList& values = {});

/// `execute` on either connection with the reason of a failure: SQLite's error number and text.
[[nodiscard]] Result<int> write(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

/// True when the current project database or its queue database is larger than `megabytes` MB
/// (1,048,576 bytes each); False when either file is missing.
bool isTooLarge(int megabytes);

} // namespace Connections

/// The size (MB) above which a database file stops the crawl and is reported when a database opens.
inline constexpr int kCrawlDbLimitMB = 900;

namespace Connections {

/// The message of a database file above the size limit (texts 245 to 247).
QString tooLargeMessage();

} // namespace Connections
