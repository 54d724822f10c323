#include "store/Connections.h"

#include <memory>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/SqlDatabase.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/platform/FileIdentity.h"
#include "foundation/platform/RealPath.h"
#include "store/InstanceLock.h"
#include "store/SqliteAccess.h"

namespace {

const QString kMainConnection = QStringLiteral("g_objDbMain");
const QString kQueueConnection = QStringLiteral("g_objDbQueue");

/// Taken by `Connections::open` and kept until `Connections::close`: this instance has the database
/// current meanwhile.
std::unique_ptr<InstanceLock> currentLock;

/// Prepared statements kept per shared connection.
constexpr qsizetype kCachedStatements = 64;

} // namespace

/// A prepared statement of a connection's cache, run through SQLite itself: Qt's binding builds a field name
/// for every value. Its results and errors are those Qt's SQLite driver gives.
struct StoreStatement::Cached
{
    SqliteAccess::Statement statement;
    sqlite3* connection = nullptr;
    /// Lent to a `StoreStatement` right now.
    bool inUse = false;
    /// Values bound at the first run: a run with another number of values is not served from the cache,
    /// so that it fails as it would without one.
    qsizetype valueCount = -1;
    quint64 lastUse = 0;
};

namespace {

using CachedStatement = StoreStatement::Cached;

/// The prepared statements of one shared connection, by their text as the callers write it.
struct StatementCache
{
    /// The driver of the open connection that prepared them: another one (the connection was opened
    /// again) empties the cache.
    QPointer<QSqlDriver> driver;
    QHash<QString, std::shared_ptr<CachedStatement>> statements;
    quint64 uses = 0;

    void clear()
    {
        // Statements still lent stay alive with their holders; none of them comes back here.
        statements.clear();
        driver = nullptr;
    }
};

StatementCache& mainCache()
{
    static StatementCache cache;
    return cache;
}

StatementCache& queueCache()
{
    static StatementCache cache;
    return cache;
}

/// The cache of a shared connection; none for every other connection, whose lifetime is not ours.
StatementCache* cacheOf(const QSqlDatabase& db)
{
    if (!db.isOpen())
        return nullptr;
    const QString name = db.connectionName();
    StatementCache* cache = name == kMainConnection    ? &mainCache()
                            : name == kQueueConnection ? &queueCache()
                                                       : nullptr;
    if (cache && cache->driver != db.driver()) {
        cache->clear();
        cache->driver = db.driver();
    }
    return cache;
}

void clearCaches()
{
    mainCache().clear();
    queueCache().clear();
}

/// Makes room for one more statement: the least recently used one that is not lent goes.
void evictOne(StatementCache& cache)
{
    auto oldest = cache.statements.end();
    for (auto it = cache.statements.begin(); it != cache.statements.end(); ++it) {
        if (!(*it)->inUse && (oldest == cache.statements.end() || (*it)->lastUse < (*oldest)->lastUse))
            oldest = it;
    }
    if (oldest != cache.statements.end())
        cache.statements.erase(oldest);
}

/// False for a text whose columns may change with the tables ("SELECT *", "t.*"): a kept statement that
/// SQLite compiles again with more columns would overrun Qt's row buffer. "COUNT(*)" is fine.
bool keepsItsColumns(const QString& sql)
{
    for (qsizetype at = sql.indexOf(QLatin1Char('*')); at >= 0; at = sql.indexOf(QLatin1Char('*'), at + 1)) {
        const bool inParentheses = at > 0 && sql.at(at - 1) == QLatin1Char('(') && at + 1 < sql.size()
                                   && sql.at(at + 1) == QLatin1Char(')');
        if (!inParentheses)
            return false;
    }
    return true;
}

/// The statement of the text on the connection under `db`; none when it does not prepare or holds more
/// than one statement (the caller's own run through Qt reports either).
SqliteAccess::Statement prepareWhole(const QSqlDatabase& db, const QString& sql, sqlite3*& connection)
{
    connection = SqliteAccess::handleOf(db);
    if (connection == nullptr)
        return {};
    const QByteArray text = Connections::stripTableMarker(sql).toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    SqliteAccess::Statement statement;
    if (sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &raw, &tail) == SQLITE_OK)
        statement.reset(raw);
    if (!statement || QByteArray(tail).trimmed().size() > 0)
        return {};
    return statement;
}

