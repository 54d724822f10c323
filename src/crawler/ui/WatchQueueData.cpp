#include "crawler/ui/WatchQueueData.h"

#include <QSqlQuery>

#include "foundation/Clock.h"
#include "foundation/modXDAO.h"
#include "store/CrawlDb.h"
#include "store/CrawlerQueue.h"

namespace {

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

QList<WatchQueueRow> Watch_ReadQueueHead(int maxRows)
{
    QList<WatchQueueRow> rows;
    if (maxRows < 1)
        return rows;
    // The saved query sorts by state first, so the waiting entries lead; the first other one ends them.
    QSqlQuery query = CrawlDb_Query(
        g_objDbQueue(),
        QStringLiteral("SELECT URL, DateAdded, ErrorCount, Priority, State FROM [TAB]CW_Open LIMIT ?"),
        {maxRows});
    while (query.next()) {
        if (Db_NzLong(query.value(4)) != QueueState::Waiting)
            break;
        rows.append({Db_NzString(query.value(0)),
                     Db_NzDouble(query.value(1)),
                     Db_NzLong(query.value(2)),
                     Db_NzLong(query.value(3))});
    }
    return rows;
}

QList<WatchAbortedRow> Watch_ReadAborted()
{
    QList<WatchAbortedRow> rows;
    QSqlQuery query = CrawlDb_Query(g_objDbQueue(),
                                    QStringLiteral("SELECT URL, ErrorText, LinkFrom, CrawlerQueueId "
                                                   "FROM [TAB]CrawlerQueue WHERE State = ? ORDER BY URL"),
                                    {QueueState::Aborted});
    while (query.next()) {
        rows.append({Db_NzString(query.value(0)),
                     Db_NzString(query.value(1)),
                     Db_NzString(query.value(2)),
                     Db_NzLong(query.value(3))});
    }
    return rows;
}

double Watch_RatePerMinute(WatchRateField field, int minutes)
{
    if (minutes < 1)
        return 0;
    const DateSerial since = DateSerial_FromDateTime(Clock::now().addSecs(-60LL * minutes));
    const QVariant count = CrawlDb_Scalar(g_objDbQueue(),
                                          QStringLiteral("SELECT COUNT(*) FROM [TAB]CrawlerQueue WHERE ")
                                              + columnOf(field) + QStringLiteral(" >= ?"),
                                          {since});
    // A failed count reads as Null, which is 0.
    return double(count.toLongLong()) / minutes;
}

qint64 Watch_CountQueue(bool all)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM [TAB]CrawlerQueue");
    QVariantList values;
    if (!all) {
        sql += QStringLiteral(" WHERE State = ?");
        values << QueueState::Waiting;
    }
    const QVariant count = CrawlDb_Scalar(g_objDbQueue(), sql, values);
    return count.toLongLong();
}
