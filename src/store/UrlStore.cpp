#include "store/UrlStore.h"

#include <cmath>
#include <optional>

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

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
    StoreStatement row(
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
    StoreStatement rows(Connections::main(),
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

/// The page's own columns of a row and their values: the page hash and size only when the hash is not
/// `storedHash` already.
struct PageColumns
{
    QStringList names;
    QVariantList values;
};

PageColumns pageColumns(const PageRecord& page, qint32 storedHash)
{
    // A page that gave no change date (the parser leaves its reset value 1900-01-01 then) has none.
    const QVariant storedDate = page.dateLastChange > kNoChangeDateUntil
                                    ? QVariant(page.dateLastChange)
                                    : QVariant(QMetaType::fromType<double>());
    PageColumns columns{{QStringLiteral("DateLastChange"),
                         QStringLiteral("CurrentDate"),
                         QStringLiteral("RobotsTag"),
                         QStringLiteral("Description"),
                         QStringLiteral("Keywords"),
                         QStringLiteral("Title"),
                         QStringLiteral("DateLastCrawl")},
                        {storedDate,
                         storedDate,
                         RowValues::storedText(Strings::limitBytes(page.robots, 50)),
                         RowValues::storedText(Strings::limitBytes(page.description, 249)),
                         RowValues::storedText(Strings::limitBytes(page.keywords, 249)),
                         RowValues::storedText(Strings::limitBytes(page.title, 249)),
                         nowLocal()}};
    if (storedHash != page.pageHash) {
        columns.names << QStringLiteral("PageHash") << QStringLiteral("PageSize");
        columns.values << page.pageHash << page.pageSize;
    }
    if (page.timeDownloadSecs > -1) {
        columns.names << QStringLiteral("TimeDownloadSecs");
        columns.values << page.timeDownloadSecs;
    }
    if (page.timeParseSecs > -1) {
        columns.names << QStringLiteral("TimeParseSecs");
        columns.values << page.timeParseSecs;
    }
    return columns;
}

/// Inserts the row of the key with the page's data in one statement.
Result<void> insertRow(const KeyRules& project, const UrlKey& key, const PageRecord& page)
{
    const qint16 frequency = page.frequency == kFrequencyFromChangeDate
                                 ? UrlStore::frequencyFromDate(page.dateLastChange, DateText::localToUtc())
                                 : page.frequency;
    // A new row has no page hash yet.
    const PageColumns columns = pageColumns(page, 0);
    const QString sql =
        QStringLiteral("INSERT INTO [TAB]URLs (ProjectId, URL, FullURL, UrlHash, Manual, SourceURL, "
                       "FullSourceUrl, Crawl, Include, Priority, Frequency, %1) "
                       "VALUES (?, ?, ?, ?, 0, ?, ?, ?, -1, ?, ?%2)")
            .arg(columns.names.join(QStringLiteral(", ")),
                 QStringLiteral(", ?").repeated(columns.names.size()));
    QVariantList values = {project.projectId,
                           RowValues::storedText(Strings::limitBytes(key.url, 250)),
                           RowValues::storedText(key.url),
                           key.hash,
                           RowValues::storedText(Strings::limitBytes(page.source, 250)),
                           RowValues::storedText(page.source),
                           page.checkedOnly ? 0 : -1,
                           page.priority,
                           frequency};
    values << columns.values;
    if (const Result<int> inserted = Connections::write(Connections::main(), sql, values); !inserted)
        return inserted.error();
    return {};
}

/// Writes the page's data into its stored row.
Result<void> updateRow(const StoredRow& row, const PageRecord& page)
{
    PageColumns columns = pageColumns(page, row.pageHash);
    const QString sql = QStringLiteral("UPDATE [TAB]URLs SET %1 = ? WHERE UrlId = ?")
                            .arg(columns.names.join(QStringLiteral(" = ?, ")));
    columns.values << row.urlId;
    if (const Result<int> updated = Connections::write(Connections::main(), sql, columns.values); !updated)
        return updated.error();
    return {};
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

    // One commit for the row and the page data (none of its own inside a caller's transaction).
    DbTransaction transaction(Connections::main());
    const std::optional<StoredRow> row = findRow(*project, key);
    if (const Result<void> written = row ? updateRow(*row, page) : insertRow(*project, key, page); !written)
        return written.error();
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
