/*
 * Re-applies a project's ban list, ParamDrop and ParamRemove lists and trailing-slash rule to URLs
 * it has stored, in two passes: first its waiting queue entries, then its `URLs` rows. The rules
 * are loaded once into `Rules`; each pass is described by a `PassTable`, which supplies the
 * database, table, key column and row condition to shared SQL helpers. For each row read,
 * `refilterRow` deletes a refused URL, deletes a changed URL whose key another row of the project
 * already holds, and otherwise rewrites URL, FullURL and UrlHash. The whole operation is refused
 * while a crawl or worker is running.
 */
#include "store/BanUrlRefilter.h"

#include <vector>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>

#include "foundation/Prompter.h"
#include "foundation/SqlDatabase.h"
#include "foundation/Strings.h"
#include "foundation/TextList.h"
#include "foundation/Translator.h"
#include "foundation/UrlRules.h"
#include "store/Connections.h"
#include "store/CrawlControl.h"
#include "store/CrawlerQueue.h"
#include "store/ProjectRecord.h"
#include "store/ProjectRows.h"
#include "store/StoreHost.h"
#include "store/UrlKeys.h"

namespace {

/// One project's rules, loaded once per run.
struct Rules
{
    ProjectRecord project;
    TextList banUrls;
    TextList paramDrop;
    TextList paramRemove;
};

/// The table of one pass: the queue's waiting entries or the project's URL rows.
struct PassTable
{
    QSqlDatabase db;
    QString table;
    QString keyColumn;
    QString rowCondition; ///< which of the project's rows the pass handles
    // Selects `UrlKeys::queueKey` rather than `UrlKeys::storeKey` in `keyOf`.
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
    // Refusal is signalled by an empty string; ParamDrop is applied before ParamRemove.
    if (!UrlRules::isAllowed(url, rules.project.caseSensitive(), rules.banUrls))
        return {};
    return UrlRules::applyParamRemove(UrlRules::applyParamDrop(url, rules.paramDrop), rules.paramRemove);
}

UrlKey keyOf(const QString& url, const PassTable& pass, const Rules& rules)
{
    return pass.queueKey ? UrlKeys::queueKey(url, rules.project) : UrlKeys::storeKey(url, rules.project);
}

/// All rows of the pass, read before any of them changes.
std::vector<StoredRow> readRows(const PassTable& pass, qint32 projectId)
{
    // Everything is read into memory first, so the deletes and updates of the pass do not run
    // against an open read of the same table.
    std::vector<StoredRow> rows;
    QSqlQuery query =
        Connections::query(pass.db,
                           QStringLiteral("SELECT ") + pass.keyColumn + QStringLiteral(", FullURL FROM [TAB]")
                               + pass.table + QStringLiteral(" WHERE ProjectId = ?") + pass.rowCondition,
                           {projectId});
    while (query.next())
        rows.push_back({query.value(0).toLongLong(), SqlValues::nzString(query.value(1))});
    return rows;
}

/// True when another row of the project holds the key: same hash and, since hashes collide, same key.
bool isStoredElsewhere(const PassTable& pass, const Rules& rules, const UrlKey& key, qint64 rowId)
{
    QSqlQuery query = Connections::query(pass.db,
                                         QStringLiteral("SELECT FullURL FROM [TAB]") + pass.table
                                             + QStringLiteral(" WHERE ProjectId = ? AND UrlHash = ? AND ")
                                             + pass.keyColumn + QStringLiteral(" <> ?"),
                                         {rules.project.projectId(), key.hash, rowId});
    // Rows sharing the hash are checked one by one, and only an equal key counts; the row's own id
    // is excluded, so a row never matches itself.
    while (query.next()) {
        if (keyOf(SqlValues::nzString(query.value(0)), pass, rules).key == key.key)
            return true;
    }
    return false;
}

void deleteRow(const PassTable& pass, qint64 rowId)
{
    Connections::query(pass.db,
                       QStringLiteral("DELETE FROM [TAB]") + pass.table + QStringLiteral(" WHERE ")
                           + pass.keyColumn + QStringLiteral(" = ?"),
                       {rowId});
}

void refilterRow(const PassTable& pass, const Rules& rules, const StoredRow& row)
{
    QString url = filteredUrl(row.fullUrl, rules);
    // A URL the filters leave exactly as it is is not touched.
    if (url == row.fullUrl)
        return;
    if (url.isEmpty()) {
        deleteRow(pass, row.id);
        return;
    }
    if (rules.project.removeSlash() && url.endsWith(QLatin1Char('/'))
        && url.size() > rules.project.mainUrl().size())
        url.chop(1);
    const UrlKey key = keyOf(url, pass, rules);
    // Rewriting would give the project two rows with one key, so this row goes instead.
    if (isStoredElsewhere(pass, rules, key, row.id)) {
        deleteRow(pass, row.id);
        return;
    }
    // The URL column is cut to 250 bytes; FullURL keeps the whole key URL.
    Connections::query(pass.db,
                       QStringLiteral("UPDATE [TAB]") + pass.table
                           + QStringLiteral(" SET URL = ?, FullURL = ?, UrlHash = ? WHERE ") + pass.keyColumn
                           + QStringLiteral(" = ?"),
                       {Strings::limitBytes(key.url, 250), key.url, key.hash, row.id});
}

void runPass(const PassTable& pass, const Rules& rules, StoreProgress& progress)
{
    const std::vector<StoredRow> rows = readRows(pass, rules.project.projectId());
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

void BanUrlRefilter::refilter(qint32 projectId)
{
    CrawlControl& crawl = CrawlControl::current();
    if (crawl.isCrawling() || crawl.isWorkerBusy()) {
        Prompt::message(Translator::text(730), {}, Prompt::Icon::Critical);
        return;
    }

    std::unique_ptr<StoreProgress> progress = StoreHost::current().openProgress(Translator::text(732));
    progress->setLabel(Translator::text(733));
    // Placeholder maximum until the first pass sets it to its row count.
    progress->setMaximum(100);

    Rules rules;
    rules.project = ProjectRecord::orStandIn(projectId);
    rules.banUrls = ProjectRows::banUrls(projectId);
    rules.paramDrop = ProjectRows::paramDrop(projectId);
    rules.paramRemove = ProjectRows::paramRemove(projectId);

    CrawlerQueue::releaseBuffer();
    // Only queue entries in state 0 or 1 are handled; entries in other states stay as they are.
    runPass({Connections::queue(),
             QStringLiteral("CrawlerQueue"),
             QStringLiteral("CrawlerQueueId"),
             QStringLiteral(" AND (State = 1 OR State = 0)"),
             true},
            rules,
            *progress);

    progress->setLabel(Translator::text(734));
    // An empty condition: every `URLs` row of the project is handled.
    runPass({Connections::main(), QStringLiteral("URLs"), QStringLiteral("UrlId"), QString(), false},
            rules,
            *progress);

    crawl.forgetProject(projectId);
    // The progress window closes before the final event processing.
    progress.reset();
    QCoreApplication::processEvents();
}
