/*
 * Runs the start-up repair of the shared databases. `run` opens the connections first, then asks
 * the instance lock whether this instance is alone. Only when it is alone does it reset in-work
 * queue entries to waiting and delete the queue entries of projects with nothing left waiting.
 * Whatever the lock answers, it then copies the template's views into the queue database and
 * hashes `URLs` rows that have no hash yet. Each step is logged before it runs, whether or not it
 * is skipped.
 */
#include "store/StartupRepair.h"

#include <memory>

#include <QCoreApplication>
#include <QHash>
#include <QList>

#include "foundation/Log.h"
#include "foundation/SqlDatabase.h"
#include "store/Connections.h"
#include "store/DbTransaction.h"
#include "store/InstanceLock.h"
#include "store/ProjectRecord.h"
#include "store/UrlKeys.h"

namespace {

void logStep(const QString& message)
{
    Log::write(QStringLiteral("CrawlDb_Regen"), message, 1);
}

// Gives the stored CREATE VIEW text of the view, with its name matched regardless of case; callers
// treat an empty result as "no such view".
QString viewSql(const QSqlDatabase& db, const QString& name)
{
    return Connections::scalar(
               db,
               QStringLiteral(
                   "SELECT sql FROM sqlite_master WHERE type = 'view' AND name = ? COLLATE NOCASE"),
               {name})
        .toString();
}

void releaseStuckEntries()
{
    // Entries in work (State 1) become waiting again (State 0), so the next crawl picks them up.
    Connections::executeQueue(QStringLiteral("UPDATE [TAB]CrawlerQueue SET State = 0 WHERE State = 1"));
}

// Deletes the whole queue of any project that has no waiting entry left.
void removeFinishedProjects()
{
    // The project ids are all read, and the reading query closed, before any DELETE runs on the
    // same table.
    QList<QVariant> projects;
    {
        QSqlQuery query = Connections::query(
            Connections::queue(), QStringLiteral("SELECT DISTINCT ProjectId FROM [TAB]CrawlerQueue"));
        while (query.next())
            projects.append(query.value(0));
    }
    for (const QVariant& projectId : projects) {
        // A project with one waiting entry keeps all of its entries.
        const int waiting =
            Connections::scalar(
                Connections::queue(),
                QStringLiteral("SELECT COUNT(*) FROM [TAB]CrawlerQueue WHERE ProjectId IS ? AND State = 0"),
                {projectId})
                .toInt();
        if (waiting == 0) {
            QCoreApplication::processEvents();
            Connections::executeQueue(QStringLiteral("DELETE FROM [TAB]CrawlerQueue WHERE ProjectId IS ?"),
                                      {projectId});
        }
        // Lets pending application events run between the per-project statements, so a long
        // cleanup does not freeze the program.
        QCoreApplication::processEvents();
    }
}

} // namespace

void StartupRepair::rehashUrls()
{
    const QSqlDatabase db = Connections::main();

    struct Row
    {
        QVariant urlId;
        qint32 projectId = 0;
        QString fullUrl;
    };

    // All rows are read before the first UPDATE, so the updates never run while the reading query
    // is still open on the table.
    QList<Row> rows;
    {
        QSqlQuery query = Connections::query(
            db, QStringLiteral("SELECT UrlId, ProjectId, FullURL, URL FROM [TAB]URLs WHERE UrlHash IS NULL"));
        while (query.next())
            rows.append({query.value(0),
                         SqlValues::nzLong(query.value(1)),
                         SqlValues::nzString(query.isNull(2) ? query.value(3) : query.value(2))});
    }
    if (rows.isEmpty())
        return;
    // The hash is the one the URL store computes, under each project's own case and slash rules.
    QHash<qint32, std::shared_ptr<ProjectRecord>> projects;
    // All updates share one transaction, so a failed commit leaves every row without a hash.
    DbTransaction transaction(db);
    QSqlQuery update = Connections::prepare(
        db, QStringLiteral("UPDATE [TAB]URLs SET FullURL = ?, UrlHash = ? WHERE UrlId = ?"));
    for (const auto& row : rows) {
        // One ProjectRecord is built per project id; later rows of the same project reuse it.
        auto& project = projects[row.projectId];
        if (!project) {
            project = std::make_shared<ProjectRecord>(ProjectRecord::orStandIn(row.projectId));
        }
        update.bindValue(0, row.fullUrl);
        update.bindValue(1, UrlKeys::storeKey(row.fullUrl, *project).hash);
        update.bindValue(2, row.urlId);
        update.exec();
    }
    // Releases the prepared statement before the commit.
    update.finish();
    // A failed commit is logged by the transaction; the rows keep no hash and the next start tries again.
    if (transaction.isActive() && !transaction.commit())
        return;
}

// For example, a stored statement and a `createSql` that differ only by a final newline compare
// equal after trimming, and the view stays as it is. Any other difference drops the view and
// creates it again.
void StartupRepair::ensureQueryDef(const QSqlDatabase& db, const QString& name, const QString& createSql)
{
    // SQLite keeps the statement as written, without trailing blanks.
    if (viewSql(db, name).trimmed() == createSql.trimmed())
        return;
    SqlDatabase::run(db, QStringLiteral("DROP VIEW IF EXISTS ") + SqlValues::quoteIdentifier(name));
    SqlDatabase::run(db, createSql);
}

void StartupRepair::savedQueries()
{
    // The template is the file given by `Connections::dbFile(false)`, opened read-only. If it
    // cannot be opened, the failure is logged and no view is touched.
    DbFileConnection source(Connections::dbFile(false), DbOpenMode::ReadOnly);
    if (!source.isOpen()) {
        Log::write(QStringLiteral("CrawlDb_SavedQueries"),
                   QStringLiteral("Cannot open the template: ") + source.openError().text());
        return;
    }
    for (const QString& name : kQueueViews) {
        const QString createSql = viewSql(source.db(), name);
        // A view the template lacks is skipped, so the queue database keeps whatever version it
        // already has.
        if (!createSql.isEmpty())
            StartupRepair::ensureQueryDef(Connections::queue(), name, createSql);
    }
}

void StartupRepair::run()
{
    logStep(QStringLiteral("Start."));
    logStep(QStringLiteral("Open database"));
    Connections::open();
    // The queue is repaired after a crash only: while another running instance has the database current,
    // the entries in work are its workers' and the finished projects' entries are its to clear. What cannot
    // be told is left alone too.
    const InstanceLock* lock = Connections::instanceLock();
    // Without a lock the answer is "cannot tell", and only `isAlone` allows the queue steps.
    const InstanceLock::Answer others =
        lock ? lock->ask()
             : InstanceLock::Answer{InstanceLock::State::CannotTell,
                                    QStringLiteral("the database is not open")};
    const bool queueIsOurs = others.isAlone();
    if (!queueIsOurs)
        logStep(QStringLiteral("Queue left as it is: ") + others.reason);
    logStep(QStringLiteral("Reinsert stuck queue items"));
    if (queueIsOurs)
        releaseStuckEntries();
    logStep(QStringLiteral("Remove finished projects in crawler queue"));
    if (queueIsOurs)
        removeFinishedProjects();
    logStep(QStringLiteral("Updating SQL Queries"));
    // The views and the URL hashes are repaired whatever the lock said.
    StartupRepair::savedQueries();
    logStep(QStringLiteral("Rehashing URLs"));
    StartupRepair::rehashUrls();
    logStep(QStringLiteral("Done."));
}
