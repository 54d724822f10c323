#include "generators/ProjectUrlReader.h"

#include <memory>

#include <sqlite3.h>

#include <QSqlDriver>

#include "store/Connections.h"

namespace {

struct StatementFinalizer
{
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

/// The SQLite connection under the Qt one; null when the database is no open SQLite database.
sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    if (!db.isOpen() || db.driver() == nullptr)
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

/// A number column as SQLite holds it; text and anything else as Qt's SQLite driver gives it.
UrlValue columnValue(sqlite3_stmt* statement, int column)
{
    UrlValue value;
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        break;
    case SQLITE_INTEGER:
        value.type = UrlValue::Type::Integer;
        value.integer = sqlite3_column_int64(statement, column);
        break;
    case SQLITE_FLOAT:
        value.type = UrlValue::Type::Real;
        value.real = sqlite3_column_double(statement, column);
        break;
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        value.type = UrlValue::Type::Other;
        value.other = QVariant(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
    }
    return value;
}

} // namespace

ProjectUrlReader::ProjectUrlReader(qint32 projectId, QSqlDatabase db, int blockSize)
    : m_db(db.isValid() ? db : Connections::main())
    , m_projectId(projectId)
    , m_blockSize(blockSize)
{
}

bool ProjectUrlReader::next(UrlRow& row)
{
    UrlRowBytes bytes;
    if (!nextBytes(bytes))
        return false;
    const BlockRow& read = m_block[m_position - 1];
    row.UrlId = bytes.UrlId;
    row.FullURL = read.urlNull ? QVariant() : QVariant(QString::fromUtf8(bytes.FullURL));
    row.DateLastChange = bytes.DateLastChange.toVariant();
    row.Frequency = bytes.Frequency.toVariant();
    row.Priority = bytes.Priority.toVariant();
    return true;
}

bool ProjectUrlReader::nextBytes(UrlRowBytes& row)
{
    if (m_position == m_block.size() && !readBlock())
        return false;
    row = m_block[m_position++].values;
    return true;
}

bool ProjectUrlReader::readBlock()
{
    m_block.clear(); // keeps the capacity
    m_urlBytes.resize(0);
    m_position = 0;
    if (m_exhausted || !m_error.isEmpty())
        return false;
    // The rows are read through SQLite itself: Qt's value wrapping costs more than the XML.
    sqlite3* handle = sqliteHandle(m_db);
    if (handle == nullptr) {
        m_error = QStringLiteral("The URL list could not be read: the database is not open");
        return false;
    }
    // "+ProjectId" keeps SQLite on the UrlId order of the table itself, so every block costs the same.
    const QByteArray sql = Connections::stripTableMarker(
                               QStringLiteral("SELECT UrlId, FullURL, DateLastChange, Frequency, Priority "
                                              "FROM [TAB]URLs WHERE +ProjectId = ? AND Include <> 0 "
                                              "AND UrlId > ? ORDER BY UrlId LIMIT ?"))
                               .toUtf8();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(handle));
        return false;
    }
    const Statement statement(raw);
    sqlite3_bind_int(raw, 1, m_projectId);
    sqlite3_bind_int64(raw, 2, m_lastUrlId);
    sqlite3_bind_int(raw, 3, m_blockSize);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        BlockRow& row = m_block.emplace_back();
        row.values.UrlId = sqlite3_column_int64(raw, 0);
        const auto* url = reinterpret_cast<const char*>(sqlite3_column_text(raw, 1));
        row.urlNull = url == nullptr;
        row.urlStart = m_urlBytes.size();
        row.urlSize = sqlite3_column_bytes(raw, 1);
        m_urlBytes.append(url, row.urlSize);
        row.values.DateLastChange = columnValue(raw, 2);
        row.values.Frequency = columnValue(raw, 3);
        row.values.Priority = columnValue(raw, 4);
    }
    // The buffer has stopped growing: the rows may point into it.
    for (BlockRow& row : m_block)
        row.values.FullURL = QByteArrayView(m_urlBytes).sliced(row.urlStart, row.urlSize);
    if (step != SQLITE_DONE) {
        m_error = QString::fromUtf8(sqlite3_errmsg(handle));
        if (m_error.trimmed().isEmpty())
            m_error = QStringLiteral("The URL list could not be read");
        m_block.clear();
        return false;
    }
    if (m_block.size() < std::size_t(m_blockSize))
        m_exhausted = true;
    if (m_block.empty())
        return false;
    m_lastUrlId = m_block.back().values.UrlId;
    return true;
}
