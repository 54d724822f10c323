/*
 * Keeps the project database and its queue database as two named Qt connections that other code
 * fetches by name. It derives the queue and lock file names from the project path, and runs
 * statements with "[TAB]" stripped, logging failures. `CrawlDb_Open` must come before any
 * statement on them. `CrawlDb_Close` drops both connections and the instance lock together.
 */
#include "store/CrawlDb.h"

#include <memory>

#include <QFileInfo>
#include <QLockFile>
#include <QSqlError>

#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/modXDAO.h"
#include "foundation/mod_Settings.h"

namespace {

const QString kMainConnection = QStringLiteral("g_objDbMain");
const QString kQueueConnection = QStringLiteral("g_objDbQueue");

/// Held from `CrawlDb_Open` to `CrawlDb_Close` when no other instance holds it.
std::unique_ptr<QLockFile> g_currentLock;

void openConnection(const QString& name, const QString& path)
{
    // A connection that did not open is only logged; `CrawlDb_Open` checks the main one afterwards
    // through `g_objDbMain()`.
    const QSqlDatabase db = Dao_OpenDatabase(name, path, DbOpenMode::ReadWrite);
    if (!db.isOpen())
        Log_Write(QStringLiteral("CrawlDb_Open"),
                  QStringLiteral("Cannot open '") + path + QStringLiteral("': ") + db.lastError().text());
}

// Returns the rows changed, or -1; the log line carries the driver's error and the SQL without
// markers.
int execute(const QSqlDatabase& db, const QString& place, const QString& sql, const QVariantList& values)
{
    QSqlQuery query = CrawlDb_Query(db, sql, values);
    if (query.isActive())
        return query.numRowsAffected();
    Log_Write(place, query.lastError().text() + QStringLiteral(" / ") + CrawlDb_StripTableMarker(sql));
    return -1;
}

} // namespace

QSqlDatabase g_objDbMain()
{
    // Passing false returns the handle without opening it, so a closed or never-added connection
    // comes back not open.
    return QSqlDatabase::database(kMainConnection, false);
}

QSqlDatabase g_objDbQueue()
{
    return QSqlDatabase::database(kQueueConnection, false);
}

QString CrawlDb_DefaultDbFile()
{
    return AppPaths::defaultDatabaseFile();
}

QString CrawlDb_DbFile(bool current)
{
    return current ? g_udtSettings.DatabaseFileNow
                   : AppPaths::resourceFile(QStringLiteral("Quarrimondel_Default.db3"));
}

QString CrawlDb_QueueFile(bool current)
{
    return CrawlDb_QueueFileFor(CrawlDb_DbFile(current));
}

QString CrawlDb_QueueFileFor(const QString& mainPath)
{
    // "D:/p/Proj.db3" gives "D:/p/Proj-Queue.db3"; a path of under four characters is clamped to
    // nothing and gives just "-Queue.db3".
    return mainPath.left(std::max<qsizetype>(0, mainPath.size() - 4)) + QStringLiteral("-Queue.db3");
}

QString CrawlDb_LockFileFor(const QString& mainPath)
{
    // "Proj.db3" gives "Proj.db3.lock" in the same folder.
    return mainPath + QStringLiteral(".lock");
}

void CrawlDb_Open()
{
    // Repeat calls are no-ops; only the main connection is checked, not the queue one.
    if (g_objDbMain().isOpen())
        return;
    const QString mainPath = CrawlDb_DbFile(true);
    openConnection(kMainConnection, mainPath);
    openConnection(kQueueConnection, CrawlDb_QueueFileFor(mainPath));

    // Stale time 0 keeps an old lock from being taken over for its age alone; `tryLock(0)` does
    // not wait.
    g_currentLock = std::make_unique<QLockFile>(CrawlDb_LockFileFor(mainPath));
    g_currentLock->setStaleLockTime(0);
    // The lock is also dropped when the main file did not open, so no lock stands for a failed
    // open.
    if (!g_objDbMain().isOpen() || !g_currentLock->tryLock(0))
        g_currentLock.reset(); // another instance has it current: we work beside it, as before
}

void CrawlDb_Close()
{
    Dao_CloseDatabase(kMainConnection);
    Dao_CloseDatabase(kQueueConnection);
    g_currentLock.reset();
}

QString CrawlDb_StripTableMarker(const QString& sql)
{
    QString text = sql;
    // Case-insensitive, so "[tab]" is removed too.
    return text.remove(QStringLiteral("[TAB]"), Qt::CaseInsensitive);
}

QSqlQuery CrawlDb_Query(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    return Db_Run(db, CrawlDb_StripTableMarker(sql), values);
}

QSqlQuery CrawlDb_Prepare(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    // Forward-only: the rows can be read once, in order.
    query.setForwardOnly(true);
    query.prepare(CrawlDb_StripTableMarker(sql));
    return query;
}

QVariant CrawlDb_Scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery query = CrawlDb_Query(db, sql, values);
    // No row or a failed statement both give an invalid QVariant.
    return query.next() ? query.value(0) : QVariant();
}

int CrawlDb_Execute(const QString& sql, const QVariantList& values)
{
    return execute(g_objDbMain(), QStringLiteral("CrawlDb_Execute"), sql, values);
}

int CrawlDb_ExecuteQueue(const QString& sql, const QVariantList& values)
{
    return execute(g_objDbQueue(), QStringLiteral("CrawlDb_ExecuteQueue"), sql, values);
}

bool CrawlDb_IsTooLarge(int megabytes)
{
    const QFileInfo main(CrawlDb_DbFile(true));
    const QFileInfo queue(CrawlDb_QueueFile(true));
    // A missing file gives false even when the other file is huge.
    if (!main.exists() || !queue.exists())
        return false;
    // The product is taken in 64 bits, so 900 gives 943,718,400 bytes; a file exactly at the limit
    // is not too large.
    const qint64 limit = qint64(megabytes) * 1048576;
    return main.size() > limit || queue.size() > limit;
}
