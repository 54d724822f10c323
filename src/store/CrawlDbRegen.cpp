#include "store/CrawlDbRegen.h"

#include <QCoreApplication>
#include <QList>
#include <QPair>

#include "foundation/Log.h"
#include "foundation/clsXCrc32.h"
#include "foundation/modXDAO.h"
#include "store/CrawlDb.h"
#include "store/DbTransaction.h"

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
    QList<QPair<QVariant, QVariant>> rows; // UrlId, the URL to hash
    {
        QSqlQuery query = CrawlDb_Query(
            db, QStringLiteral("SELECT UrlId, FullURL, URL FROM [TAB]URLs WHERE UrlHash IS NULL"));
        while (query.next())
            rows.append({query.value(0), query.isNull(1) ? query.value(2) : query.value(1)});
    }
    if (rows.isEmpty())
        return;
    const clsXCrc32 crc;
    DbTransaction transaction(db);
    QSqlQuery update =
        CrawlDb_Prepare(db, QStringLiteral("UPDATE [TAB]URLs SET FullURL = ?, UrlHash = ? WHERE UrlId = ?"));
    for (const auto& [urlId, fullUrl] : rows) {
        update.bindValue(0, fullUrl);
        update.bindValue(1, crc.GetStringCrc32(Db_NzString(fullUrl)));
        update.bindValue(2, urlId);
        update.exec();
    }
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
