#include "store/UrlStore.h"

#include <cmath>
#include <optional>

#include <QSqlError>
#include <QSqlQuery>

#include "foundation/Clock.h"
#include "foundation/DateText.h"
#include "foundation/Log.h"
#include "foundation/SafeText.h"
#include "foundation/Settings.h"
#include "foundation/SqlDatabase.h"
#include "foundation/Strings.h"
#include "foundation/UrlRules.h"
#include "store/Connections.h"
#include "store/DbTransaction.h"
#include "store/ProjectRecord.h"
#include "store/RowValues.h"
#include "store/UrlKeys.h"

namespace {

struct StoredRow
{
    qint64 urlId = 0;
    qint32 pageHash = 0;
};

/// What a save needs of its project: the number and the rules of the URL key.
struct KeyRules
{
    qint32 projectId = 0;
    bool caseSensitive = false;
    bool removeSlash = false;
    QString mainUrl;

    UrlKey key(const QString& url) const
    {
        return UrlKeys::storeKey(
            url, UrlKeys::urlCase(caseSensitive), UrlKeys::trailingSlash(removeSlash), mainUrl);
    }
};

/// The key rules of the project, read afresh; none for a project that does not exist (deleted meanwhile).
std::optional<KeyRules> keyRules(qint32 projectId)
{
    CrawlDbStatement row(
        Connections::main(),
        QStringLiteral("SELECT CaseSensitive, RemoveSlash, MainUrl FROM [TAB]Projects WHERE ProjectId = ?"),
        {projectId});
    if (row.isActive()) {
        if (!row.next())
            return std::nullopt;
        return KeyRules{projectId,
                        SqlValues::nzLong(row.value(0)) != 0,
                        SqlValues::nzLong(row.value(1)) != 0,
                        SqlValues::nzString(row.value(2))};
    }
    // A file without one of the columns: the project record reads what there is.
    ProjectRecord project;
    if (!project.load(projectId))
        return std::nullopt;
    return KeyRules{projectId, project.caseSensitive(), project.removeSlash(), project.mainUrl()};
}

/// The project's row of the key. Rows that share the hash but not the key belong to other URLs.
std::optional<StoredRow> findRow(const KeyRules& project, const UrlKey& key)
{
    CrawlDbStatement rows(Connections::main(),
                          QStringLiteral("SELECT UrlId, FullURL, PageHash FROM [TAB]URLs "
                                         "WHERE ProjectId = ? AND UrlHash = ? ORDER BY UrlId"),
                          {project.projectId, key.hash});
    while (rows.next()) {
        if (project.key(SqlValues::nzString(rows.value(1))).key == key.key)
            return StoredRow{rows.value(0).toLongLong(), SqlValues::nzLong(rows.value(2))};
    }
    return std::nullopt;
}

DateSerial nowLocal()
{
    return toDateSerial(Clock::now());
}

constexpr qint64 kUnknownUrlId = -1;

/// Inserts the row of the key; its UrlId, or `kUnknownUrlId` when the insert does not tell.
Result<qint64> insertRow(const KeyRules& project, const UrlKey& key, const PageRecord& page, qint16 frequency)
{
    const QString sql = QStringLiteral(
        "INSERT INTO [TAB]URLs (ProjectId, URL, FullURL, UrlHash, Manual, SourceURL, "
        "FullSourceUrl, Crawl, Include, Priority, Frequency) VALUES (?, ?, ?, ?, 0, ?, ?, ?, -1, ?, ?)");
    const CrawlDbStatement insert(Connections::main(),
                                  sql,
                                  {project.projectId,
                                   RowValues::storedText(Strings::limitBytes(key.url, 250)),
                                   RowValues::storedText(key.url),
                                   key.hash,
                                   RowValues::storedText(Strings::limitBytes(page.source, 250)),
                                   RowValues::storedText(page.source),
                                   page.checkedOnly ? 0 : -1,
                                   page.priority,
                                   frequency});
    if (!insert.isActive()) {
        const QSqlError error = insert.query().lastError();
        Log::write(QStringLiteral("CrawlDb_Execute"),
                   error.text() + QStringLiteral(" / ") + Connections::stripTableMarker(sql));
        return Error{error.nativeErrorCode().toInt(), error.text()};
    }
    // By the row id SQLite gives the insert: a lookup in the table itself instead of the hash and key
    // comparison (UrlId is that row id in our files; asked all the same for a file made otherwise).
    const QVariant rowId = insert.query().lastInsertId();
    if (rowId.isValid()) {
        CrawlDbStatement row(
            Connections::main(), QStringLiteral("SELECT UrlId FROM [TAB]URLs WHERE rowid = ?"), {rowId});
        if (row.next())
            return row.value(0).toLongLong();
    }
    return kUnknownUrlId;
}

} // namespace