/// The cached statement of the text, lent to the caller; none when the connection has no cache, when the
/// statement is lent already (a nested use), when its columns may change or when it does not prepare (the
/// caller's own run reports it).
std::shared_ptr<CachedStatement> borrow(const QSqlDatabase& db, const QString& sql, qsizetype valueCount)
{
    StatementCache* cache = cacheOf(db);
    if (!cache || !keepsItsColumns(sql))
        return nullptr;
    std::shared_ptr<CachedStatement> statement = cache->statements.value(sql);
    if (statement) {
        if (statement->inUse || statement->valueCount != valueCount)
            return nullptr;
    } else {
        statement = std::make_shared<CachedStatement>();
        statement->statement = prepareWhole(db, sql, statement->connection);
        if (!statement->statement)
            return nullptr;
        statement->valueCount = valueCount;
        if (cache->statements.size() >= kCachedStatements)
            evictOne(*cache);
        cache->statements.insert(sql, statement);
    }
    statement->inUse = true;
    statement->lastUse = ++cache->uses;
    return statement;
}

/// The error as Qt's SQLite driver words it.
QSqlError sqliteError(sqlite3* connection, const char* what, QSqlError::ErrorType type, int code)
{
    return QSqlError(QCoreApplication::translate("QSQLiteResult", what),
                     QString::fromUtf8(sqlite3_errmsg(connection)),
                     type,
                     QString::number(code));
}

/// Binds a value as Qt's SQLite driver does: a null text or byte array is Null, bytes are a blob.
bool bindAsQt(sqlite3_stmt* statement, int parameter, const QVariant& value)
{
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return sqlite3_bind_null(statement, parameter) == SQLITE_OK;
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        if (bytes.isNull())
            return sqlite3_bind_null(statement, parameter) == SQLITE_OK;
        return sqlite3_bind_blob(statement, parameter, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT)
               == SQLITE_OK;
    }
    return SqliteAccess::bind(statement, parameter, value);
}

/// A column as Qt's SQLite driver gives it (Null as a null text, a blob as bytes).
QVariant columnAsQt(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                          sqlite3_column_bytes(statement, column));
    default:
        return SqliteAccess::columnValue(statement, column);
    }
}

/// Ends the statement's read and gives it back.
void giveBack(CachedStatement& statement)
{
    sqlite3_reset(statement.statement.get());
    statement.inUse = false;
}

void openConnection(const QString& name, const QString& path)
{
    const QSqlDatabase db = SqlDatabase::open(name, path, DbOpenMode::ReadWrite);
    if (!db.isOpen())
        Log::write(QStringLiteral("CrawlDb_Open"),
                   QStringLiteral("Cannot open '") + path + QStringLiteral("': ") + db.lastError().text());
}

Result<int>
writeOn(const QSqlDatabase& db, const QString& place, const QString& sql, const QVariantList& values)
{
    const StoreStatement statement(db, sql, values);
    if (statement.isActive())
        return statement.numRowsAffected();
    const QSqlError error = statement.lastError();
    Log::write(place, error.text() + QStringLiteral(" / ") + Connections::stripTableMarker(sql));
    return Error{error.nativeErrorCode().toInt(), error.text()};
}

int executeOn(const QSqlDatabase& db, const QString& place, const QString& sql, const QVariantList& values)
{
    const Result<int> changed = writeOn(db, place, sql, values);
    return changed ? *changed : -1;
}

} // namespace

QSqlDatabase Connections::main()
{
    return QSqlDatabase::database(kMainConnection, false);
}

QSqlDatabase Connections::queue()
{
    return QSqlDatabase::database(kQueueConnection, false);
}

QString Connections::defaultDbFile()
{
    return AppPaths::defaultDatabaseFile();
}

QString Connections::dbFile(bool current)
{
    return current ? Settings::current().DatabaseFileNow
                   : AppPaths::resourceFile(QStringLiteral("Quarrimondel_Default.db3"));
}

QString Connections::queueFile(bool current)
{
    return Connections::queueFileFor(Connections::dbFile(current));
}

QString Connections::queueFileFor(const QString& mainPath)
{
    return mainPath.left(std::max<qsizetype>(0, mainPath.size() - 4)) + QStringLiteral("-Queue.db3");
}

QString Connections::lockFileFor(const QString& mainPath)
{
    // Named after the file, not after the name that reached it: two names of one file share one lock.
    const QString file = RealPath::resolve(mainPath);
    return file.isEmpty() ? QString() : file + QStringLiteral(".lock");
}

