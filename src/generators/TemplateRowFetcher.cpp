#include "generators/TemplateRowFetcher.h"

#include <algorithm>
#include <iterator>

namespace {

/// The columns of a `TemplateRow`, in the order `rowOf` reads them; the first two are always read.
const char* const kColumnNames[] = {"UrlId",
                                    "FullURL",
                                    "Description",
                                    "Keywords",
                                    "FullSourceUrl",
                                    "Title",
                                    "RobotsTag",
                                    "DateLastChange",
                                    "PageSize",
                                    "DateLastCrawl",
                                    "Priority",
                                    "Frequency",
                                    "Manual",
                                    "Include",
                                    "Crawl"};
constexpr int kAlwaysRead = 2;
/// The ids one statement takes; a shorter list is filled up with Null, which matches no row.
constexpr int kIdsPerStatement = 500;

/// The SELECT of the selected rows among `kIdsPerStatement` ids, with the wanted columns; the others as
/// Null, which SQLite does not even read. SQLite reads them in the order of the ids with one cursor.
QString selectById(const TemplateSelection& selection)
{
    QStringList columns;
    for (int i = 0; i < int(std::size(kColumnNames)); ++i) {
        const QString name = QLatin1String(kColumnNames[i]);
        const bool read = i < kAlwaysRead || selection.columns.isEmpty()
                          || selection.columns.contains(name, Qt::CaseInsensitive);
        columns << (read ? name : QStringLiteral("NULL"));
    }
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))
                  + QStringLiteral(" FROM [TAB]URLs WHERE +ProjectId = ? AND UrlId IN (?")
                  + QStringLiteral(", ?").repeated(kIdsPerStatement - 1) + QLatin1Char(')');
    if (selection.onlyInclude)
        sql += QStringLiteral(" AND Include <> 0");
    if (selection.onlyCrawl)
        sql += QStringLiteral(" AND Crawl <> 0");
    return sql;
}

TemplateRow rowOf(sqlite3_stmt* statement)
{
    const auto value = [statement](int column) { return SqliteAccess::columnValue(statement, column); };
    TemplateRow row;
    row.UrlId = sqlite3_column_int64(statement, 0);
    row.FullURL = value(1);
    row.Description = value(2);
    row.Keywords = value(3);
    row.FullSourceUrl = value(4);
    row.Title = value(5);
    row.RobotsTag = value(6);
    row.DateLastChange = value(7);
    row.PageSize = value(8);
    row.DateLastCrawl = value(9);
    row.Priority = value(10);
    row.Frequency = value(11);
    row.Manual = value(12);
    row.Include = value(13);
    row.Crawl = value(14);
    return row;
}

} // namespace

TemplateRowFetcher::TemplateRowFetcher(const TemplateSelection& selection, sqlite3* connection)
    : m_connection(connection)
    , m_selection(selection)
{
}

bool TemplateRowFetcher::fail()
{
    if (m_error.isEmpty())
        m_error = QString::fromUtf8(sqlite3_errmsg(m_connection));
    if (m_error.trimmed().isEmpty())
        m_error = QStringLiteral("The URL list could not be read");
    return false;
}

bool TemplateRowFetcher::ready()
{
    if (m_statement)
        return true;
    if (m_connection == nullptr) {
        m_error = QStringLiteral("The URL list could not be read: the database is not open");
        return false;
    }
    m_statement = SqliteAccess::prepare(m_connection, selectById(m_selection), m_error);
    return bool(m_statement);
}

bool TemplateRowFetcher::fetch(const std::vector<qint64>& ids, QList<TemplateRow>& rows)
{
    rows.resize(0);
    if (!ready())
        return false;
    sqlite3_stmt* statement = m_statement.get();
    // One read transaction for the block, not one per row; on a connection already in a transaction (the
    // caller's own) the rows are read within that.
    const bool ownTransaction = sqlite3_get_autocommit(m_connection) != 0;
    if (ownTransaction && sqlite3_exec(m_connection, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail();
    const bool read = fetchInTransaction(ids, rows);
    sqlite3_reset(statement);
    if (!read)
        rows.resize(0);
    if (ownTransaction && sqlite3_exec(m_connection, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        rows.resize(0);
        return read ? fail() : false;
    }
    return read;
}

bool TemplateRowFetcher::fetchInTransaction(const std::vector<qint64>& ids, QList<TemplateRow>& rows)
{
    sqlite3_stmt* statement = m_statement.get();
    m_byId.clear();
    for (std::size_t i = 0; i < ids.size(); ++i)
        m_byId.emplace_back(ids[i], qsizetype(i));
    std::sort(m_byId.begin(), m_byId.end());
    rows.resize(qsizetype(ids.size()));
    m_found.assign(ids.size(), false);
    for (std::size_t first = 0; first < m_byId.size(); first += kIdsPerStatement) {
        const std::size_t end = std::min(m_byId.size(), first + kIdsPerStatement);
        sqlite3_reset(statement);
        bool bound = sqlite3_bind_int(statement, 1, m_selection.projectId) == SQLITE_OK;
        for (std::size_t i = first; i < first + kIdsPerStatement; ++i) {
            const int parameter = int(i - first) + 2;
            bound = bound
                    && (i < end ? sqlite3_bind_int64(statement, parameter, m_byId[i].first)
                                : sqlite3_bind_null(statement, parameter))
                           == SQLITE_OK;
        }
        if (!bound)
            return fail();
        // The rows come by ascending id, as the ids are sorted: each finds its place by going on from the
        // place of the one before.
        std::size_t next = first;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(statement, 0);
            while (next < end && m_byId[next].first < id)
                ++next;
            if (next == end || m_byId[next].first != id)
                continue;
            const qsizetype place = m_byId[next++].second;
            rows[place] = rowOf(statement);
            m_found[std::size_t(place)] = true;
        }
        if (step != SQLITE_DONE)
            return fail();
    }
    // Rows gone since their ids were read, or not selected, are left out; the others keep their order.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (m_found[std::size_t(i)]) {
            if (kept != i)
                rows[kept] = std::move(rows[i]);
            ++kept;
        }
    rows.resize(kept);
    return true;
}
