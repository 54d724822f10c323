/*
 * Reads a project's selected URL rows in key order, one block at a time. `nextIds` pages through
 * ids by key: first the rows whose URL is Null, ordered by UrlId, then the keyed rows by (URL,
 * UrlId). Each query resumes after the last id and key that `readIds` remembered. `next` passes
 * each block of ids to a lazily made `TemplateRowFetcher`, which leaves out unselected rows, and
 * hands the rows out one by one. `topPriorityRow` is a separate single-row lookup that shares the
 * same fetcher.
 */
#include "generators/TemplateRowReader.h"

#include <cstring>

#include <QSqlError>
#include <QSqlQuery>

#include "generators/SqliteRows.h"
#include "generators/TemplateRowFetcher.h"
#include "store/Connections.h"

namespace {

/// The selection's condition; `projectKey` is "ProjectId", or "+ProjectId" to keep SQLite off the index.
QString whereSelected(const TemplateSelection& selection, const QString& projectKey)
{
    QString where = QStringLiteral("WHERE ") + projectKey + QStringLiteral(" = ?");
    if (selection.onlyInclude)
        where += QStringLiteral(" AND Include <> 0");
    if (selection.onlyCrawl)
        where += QStringLiteral(" AND Crawl <> 0");
    return where;
}

QString errorText(const QSqlQuery& query)
{
    const QString text = query.lastError().text();
    return text.trimmed().isEmpty() ? QStringLiteral("The URL list could not be read") : text;
}

} // namespace

// An invalid database handle means the main connection is used.
TemplateRowReader::TemplateRowReader(const TemplateSelection& selection, QSqlDatabase db, int blockSize)
    : m_db(db.isValid() ? db : Connections::main())
    , m_selection(selection)
    , m_blockSize(blockSize)
{
}

TemplateRowReader::~TemplateRowReader() = default;

// The fetcher is made once, on the raw handle of `m_db`, and kept, so its prepared statement
// serves every later block.
bool TemplateRowReader::fetcherReady()
{
    if (m_fetcher)
        return true;
    sqlite3* handle = SqliteAccess::handleOf(m_db);
    if (handle == nullptr) {
        m_error = QStringLiteral("The URL list could not be read: the database is not open");
        return false;
    }
    m_fetcher = std::make_unique<TemplateRowFetcher>(m_selection, handle);
    return true;
}

bool TemplateRowReader::next(TemplateRow& row)
{
    // A block of ids can yield no selected rows, so blocks are fetched until one has rows or the
    // ids run out.
    while (m_position == m_block.size()) {
        m_position = 0;
        if (!nextIds(m_ids) || !fetcherReady())
            return false;
        if (!m_fetcher->fetch(m_ids, m_block)) {
            m_error = m_fetcher->error();
            return false;
        }
    }
    // The row is moved out; the block entry left behind is never read again before the block is
    // replaced.
    row = std::move(m_block[m_position++]);
    return true;
}

bool TemplateRowReader::topPriorityRow(TemplateRow& row)
{
    // The search reads the table in its own order and keeps only the row id; only that row is read whole.
    QSqlQuery query = Connections::query(m_db,
                                         QStringLiteral("SELECT UrlId FROM [TAB]URLs ")
                                             + whereSelected(m_selection, QStringLiteral("+ProjectId"))
                                             + QStringLiteral(" ORDER BY Priority DESC, URL, UrlId LIMIT 1"),
                                         {m_selection.projectId});
    if (!query.isActive()) {
        m_error = errorText(query);
        return false;
    }
    // No row and no error means nothing is selected: false with `error` left empty.
    if (!query.next()) {
        if (query.lastError().isValid())
            m_error = errorText(query);
        return false;
    }
    const std::vector<qint64> ids{query.value(0).toLongLong()};
    // The query is finished before the fetcher reads on the same connection, so no statement of it
    // stays open.
    query.finish();
    QList<TemplateRow> rows;
    if (!fetcherReady())
        return false;
    if (!m_fetcher->fetch(ids, rows)) {
        m_error = m_fetcher->error();
        return false;
    }
    // The row may be gone between the two reads; that gives false without an error.
    if (rows.isEmpty())
        return false;
    row = std::move(rows.first());
    return true;
}