qint16 UrlStore::frequencyFromDate(DateSerial dateLastChangeUtc, DateSerial nowUtc)
{
    const double days = std::floor(nowUtc) - std::floor(dateLastChangeUtc);
    if (!(days >= 1))
        return 1;
    return qint16(std::min(days, 30000.0));
}

Result<void> UrlStore::save(const PageRecord& page)
{
    // Only web addresses enter the store, whatever a page or a file handed on.
    if (!SafeText::isWebUrl(page.url)) {
        Log::write(QStringLiteral("CrawlDb_Execute"),
                   QStringLiteral("Not stored, no web address: ") + SafeText::singleLine(page.url));
        return {};
    }
    // A project deleted meanwhile (a crawl still running) gets no rows that nobody could see.
    const std::optional<KeyRules> project = keyRules(page.projectId);
    if (!project)
        return {};

    const QString cleanUrl = Settings::current().CrawlerCleanUrl ? UrlRules::escapeChars(page.url) : page.url;
    const UrlKey key = project->key(cleanUrl);

    // One commit for the insert and the page data (none of its own inside a caller's transaction).
    DbTransaction transaction(Connections::main());
    std::optional<StoredRow> row = findRow(*project, key);
    if (!row) {
        const qint16 frequency =
            page.frequency == kFrequencyFromChangeDate
                ? UrlStore::frequencyFromDate(page.dateLastChange, DateText::localToUtc())
                : page.frequency;
        const Result<qint64> inserted = insertRow(*project, key, page, frequency);
        if (!inserted)
            return inserted.error();
        // A new row has no page hash yet.
        row = *inserted != kUnknownUrlId ? std::optional(StoredRow{*inserted, 0}) : findRow(*project, key);
        if (!row)
            return Error{0, QStringLiteral("The new URL row cannot be read back")};
    }

    QString sql = QStringLiteral("UPDATE [TAB]URLs SET DateLastChange = ?, CurrentDate = ?, RobotsTag = ?, "
                                 "Description = ?, Keywords = ?, Title = ?, DateLastCrawl = ?");
    // A page that gave no change date (the parser leaves its reset value 1900-01-01 then) has none.
    const QVariant storedDate = page.dateLastChange > kNoChangeDateUntil
                                    ? QVariant(page.dateLastChange)
                                    : QVariant(QMetaType::fromType<double>());
    QVariantList values = {storedDate,
                           storedDate,
                           RowValues::storedText(Strings::limitBytes(page.robots, 50)),
                           RowValues::storedText(Strings::limitBytes(page.description, 249)),
                           RowValues::storedText(Strings::limitBytes(page.keywords, 249)),
                           RowValues::storedText(Strings::limitBytes(page.title, 249)),
                           nowLocal()};
    if (row->pageHash != page.pageHash) {
        sql += QStringLiteral(", PageHash = ?, PageSize = ?");
        values << page.pageHash << page.pageSize;
    }
    if (page.timeDownloadSecs > -1) {
        sql += QStringLiteral(", TimeDownloadSecs = ?");
        values << page.timeDownloadSecs;
    }
    if (page.timeParseSecs > -1) {
        sql += QStringLiteral(", TimeParseSecs = ?");
        values << page.timeParseSecs;
    }
    sql += QStringLiteral(" WHERE UrlId = ?");
    values << row->urlId;
    if (const Result<int> updated = Connections::write(Connections::main(), sql, values); !updated)
        return updated.error();
    if (transaction.isActive() && !transaction.commit())
        return Error{transaction.error().nativeErrorCode().toInt(), transaction.error().text()};
    return {};
}

void UrlStore::notFoundAction(qint32 projectId, const QString& url, qint16 action)
{
    if (action != 1 && action != 2)
        return;
    const std::optional<KeyRules> project = keyRules(projectId);
    if (!project)
        return;
    const std::optional<StoredRow> row = findRow(*project, project->key(url));
    if (!row)
        return;
    if (action == 1)
        Connections::execute(QStringLiteral("DELETE FROM [TAB]URLs WHERE UrlId = ?"), {row->urlId});
    else
        Connections::execute(QStringLiteral("UPDATE [TAB]URLs SET Include = 0, Crawl = 0 WHERE UrlId = ?"),
                             {row->urlId});
}
