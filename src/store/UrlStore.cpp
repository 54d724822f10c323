#include "store/UrlStore.h"

#include <cmath>
#include <optional>

#include <QSqlQuery>

#include "foundation/Clock.h"
#include "foundation/UrlRules.h"
#include "foundation/modXDAO.h"
#include "foundation/modXStrings.h"
#include "foundation/modXTimeConverter.h"
#include "foundation/mod_Settings.h"
#include "store/CrawlDb.h"
#include "store/DbTransaction.h"
#include "store/StoreText.h"
#include "store/UrlKeys.h"
#include "store/clsCProject.h"

namespace {

struct StoredRow
{
    qint64 urlId = 0;
    qint32 pageHash = 0;
};

/// The project's row of the key. Rows that share the hash but not the key belong to other URLs.
std::optional<StoredRow> findRow(const clsCProject& project, const UrlKey& key)
{
    CrawlDbStatement rows(g_objDbMain(),
                          QStringLiteral("SELECT UrlId, FullURL, PageHash FROM [TAB]URLs "
                                         "WHERE ProjectId = ? AND UrlHash = ? ORDER BY UrlId"),
                          {project.ProjectId(), key.hash});
    while (rows.next()) {
        if (Urls_Key(Db_NzString(rows.value(1)), project).key == key.key)
            return StoredRow{rows.value(0).toLongLong(), Db_NzLong(rows.value(2))};
    }
    return std::nullopt;
}

DateSerial nowLocal()
{
    return DateSerial_FromDateTime(Clock::now());
}

void insertRow(const clsCProject& project,
               const UrlKey& key,
               const QString& source,
               bool checkedOnly,
               double priority,
               qint16 frequency)
{
    CrawlDb_Execute(
        QStringLiteral("INSERT INTO [TAB]URLs (ProjectId, URL, FullURL, UrlHash, Manual, SourceURL, "
                       "FullSourceUrl, Crawl, Include, Priority, Frequency) "
                       "VALUES (?, ?, ?, ?, 0, ?, ?, ?, -1, ?, ?)"),
        {project.ProjectId(),
         Store_Text(Str_LimitLenB(key.url, 250)),
         Store_Text(key.url),
         key.hash,
         Store_Text(Str_LimitLenB(source, 250)),
         Store_Text(source),
         checkedOnly ? 0 : -1,
         priority,
         frequency});
}

} // namespace

qint16 Urls_FrequencyFromDate(DateSerial dateLastChangeUtc, DateSerial nowUtc)
{
    const double days = std::floor(nowUtc) - std::floor(dateLastChangeUtc);
    if (!(days >= 1))
        return 1;
    return qint16(std::min(days, 30000.0));
}

void Urls_Save(qint32 projectId,
               const QString& url,
               const QString& source,
               const QString& description,
               const QString& keywords,
               DateSerial dateLastChange,
               const QString& title,
               const QString& robots,
               qint32 pageSize,
               qint32 pageHash,
               double priority,
               qint16 frequency,
               double timeDownloadSecs,
               double timeParseSecs,
               bool checkedOnly)
{
    clsCProject project;
    // A project deleted meanwhile (a crawl still running) gets no rows that nobody could see.
    if (!project.GetProject(projectId))
        return;

    const QString cleanUrl = g_udtSettings.CrawlerCleanUrl ? Url_EscapeChars(url) : url;
    const UrlKey key = Urls_Key(cleanUrl, project);

    // One commit for the insert and the page data (none of its own inside a caller's transaction).
    DbTransaction transaction(g_objDbMain());
    std::optional<StoredRow> row = findRow(project, key);
    if (!row) {
        if (frequency == kFrequencyFromChangeDate)
            frequency = Urls_FrequencyFromDate(dateLastChange, TimeConv_LocalToUtc());
        insertRow(project, key, source, checkedOnly, priority, frequency);
        row = findRow(project, key);
        if (!row)
            return;
    }

    QString sql = QStringLiteral("UPDATE [TAB]URLs SET DateLastChange = ?, CurrentDate = ?, RobotsTag = ?, "
                                 "Description = ?, Keywords = ?, Title = ?, DateLastCrawl = ?");
    QVariantList values = {dateLastChange,
                           dateLastChange,
                           Store_Text(Str_LimitLenB(robots, 50)),
                           Store_Text(Str_LimitLenB(description, 249)),
                           Store_Text(Str_LimitLenB(keywords, 249)),
                           Store_Text(Str_LimitLenB(title, 249)),
                           nowLocal()};
    if (row->pageHash != pageHash) {
        sql += QStringLiteral(", PageHash = ?, PageSize = ?");
        values << pageHash << pageSize;
    }
    if (timeDownloadSecs > -1) {
        sql += QStringLiteral(", TimeDownloadSecs = ?");
        values << timeDownloadSecs;
    }
    if (timeParseSecs > -1) {
        sql += QStringLiteral(", TimeParseSecs = ?");
        values << timeParseSecs;
    }
    sql += QStringLiteral(" WHERE UrlId = ?");
    values << row->urlId;
    CrawlDb_Execute(sql, values);
    if (transaction.isActive())
        transaction.commit();
    Dao_Idle();
}

void Urls_NotFoundAction(qint32 projectId, const QString& url, qint16 action)
{
    if (action != 1 && action != 2)
        return;
    clsCProject project;
    if (!project.GetProject(projectId))
        return;
    const std::optional<StoredRow> row = findRow(project, Urls_Key(url, project));
    if (!row)
        return;
    if (action == 1)
        CrawlDb_Execute(QStringLiteral("DELETE FROM [TAB]URLs WHERE UrlId = ?"), {row->urlId});
    else
        CrawlDb_Execute(QStringLiteral("UPDATE [TAB]URLs SET Include = 0, Crawl = 0 WHERE UrlId = ?"),
                        {row->urlId});
    Dao_Idle();
}