bool TemplateRowReader::readIds(const QString& sql, const QVariantList& values, std::vector<qint64>& ids)
{
    // Through SQLite itself: the key index holds the id and the key, so no table row is read here.
    sqlite3* handle = SqliteAccess::handleOf(m_db);
    if (handle == nullptr) {
        m_error = QStringLiteral("The URL list could not be read: the database is not open");
        return false;
    }
    const SqliteAccess::Statement statement = SqliteAccess::prepare(handle, sql, m_error);
    if (!statement)
        return false;
    sqlite3_stmt* raw = statement.get();
    for (qsizetype i = 0; i < values.size(); ++i)
        if (!SqliteAccess::bind(raw, int(i + 1), values.at(i))) {
            m_error = QString::fromUtf8(sqlite3_errmsg(handle));
            return false;
        }
    int step = SQLITE_ROW;
    // The key is only needed of the last row, to go on from it: its bytes are kept, not turned into text.
    QByteArray key;
    bool keyIsNull = true;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        ids.push_back(sqlite3_column_int64(raw, 0));
        // The text pointer is valid only until the next step, so its bytes are copied at once.
        // Text is asked for before the byte count, so the count matches the text form; a Null
        // gives size 0.
        keyIsNull = sqlite3_column_type(raw, 1) == SQLITE_NULL;
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(raw, 1));
        key.resize(sqlite3_column_bytes(raw, 1));
        if (bytes != nullptr)
            std::memcpy(key.data(), bytes, std::size_t(key.size()));
    }
    if (step != SQLITE_DONE) {
        m_error = QString::fromUtf8(sqlite3_errmsg(handle));
        if (m_error.trimmed().isEmpty())
            m_error = QStringLiteral("The URL list could not be read");
        // On failure no partial list of ids is handed back.
        ids.clear();
        return false;
    }
    // The key is remembered only in the keyed phase; in the Null phase the rows are resumed by
    // UrlId alone.
    if (!ids.empty()) {
        m_lastUrlId = ids.back();
        if (m_inKeyedRows)
            m_lastUrl = keyIsNull ? QVariant() : QVariant(QString::fromUtf8(key));
    }
    return true;
}

bool TemplateRowReader::nextIds(std::vector<qint64>& ids)
{
    ids.clear();
    // A phase switch can leave `ids` empty: with no Null-URL rows, the first query returns none,
    // the phase switches and the loop queries again.
    while (ids.empty()) {
        // A stored error stops every later call.
        if (m_exhausted || !m_error.isEmpty())
            return false;
        QString sql = QStringLiteral("SELECT UrlId, URL FROM [TAB]URLs WHERE ProjectId = ?");
        QVariantList values{m_selection.projectId};
        if (!m_inKeyedRows) {
            sql += QStringLiteral(" AND URL IS NULL AND UrlId > ? ORDER BY UrlId LIMIT ?");
            values << m_lastUrlId << m_blockSize;
        } else if (m_lastUrl.isNull()) {
            sql += QStringLiteral(" AND URL IS NOT NULL ORDER BY URL, UrlId LIMIT ?");
            values << m_blockSize;
        } else {
            // A row value with a bound on the key alone: SQLite starts the index range at the last key
            // instead of scanning the project's rows from its first URL for every block.
            sql += QStringLiteral(" AND URL >= ? AND (URL, UrlId) > (?, ?) ORDER BY URL, UrlId LIMIT ?");
            // The last key is bound twice: once for the range bound and once inside the row value.
            values << m_lastUrl << m_lastUrl << m_lastUrlId << m_blockSize;
        }
        if (!readIds(sql, values, ids))
            return false;
        // A short block ends its phase. With a block size of 2000 and 2500 Null-URL rows, the
        // second block has 500 rows and switches to the keyed rows, yet those 500 ids are still
        // returned.
        if (ids.size() < std::size_t(m_blockSize)) {
            if (m_inKeyedRows)
                m_exhausted = true;
            else {
                m_inKeyedRows = true;
                // `m_lastUrl` is still Null after the Null phase, so the keyed phase starts at its
                // first key.
                m_lastUrlId = -1;
            }
        }
    }
    return true;
}