void Connections::open()
{
    if (Connections::main().isOpen())
        return;
    clearCaches();
    const QString mainPath = Connections::dbFile(true);
    openConnection(kMainConnection, mainPath);
    openConnection(kQueueConnection, Connections::queueFileFor(mainPath));
    // A queue file made by "new database" or beside a file opened later has no saved queries yet; without
    // them no entry is ever handed out. A failure is logged here and reported by the first refill.
    if (Connections::queue().isOpen() && !Connections::ensureQueueViews(Connections::queue()))
        Log::write(QStringLiteral("CrawlDb_Open"),
                   QStringLiteral("The queue's saved queries are incomplete"));

    // When another instance has it current too, we work beside it, as before; what belongs to one instance
    // alone (the start-up repair of the queue) asks `instanceLock` first.
    if (Connections::main().isOpen())
        currentLock = std::make_unique<InstanceLock>(mainPath);
}

bool Connections::ensureQueueViews(const QSqlDatabase& queue)
{
    if (!queue.isOpen())
        return false;
    std::unique_ptr<DbFileConnection> source; // the template, opened only when a view is missing
    bool complete = true;
    for (const QString& name : kQueueViews) {
        const QString existsSql = QStringLiteral(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'view' AND name = ? COLLATE NOCASE");
        if (Connections::scalar(queue, existsSql, {name}).toInt() > 0)
            continue;
        if (!source)
            source = std::make_unique<DbFileConnection>(Connections::dbFile(false), DbOpenMode::ReadOnly);
        const QString createSql =
            source->isOpen()
                ? Connections::scalar(source->db(),
                                      QStringLiteral("SELECT sql FROM sqlite_master WHERE type = "
                                                     "'view' AND name = ? COLLATE NOCASE"),
                                      {name})
                      .toString()
                : QString();
        const QSqlQuery created = createSql.isEmpty() ? QSqlQuery() : SqlDatabase::run(queue, createSql);
        if (!created.isActive()) {
            Log::write(QStringLiteral("CrawlDb_QueueViews"),
                       QStringLiteral("Cannot create the view ") + name + QStringLiteral(": ")
                           + (source->isOpen() ? created.lastError().text() : source->openError().text()));
            complete = false;
        }
    }
    return complete;
}

void Connections::close()
{
    // No prepared statement may outlive its connection.
    clearCaches();
    SqlDatabase::close(kMainConnection);
    SqlDatabase::close(kQueueConnection);
    currentLock.reset();
}

const InstanceLock* Connections::instanceLock()
{
    return currentLock.get();
}

QStringList Connections::heldFiles()
{
    QStringList files;
    for (const QString& name : QSqlDatabase::connectionNames()) {
        sqlite3* handle = SqliteAccess::handleOf(QSqlDatabase::database(name, false));
        if (handle == nullptr)
            continue;
        // Every database of the connection, attached ones included, by the name SQLite opened it under:
        // links resolved, so that its side files lie beside the link's target.
        for (int schema = 0; const char* schemaName = sqlite3_db_name(handle, schema); ++schema) {
            const sqlite3_filename database = sqlite3_db_filename(handle, schemaName);
            if (database == nullptr || *database == '\0')
                continue; // the temporary or an in-memory database
            const QString path = QFile::decodeName(database);
            files << path << QFile::decodeName(sqlite3_filename_wal(database))
                  << path + QStringLiteral("-shm") << QFile::decodeName(sqlite3_filename_journal(database));
        }
    }
    return files;
}

bool Connections::holds(const QString& path)
{
    for (const QString& file : Connections::heldFiles()) {
        if (FileIdentity::same(path, file))
            return true;
    }
    return false;
}

QString Connections::readRefusal(const QString& path)
{
    return Connections::holds(path) ? QStringLiteral("the file belongs to the open database") : QString();
}

QString Connections::stripTableMarker(const QString& sql)
{
    QString text = sql;
    return text.remove(QStringLiteral("[TAB]"), Qt::CaseInsensitive);
}

QSqlQuery Connections::query(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    return SqlDatabase::run(db, Connections::stripTableMarker(sql), values);
}

QSqlQuery Connections::prepare(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(Connections::stripTableMarker(sql));
    return query;
}

StoreStatement::StoreStatement(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
    : m_cached(borrow(db, sql, values.size()))
{
    if (m_cached)
        runCached(db, sql, values);
    else
        m_own = std::make_unique<QSqlQuery>(Connections::query(db, sql, values));
}

StoreStatement::~StoreStatement()
{
    if (m_cached)
        giveBack(*m_cached);
}

void StoreStatement::runCached(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    sqlite3_stmt* statement = m_cached->statement.get();
    sqlite3_reset(statement);
    if (sqlite3_bind_parameter_count(statement) != values.size()) {
        m_error = QSqlError(QCoreApplication::translate("QSQLiteResult", "Parameter count mismatch"),
                            QString(),
                            QSqlError::StatementError);
    } else {
        for (qsizetype i = 0; i < values.size() && !m_error.isValid(); ++i) {
            if (!bindAsQt(statement, int(i + 1), values.at(i)))
                m_error = sqliteError(m_cached->connection,
                                      "Unable to bind parameters",
                                      QSqlError::StatementError,
                                      sqlite3_errcode(m_cached->connection));
        }
    }
    if (!m_error.isValid())
        m_rowWaiting = step();
    if (!m_error.isValid()) {
        m_active = true;
        return;
    }
    // A failed statement leaves the cache, so that the next run prepares it afresh.
    StatementCache* cache = cacheOf(db);
    if (cache && cache->statements.value(sql) == m_cached)
        cache->statements.remove(sql);
}

bool StoreStatement::step()
{
    sqlite3_stmt* statement = m_cached->statement.get();
    int code = sqlite3_step(statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE) {
        sqlite3_reset(statement);
        return false;
    }
    // As Qt's driver: a generic error or a broken constraint is told by the reset, the others by the step.
    if (code == SQLITE_ERROR || code == SQLITE_CONSTRAINT)
        code = sqlite3_reset(statement);
    else
        sqlite3_reset(statement);
    m_error = sqliteError(m_cached->connection, "Unable to fetch row", QSqlError::ConnectionError, code);
    return false;
}

bool StoreStatement::isActive() const
{
    return m_cached ? m_active : m_own->isActive();
}

bool StoreStatement::next()
{
    if (!m_cached)
        return m_own->next();
    if (!m_active || m_error.isValid()) {
        m_onRow = false;
        return false;
    }
    if (m_rowWaiting) {
        m_rowWaiting = false;
        m_onRow = true;
    } else {
        m_onRow = m_onRow && step();
    }
    return m_onRow;
}

QVariant StoreStatement::value(int column) const
{
    if (!m_cached)
        return m_own->value(column);
    if (!m_onRow || column < 0 || column >= sqlite3_column_count(m_cached->statement.get()))
        return QVariant();
    return columnAsQt(m_cached->statement.get(), column);
}

QSqlError StoreStatement::lastError() const
{
    return m_cached ? m_error : m_own->lastError();
}

int StoreStatement::numRowsAffected() const
{
    if (!m_cached)
        return m_own->numRowsAffected();
    return m_active ? sqlite3_changes(m_cached->connection) : -1;
}

int StoreStatement::columnCount() const
{
    return m_cached ? sqlite3_column_count(m_cached->statement.get()) : m_own->record().count();
}

int StoreStatement::columnIndex(const QString& name) const
{
    if (!m_cached)
        return m_own->record().indexOf(name);
    sqlite3_stmt* statement = m_cached->statement.get();
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        if (QString::fromUtf8(sqlite3_column_name(statement, column)).compare(name, Qt::CaseInsensitive) == 0)
            return column;
    }
    return -1;
}

QVariant Connections::scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    StoreStatement statement(db, sql, values);
    return statement.next() ? statement.value(0) : QVariant();
}

