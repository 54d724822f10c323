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

QVariant textValue(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
}

/// A column as Qt's SQLite driver gives it: Null, a whole number, a double or a text.
QVariant columnValue(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    default:
        return textValue(statement, column);
    }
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
    if (m_position == m_block.size() && !readBlock())
        return false;
    row = std::move(m_block[m_position++]);
    return true;
}

bool ProjectUrlReader::readBlock()
{
    m_block.resize(0);
    m_position = 0;
    if (m_exhausted || !m_error.isEmpty())
        return false;
    // The rows are read through SQLite itself: Qt's value wrapping costs about as much as the XML.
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
        UrlRow row;
        row.UrlId = sqlite3_column_int64(raw, 0);
        row.FullURL = columnValue(raw, 1);
        row.DateLastChange = columnValue(raw, 2);
        row.Frequency = columnValue(raw, 3);
        row.Priority = columnValue(raw, 4);
        m_block.append(std::move(row));
    }
    if (step != SQLITE_DONE) {
        m_error = QString::fromUtf8(sqlite3_errmsg(handle));
        if (m_error.trimmed().isEmpty())
            m_error = QStringLiteral("The URL list could not be read");
        m_block.clear();
        return false;
    }
    if (m_block.size() < m_blockSize)
        m_exhausted = true;
    if (m_block.isEmpty())
        return false;
    m_lastUrlId = m_block.last().UrlId;
    return true;
}
