#include "generators/TemplateRowReader.h"

#include <cstring>
#include <iterator>

#include <QSqlError>
#include <QSqlQuery>

#include "generators/SqliteRows.h"
#include "store/Connections.h"

namespace {

/// The columns of a `TemplateRow`, in the order `rowOf` reads them; the first three are always read.
const char* const kColumnNames[] = {"UrlId",
                                    "URL",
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
constexpr int kKeyColumns = 3;
/// The column of the URL key.
constexpr int kKeyColumn = 1;

/// The SELECT part with the wanted columns; the others as Null, which SQLite does not even read.
QString selectPart(const QStringList& wanted)
{
    QStringList columns;
    for (int i = 0; i < int(std::size(kColumnNames)); ++i) {
        const QString name = QLatin1String(kColumnNames[i]);
        const bool read = i < kKeyColumns || wanted.isEmpty() || wanted.contains(name, Qt::CaseInsensitive);
        columns << (read ? name : QStringLiteral("NULL"));
    }
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))
           + QStringLiteral(" FROM [TAB]URLs ");
}

/// The selection's condition; `projectKey` is "ProjectId", or "+ProjectId" to keep SQLite off the index.
QString whereSelected(const TemplateSelection& selection,
                      const QString& projectKey = QStringLiteral("ProjectId"))
{
    QString where = QStringLiteral("WHERE ") + projectKey + QStringLiteral(" = ?");
    if (selection.onlyInclude)
        where += QStringLiteral(" AND Include <> 0");
    if (selection.onlyCrawl)
        where += QStringLiteral(" AND Crawl <> 0");
    return where;
}

/// The row from the columns of `selectPart`, each read by `value(column)`.
template <typename ValueAt> TemplateRow rowOf(ValueAt value)
{
    TemplateRow row;
    row.UrlId = value(0).toLongLong();
    row.FullURL = value(2);
    row.Description = value(3);
    row.Keywords = value(4);
    row.FullSourceUrl = value(5);
    row.Title = value(6);
    row.RobotsTag = value(7);
    row.DateLastChange = value(8);
    row.PageSize = value(9);
    row.DateLastCrawl = value(10);
    row.Priority = value(11);
    row.Frequency = value(12);
    row.Manual = value(13);
    row.Include = value(14);
    row.Crawl = value(15);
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
    , m_select(selectPart(selection.columns))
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
    // The search reads the table in its own order and keeps only the row id; only that row is read whole.
    const QString best = QStringLiteral("SELECT UrlId FROM [TAB]URLs ")
                         + whereSelected(m_selection, QStringLiteral("+ProjectId"))
                         + QStringLiteral(" ORDER BY Priority DESC, URL, UrlId LIMIT 1");
    QSqlQuery query =
        Connections::query(m_db,
                           m_select + QStringLiteral("WHERE UrlId = (") + best + QLatin1Char(')'),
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
    row = rowOf([&query](int column) { return query.value(column); });
    return true;
}

bool TemplateRowReader::readRows(const QString& sql, const QVariantList& values)
{
    // Through SQLite itself: Qt's value wrapping of sixteen columns costs more than filling the row.
    sqlite3* handle = SqliteRows::handleOf(m_db);
    if (handle == nullptr) {
        m_error = QStringLiteral("The URL list could not be read: the database is not open");
        return false;
    }
    const QByteArray text = Connections::stripTableMarker(sql).toUtf8();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(handle));
        return false;
    }
    const SqliteRows::Statement statement(raw);
    for (qsizetype i = 0; i < values.size(); ++i)
        if (!SqliteRows::bind(raw, int(i + 1), values.at(i))) {
            m_error = QString::fromUtf8(sqlite3_errmsg(handle));
            return false;
        }
    int step = SQLITE_ROW;
    // The key is only needed of the last row, to go on from it: its bytes are kept, not turned into text.
    QByteArray key;
    bool keyIsNull = true;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        // Texts stay UTF-8 here: the export turns them into text on its filling threads.
        m_block.append(rowOf(
            [raw](int column) { return SqliteRows::columnValue(raw, column, SqliteRows::TextForm::Utf8); }));
        keyIsNull = sqlite3_column_type(raw, kKeyColumn) == SQLITE_NULL;
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(raw, kKeyColumn));
        key.resize(sqlite3_column_bytes(raw, kKeyColumn));
        if (bytes != nullptr)
            std::memcpy(key.data(), bytes, std::size_t(key.size()));
    }
    m_blockLastKey = keyIsNull ? QVariant() : QVariant(QString::fromUtf8(key));
    if (step != SQLITE_DONE) {
        m_error = QString::fromUtf8(sqlite3_errmsg(handle));
        if (m_error.trimmed().isEmpty())
            m_error = QStringLiteral("The URL list could not be read");
        m_block.clear();
        return false;
    }
    return true;
}

bool TemplateRowReader::readBlock()
{
    m_block.resize(0);
    m_position = 0;
    if (m_exhausted || !m_error.isEmpty())
        return false;
    QString sql = m_select + whereSelected(m_selection);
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
    if (!readRows(sql, values))
        return false;
    const bool full = m_block.size() == m_blockSize;
    if (!m_block.isEmpty()) {
        m_lastUrlId = m_block.last().UrlId;
        if (m_inKeyedRows)
            m_lastUrl = m_blockLastKey;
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
