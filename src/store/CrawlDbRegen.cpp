/*
 * Repairs and updates the open project and queue databases at start-up. CrawlDb_Regen opens both
 * connections, puts taken queue entries back to waiting, and deletes the entries of projects that
 * have nothing left waiting. It then copies the queue views from the template database where their
 * SQL differs, and fills in missing URL hashes. Each step is logged before it runs, and the later
 * steps use the shared connections that CrawlDb_Open opens first.
 */
#include "store/CrawlDbRegen.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>

#include <memory>

#include "foundation/Log.h"
#include "foundation/modXDAO.h"
#include "store/CrawlDb.h"
#include "store/DbTransaction.h"
#include "store/UrlKeys.h"
#include "store/clsCProject.h"

namespace {

void logStep(const QString& message)
{
    Log_Write(QStringLiteral("CrawlDb_Regen"), message, 1);
}

QString viewSql(const QSqlDatabase& db, const QString& name)
{
    return CrawlDb_Scalar(
               db,
               QStringLiteral(
                   "SELECT sql FROM sqlite_master WHERE type = 'view' AND name = ? COLLATE NOCASE"),
               {name})
        .toString();
}

void releaseStuckEntries()
{
    // State 1 marks an entry that was handed out to a crawler. After a stop, such entries would
    // stay taken forever, so they all go back to 0 (waiting).
    CrawlDb_ExecuteQueue(QStringLiteral("UPDATE [TAB]CrawlerQueue SET State = 0 WHERE State = 1"));
}

void removeFinishedProjects()
{
    QList<QVariant> projects;
    {
        QSqlQuery query =
            CrawlDb_Query(g_objDbQueue(), QStringLiteral("SELECT DISTINCT ProjectId FROM [TAB]CrawlerQueue"));
        while (query.next())
            projects.append(query.value(0));
    }
    for (const QVariant& projectId : projects) {
        // A project with one waiting entry keeps all of its entries.
        const int waiting =
            CrawlDb_Scalar(
                g_objDbQueue(),
                QStringLiteral("SELECT COUNT(*) FROM [TAB]CrawlerQueue WHERE ProjectId IS ? AND State = 0"),
                {projectId})
                .toInt();
        if (waiting == 0) {
            // Lets pending events run between the deletes of a long project list.
            QCoreApplication::processEvents();
            CrawlDb_ExecuteQueue(QStringLiteral("DELETE FROM [TAB]CrawlerQueue WHERE ProjectId IS ?"),
                                 {projectId});
        }
        QCoreApplication::processEvents();
    }
}

} // namespace

void CrawlDb_RehashUrls()
{
    const QSqlDatabase db = g_objDbMain();
    struct Row
    {
        QVariant urlId;
        qint32 projectId = 0;
        QString fullUrl;
    };
    QList<Row> rows;
    {
        QSqlQuery query = CrawlDb_Query(
            db, QStringLiteral("SELECT UrlId, ProjectId, FullURL, URL FROM [TAB]URLs WHERE UrlHash IS NULL"));
        while (query.next())
            rows.append({query.value(0),
                         Db_NzLong(query.value(1)),
                         Db_NzString(query.isNull(2) ? query.value(3) : query.value(2))});
    }
    if (rows.isEmpty())
        return;
    // The hash is the one the URL store computes, under each project's own case and slash rules.
    QHash<qint32, std::shared_ptr<clsCProject>> projects;
    // All the updates share one transaction, which is committed once after the loop.
    DbTransaction transaction(db);
    QSqlQuery update =
        CrawlDb_Prepare(db, QStringLiteral("UPDATE [TAB]URLs SET FullURL = ?, UrlHash = ? WHERE UrlId = ?"));
    for (const auto& row : rows) {
        // Each project is loaded only once and reused for its rows. For example, 500 rows of two
        // projects load two projects.
        auto& project = projects[row.projectId];
        if (!project) {
            project = std::make_shared<clsCProject>();
            project->GetProject(row.projectId);
        }
        update.bindValue(0, row.fullUrl);
        update.bindValue(1, Urls_Key(row.fullUrl, *project).hash);
        update.bindValue(2, row.urlId);
        update.exec();
    }
    // Releases the prepared statement before the commit.
    update.finish();
    transaction.commit();
}

void CrawlDb_QueryDefEnsure(const QSqlDatabase& db, const QString& name, const QString& createSql)
{
    // SQLite keeps the statement as written, without trailing blanks.
    if (viewSql(db, name).trimmed() == createSql.trimmed())
        return;
    Db_Run(db, QStringLiteral("DROP VIEW IF EXISTS ") + Db_Quote(name));
    Db_Run(db, createSql);
}

void CrawlDb_SavedQueries()
{
    DbFileConnection source(CrawlDb_DbFile(false), DbOpenMode::ReadOnly);
    if (!source.isOpen()) {
        Log_Write(QStringLiteral("CrawlDb_SavedQueries"),
                  QStringLiteral("Cannot open the template: ") + source.openError().text());
        return;
    }
    for (const QString& name : kQueueViews) {
        const QString createSql = viewSql(source.db(), name);
        // A view that the template lacks is skipped, so the queue database keeps its own copy.
        if (!createSql.isEmpty())
            CrawlDb_QueryDefEnsure(g_objDbQueue(), name, createSql);
    }
}

void CrawlDb_Regen()
{
    logStep(QStringLiteral("Start."));
    logStep(QStringLiteral("Open database"));
    CrawlDb_Open();
    logStep(QStringLiteral("Reinsert stuck queue items"));
    releaseStuckEntries();
    logStep(QStringLiteral("Remove finished projects in crawler queue"));
    removeFinishedProjects();
    Dao_Idle();
    logStep(QStringLiteral("Updating SQL Queries"));
    CrawlDb_SavedQueries();
    logStep(QStringLiteral("Rehashing URLs"));
    CrawlDb_RehashUrls();
    logStep(QStringLiteral("Done."));
}
