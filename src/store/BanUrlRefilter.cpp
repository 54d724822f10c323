#include "store/BanUrlRefilter.h"

#include <vector>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>

#include "foundation/Prompter.h"
#include "foundation/UrlRules.h"
#include "foundation/clsXSimpleList.h"
#include "foundation/clsXTranslator.h"
#include "foundation/modXDAO.h"
#include "foundation/modXStrings.h"
#include "store/CrawlDb.h"
#include "store/CrawlerQueue.h"
#include "store/ProjectRows.h"
#include "store/StoreServices.h"
#include "store/UrlKeys.h"
#include "store/clsCProject.h"

namespace {

/// One project's rules, loaded once per run.
struct Rules
{
    clsCProject project;
    clsXSimpleList banUrls;
    clsXSimpleList paramDrop;
    clsXSimpleList paramRemove;
};

/// The table of one pass: the queue's waiting entries or the project's URL rows.
struct PassTable
{
    QSqlDatabase db;
    QString table;
    QString keyColumn;
    QString rowCondition; ///< which of the project's rows the pass handles
    bool queueKey;        ///< queue entries keep the trailing slash in their key
};

struct StoredRow
{
    qint64 id = 0;
    QString fullUrl;
};

/// The URL after the filters: empty when the ban list refuses it.
QString filteredUrl(const QString& url, const Rules& rules)
{
    if (!Url_IsAllowed(url, rules.project.CaseSensitive(), rules.banUrls))
        return {};
    return Url_ApplyParamRemove(Url_ApplyParamDrop(url, rules.paramDrop), rules.paramRemove);
}

UrlKey keyOf(const QString& url, const PassTable& pass, const Rules& rules)
{
    return pass.queueKey ? Queue_Key(url, rules.project) : Urls_Key(url, rules.project);
}

/// All rows of the pass, read before any of them changes.
std::vector<StoredRow> readRows(const PassTable& pass, qint32 projectId)
{
    std::vector<StoredRow> rows;
    QSqlQuery query =
        CrawlDb_Query(pass.db,
                      QStringLiteral("SELECT ") + pass.keyColumn + QStringLiteral(", FullURL FROM [TAB]")
                          + pass.table + QStringLiteral(" WHERE ProjectId = ?") + pass.rowCondition,
                      {projectId});
    while (query.next())
        rows.push_back({query.value(0).toLongLong(), Db_NzString(query.value(1))});
    return rows;
}

/// True when another row of the project holds the key: same hash and, since hashes collide, same key.
bool isStoredElsewhere(const PassTable& pass, const Rules& rules, const UrlKey& key, qint64 rowId)
{
    QSqlQuery query = CrawlDb_Query(pass.db,
                                    QStringLiteral("SELECT FullURL FROM [TAB]") + pass.table
                                        + QStringLiteral(" WHERE ProjectId = ? AND UrlHash = ? AND ")
                                        + pass.keyColumn + QStringLiteral(" <> ?"),
                                    {rules.project.ProjectId(), key.hash, rowId});
    while (query.next()) {
        if (keyOf(Db_NzString(query.value(0)), pass, rules).key == key.key)
            return true;
    }
    return false;
}

void deleteRow(const PassTable& pass, qint64 rowId)
{
    CrawlDb_Query(pass.db,
                  QStringLiteral("DELETE FROM [TAB]") + pass.table + QStringLiteral(" WHERE ")
                      + pass.keyColumn + QStringLiteral(" = ?"),
                  {rowId});
}

void refilterRow(const PassTable& pass, const Rules& rules, const StoredRow& row)
{
    QString url = filteredUrl(row.fullUrl, rules);
    if (url == row.fullUrl)
        return;
    if (url.isEmpty()) {
        deleteRow(pass, row.id);
        return;
    }
    if (rules.project.RemoveSlash() && url.endsWith(QLatin1Char('/'))
        && url.size() > rules.project.MainUrl().size())
        url.chop(1);
    const UrlKey key = keyOf(url, pass, rules);
    if (isStoredElsewhere(pass, rules, key, row.id)) {
        deleteRow(pass, row.id);
        return;
    }
    CrawlDb_Query(pass.db,
                  QStringLiteral("UPDATE [TAB]") + pass.table
                      + QStringLiteral(" SET URL = ?, FullURL = ?, UrlHash = ? WHERE ") + pass.keyColumn
                      + QStringLiteral(" = ?"),
                  {Str_LimitLenB(key.url, 250), key.url, key.hash, row.id});
    Dao_Idle();
}

void runPass(const PassTable& pass, const Rules& rules, StoreProgress& progress)
{
    const std::vector<StoredRow> rows = readRows(pass, rules.project.ProjectId());
    progress.setMaximum(qint64(rows.size()));
    qint64 counter = 0;
    for (const StoredRow& row : rows) {
        ++counter;
        // Statements commit one by one, so no transaction is open while the windows run.
        if (QRandomGenerator::global()->generateDouble() > 0.8) {
            progress.setValue(counter);
            QCoreApplication::processEvents();
        }
        refilterRow(pass, rules, row);
    }
}

} // namespace

void BanUrl_Refilter(qint32 projectId)
{
    StoreServices& services = StoreServices::current();
    if (services.Crawl_IsRunning() || services.crawlerBusy()) {
        Prompt::message(g_objTranslator.T(730), {}, Prompt::Icon::Critical);
        return;
    }

    std::unique_ptr<StoreProgress> progress = services.openProgress(g_objTranslator.T(732));
    progress->setLabel(g_objTranslator.T(733));
    progress->setMaximum(100);

    Rules rules;
    rules.project.GetProject(projectId);
    rules.banUrls = Project_GetBanUrls(projectId);
    rules.paramDrop = Project_GetParamDrop(projectId);
    rules.paramRemove = Project_GetParamRemove(projectId);

    Queue_ReleaseBuffer();
    runPass({g_objDbQueue(),
             QStringLiteral("CrawlerQueue"),
             QStringLiteral("CrawlerQueueId"),
             QStringLiteral(" AND (State = 1 OR State = 0)"),
             true},
            rules,
            *progress);

    progress->setLabel(g_objTranslator.T(734));
    runPass(
        {g_objDbMain(), QStringLiteral("URLs"), QStringLiteral("UrlId"), QString(), false}, rules, *progress);

    services.Crawlers_ForgetProject(projectId);
    progress.reset();
    QCoreApplication::processEvents();
}

void BanUrl_Add(qint32 projectId, const QString& url)
{
    QSqlQuery count =
        CrawlDb_Query(g_objDbMain(),
                      QStringLiteral("SELECT COUNT(*) FROM [TAB]UrlBan WHERE Url = ? AND ProjectId = ?"),
                      {url, projectId});
    const bool absent = count.next() && count.value(0).toLongLong() == 0;
    count.finish();
    if (absent)
        CrawlDb_Execute(QStringLiteral("INSERT INTO [TAB]UrlBan (Url, ProjectId) VALUES (?, ?)"),
                        {url, projectId});
    Dao_Idle();
}
