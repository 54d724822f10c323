/*
 * Reads the queue database for the crawler watch window through Connections. Each function runs
 * one plain SELECT, or a COUNT read as a scalar, and converts the fields with the SqlValues nz
 * helpers. The functions share no state and can be called in any order; the window calls them on
 * each refresh.
 */
#include "crawler/ui/WatchQueueData.h"

#include <QSqlQuery>

#include "foundation/Clock.h"
#include "foundation/SqlDatabase.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"

namespace {

// Gives the column name that ratePerMinute splices into its SQL text, since a placeholder cannot
// name a column; only these three fixed names can reach the query.
QString columnOf(WatchRateField field)
{
    switch (field) {
    case WatchRateField::DateAdded:
        return QStringLiteral("DateAdded");
    case WatchRateField::DateCrawled:
        return QStringLiteral("DateCrawled");
    case WatchRateField::DateAborted:
        return QStringLiteral("DateAborted");
    }
    return QString();
}

} // namespace

QList<WatchQueueRow> WatchQueueData::readQueueHead(int maxRows)
{
    QList<WatchQueueRow> rows;
    // A row count below 1 asks for nothing, so no query is run.
    if (maxRows < 1)
        return rows;
    // The saved query sorts by state first, so the waiting and then the taken entries lead; the first
    // entry done ends them.
    QSqlQuery query = Connections::query(
        Connections::queue(),
        QStringLiteral("SELECT URL, DateAdded, ErrorCount, Priority, State FROM [TAB]CW_Open LIMIT ?"),
        {maxRows});
    // Rows come sorted by state, so the first row past Taken (a done or aborted entry) means no
    // open entries follow, and the loop stops there even if LIMIT allowed more.
    while (query.next()) {
        if (SqlValues::nzLong(query.value(4)) > QueueState::Taken)
            break;
        rows.append({SqlValues::nzString(query.value(0)),
                     SqlValues::nzDouble(query.value(1)),
                     SqlValues::nzLong(query.value(2)),
                     SqlValues::nzLong(query.value(3))});
    }
    return rows;
}

QList<WatchAbortedRow> WatchQueueData::readAborted()
{
    QList<WatchAbortedRow> rows;
    QSqlQuery query =
        Connections::query(Connections::queue(),
                           QStringLiteral("SELECT URL, ErrorText, LinkFrom, CrawlerQueueId "
                                          "FROM [TAB]CrawlerQueue WHERE State = ? ORDER BY URL"),
                           {QueueState::Aborted});
    // The fields are read by position in the SELECT list: 0 URL, 1 ErrorText, 2 LinkFrom, 3
    // CrawlerQueueId.
    while (query.next()) {
        rows.append({SqlValues::nzString(query.value(0)),
                     SqlValues::nzString(query.value(1)),
                     SqlValues::nzString(query.value(2)),
                     SqlValues::nzLong(query.value(3))});
    }
    return rows;
}

double WatchQueueData::ratePerMinute(WatchRateField field, int minutes)
{
    if (minutes < 1)
        return 0;
    // The window starts `minutes` minutes before now, e.g. 5 minutes at 12:10:00 counts dates from
    // 12:05:00 on.
    const DateSerial since = toDateSerial(Clock::now().addSecs(-60LL * minutes));
    // Example: 30 entries crawled within a 5-minute window give 30 / 5 = 6.0 per minute.
    const QVariant count = Connections::scalar(Connections::queue(),
                                               QStringLiteral("SELECT COUNT(*) FROM [TAB]CrawlerQueue WHERE ")
                                                   + columnOf(field) + QStringLiteral(" >= ?"),
                                               {since});
    // A failed count reads as Null, which is 0.
    return double(count.toLongLong()) / minutes;
}

qint64 WatchQueueData::countQueue(bool all)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM [TAB]CrawlerQueue");
    QVariantList values;
    // Without `all`, only waiting and taken entries are counted; done and aborted ones are left
    // out.
    if (!all) {
        sql += QStringLiteral(" WHERE State IN (?, ?)");
        values << QueueState::Waiting << QueueState::Taken;
    }
    const QVariant count = Connections::scalar(Connections::queue(), sql, values);
    return count.toLongLong();
}
