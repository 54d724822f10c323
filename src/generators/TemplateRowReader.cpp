#include "generators/TemplateRowReader.h"

#include <QSqlError>
#include <QSqlQuery>

#include "store/Connections.h"

namespace {

const QString kColumns = QStringLiteral(
    "SELECT UrlId, URL, FullURL, Description, Keywords, FullSourceUrl, Title, RobotsTag, DateLastChange, "
    "PageSize, DateLastCrawl, Priority, Frequency, Manual, Include, Crawl FROM [TAB]URLs ");

QString whereSelected(const TemplateSelection& selection)
{
    QString where = QStringLiteral("WHERE ProjectId = ?");
    if (selection.onlyInclude)
        where += QStringLiteral(" AND Include <> 0");
    if (selection.onlyCrawl)
        where += QStringLiteral(" AND Crawl <> 0");
    return where;
}

TemplateRow rowOf(const QSqlQuery& query)
{
    TemplateRow row;
    row.UrlId = query.value(0).toLongLong();
    row.URL = query.value(1);
    row.FullURL = query.value(2);
    row.Description = query.value(3);
    row.Keywords = query.value(4);
    row.FullSourceUrl = query.value(5);
    row.Title = query.value(6);
    row.RobotsTag = query.value(7);
    row.DateLastChange = query.value(8);
    row.PageSize = query.value(9);
    row.DateLastCrawl = query.value(10);
    row.Priority = query.value(11);
    row.Frequency = query.value(12);
    row.Manual = query.value(13);
    row.Include = query.value(14);
    row.Crawl = query.value(15);
    return row;
}

QString errorText(const QSqlQuery& query)
{
    const QString text = query.lastError().text();
    return text.trimmed().isEmpty() ? QStringLiteral("The URL list could not be read") : text;
}

} // namespace

TemplateRowReader::TemplateRowReader(const TemplateSelection& selection, QSqlDatabase db, int blockSize)
    : m_db(db.isValid() ? db : Connections::main())
    , m_selection(selection)
    , m_blockSize(blockSize)
{
}

bool TemplateRowReader::next(TemplateRow& row)
{
    while (m_position == m_block.size()) {
        if (!readBlock())
            return false;
    }
    row = std::move(m_block[m_position++]);
    return true;
}

bool TemplateRowReader::topPriorityRow(TemplateRow& row)
{
    QSqlQuery query = Connections::query(m_db,
                                         kColumns + whereSelected(m_selection)
                                             + QStringLiteral(" ORDER BY Priority DESC, URL, UrlId LIMIT 1"),
                                         {m_selection.projectId});
    if (!query.isActive()) {
        m_error = errorText(query);
        return false;
    }
    if (!query.next()) {
        if (query.lastError().isValid())
            m_error = errorText(query);
        return false;
    }
    row = rowOf(query);
    return true;
}

bool TemplateRowReader::readBlock()
{
    m_block.resize(0);
    m_position = 0;
    if (m_exhausted || !m_error.isEmpty())
        return false;
    QString sql = kColumns + whereSelected(m_selection);
    QVariantList values{m_selection.projectId};
    if (!m_inKeyedRows) {
        sql += QStringLiteral(" AND URL IS NULL AND UrlId > ? ORDER BY UrlId LIMIT ?");
        values << m_lastUrlId << m_blockSize;
    } else if (m_lastUrl.isNull()) {
        sql += QStringLiteral(" AND URL IS NOT NULL ORDER BY URL, UrlId LIMIT ?");
        values << m_blockSize;
    } else {
        // A row value with a bound on the key alone: SQLite starts the index range at the last key instead
        // of scanning the project's rows from its first URL for every block.
        sql += QStringLiteral(" AND URL >= ? AND (URL, UrlId) > (?, ?) ORDER BY URL, UrlId LIMIT ?");
        values << m_lastUrl << m_lastUrl << m_lastUrlId << m_blockSize;
    }
    QSqlQuery query = Connections::query(m_db, sql, values);
    if (!query.isActive()) {
        m_error = errorText(query);
        return false;
    }
    while (query.next())
        m_block.append(rowOf(query));
    if (query.lastError().isValid()) {
        m_error = errorText(query);
        m_block.clear();
        return false;
    }
    const bool full = m_block.size() == m_blockSize;
    if (!m_block.isEmpty()) {
        m_lastUrlId = m_block.last().UrlId;
        if (m_inKeyedRows)
            m_lastUrl = m_block.last().URL;
    }
    if (!full) {
        if (m_inKeyedRows)
            m_exhausted = true;
        else {
            m_inKeyedRows = true;
            m_lastUrlId = -1;
        }
    }
    // An empty block is not the end while the keyed rows are still to come: `next` asks again.
    return !m_block.isEmpty() || !m_exhausted;
}
