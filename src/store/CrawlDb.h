#pragma once
#include <memory>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

/// The two shared connections on which the whole program runs its SQL: the project database (main) and
/// its queue database, opened and closed together. Also the file-name rules, the "[TAB]" table marker,
/// statements with bound values and the size guard.
///
/// Every value that can come from outside (URLs, texts, paths) is bound as a parameter ("?"), never
/// spliced into the SQL text; "[TAB]" stays in constant SQL in front of table names.

/// The open project database, or an invalid handle while closed (Qt connection "g_objDbMain").
QSqlDatabase g_objDbMain();

/// The open queue database, or an invalid handle while closed (Qt connection "g_objDbQueue").
QSqlDatabase g_objDbQueue();

/// The project database of a first start: "Quarrimondel.db3" in the data folder.
QString CrawlDb_DefaultDbFile();

/// True: the current project database (setting `DatabaseFileNow`); False: the template database.
QString CrawlDb_DbFile(bool current);

/// The queue database of `CrawlDb_DbFile(current)`.
QString CrawlDb_QueueFile(bool current);

/// The queue database of a project database: its last four characters (".db3") replaced by "-Queue.db3".
QString CrawlDb_QueueFileFor(const QString& mainPath);

/// The lock file held while a project database is current here; another program instance that finds it
/// held does not upgrade the file.
QString CrawlDb_LockFileFor(const QString& mainPath);

/// Opens the current project database and its queue database (never creating either) unless the main
/// connection is open already.
void CrawlDb_Open();

/// Closes both connections.
void CrawlDb_Close();

/// The SQL text with every "[TAB]" (any letter case) removed.
QString CrawlDb_StripTableMarker(const QString& sql);

/// Runs one statement on a connection: "[TAB]" removed, the values bound to the "?" in order.
/// Read the rows with `next()`; check `isActive()` / `lastError()` for failure.
QSqlQuery CrawlDb_Query(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

/// Prepares a statement ("[TAB]" removed) for running many times: bind with `bindValue(i, v)`, then `exec()`.
QSqlQuery CrawlDb_Prepare(const QSqlDatabase& db, const QString& sql);

/// A statement run on a connection with the values bound in order ("[TAB]" removed), for reading its rows
/// with `next()` / `value()` while the object lives. On the two shared connections the prepared statement
/// comes from the connection's cache and goes back to it, reset, when the object goes, so that a statement
/// run again and again is compiled once per connection; the cache is emptied when the connections close.
/// While one object holds a cached statement, another one of the same text gets a statement of its own.
/// Statements whose columns follow the tables ("SELECT *") are never cached.
class CrawlDbStatement final
{
public:
    CrawlDbStatement(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
    ~CrawlDbStatement();
    CrawlDbStatement(const CrawlDbStatement&) = delete;
    CrawlDbStatement& operator=(const CrawlDbStatement&) = delete;

    /// True when the statement ran; else see `query().lastError()`.
    bool isActive() const { return query().isActive(); }

    bool next() { return query().next(); }

    QVariant value(int column) const { return query().value(column); }

    QSqlQuery& query() const;

    /// A statement of a shared connection's cache (it lives with the cache).
    struct Cached;

private:
    std::shared_ptr<Cached> m_cached;
    std::unique_ptr<QSqlQuery> m_own;
};

/// The first column of the first row, or a Null value when there is none or the statement failed.
QVariant CrawlDb_Scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

/// Runs a statement on the main / queue database; the number of rows changed, or -1 when it failed
/// (the failure is logged, the database is unchanged). Prepared statements come from the cache.
int CrawlDb_Execute(const QString& sql, const QVariantList& values = {});
int CrawlDb_ExecuteQueue(const QString& sql, const QVariantList& values = {});

/// True when the current project database or its queue database is larger than `megabytes` MB
/// (1,048,576 bytes each); False when either file is missing.
bool CrawlDb_IsTooLarge(int megabytes);

/// The size (MB) above which a database file stops the crawl and is reported when a database opens.
inline constexpr int kCrawlDbLimitMB = 900;

/// The message of a database file above the size limit (texts 245 to 247).
QString CrawlDb_TooLargeMessage();