int Connections::execute(const QString& sql, const QVariantList& values)
{
    return executeOn(Connections::main(), QStringLiteral("CrawlDb_Execute"), sql, values);
}

int Connections::executeQueue(const QString& sql, const QVariantList& values)
{
    return executeOn(Connections::queue(), QStringLiteral("CrawlDb_ExecuteQueue"), sql, values);
}

Result<int> Connections::write(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    return writeOn(db,
                   db.connectionName() == kQueueConnection ? QStringLiteral("CrawlDb_ExecuteQueue")
                                                           : QStringLiteral("CrawlDb_Execute"),
                   sql,
                   values);
}

bool Connections::isTooLarge(int megabytes)
{
    const QFileInfo main(Connections::dbFile(true));
    const QFileInfo queue(Connections::queueFile(true));
    if (!main.exists() || !queue.exists())
        return false;
    const qint64 limit = qint64(megabytes) * 1048576;
    return main.size() > limit || queue.size() > limit;
}

QString Connections::tooLargeMessage()
{
    return Translator::text(245) + QStringLiteral("\n\n")
           + Strings::replaceParams(Translator::text(246),
                                    QString::number(kCrawlDbLimitMB) + QStringLiteral("MB"))
           + QStringLiteral("\n") + Translator::text(247);
}
