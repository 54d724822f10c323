/*
 * Reads a project's included URLs in blocks straight through the SQLite C interface. `readBlock`
 * fetches up to `m_blockSize` rows after `m_lastUrlId`, copies their texts into one byte buffer
 * and points the rows' views into it. `nextBytes` hands the rows out one by one and refills when
 * the block is used up, and `next` turns the same row into QVariants. After an error or the end of
 * the list every call returns false, and a non-empty `error` marks the failure.
 */
#include "generators/ProjectUrlReader.h"

#include <cstring>

#include <sqlite3.h>

#include "store/Connections.h"
#include "store/SqliteAccess.h"

namespace {

/// A number column as SQLite holds it; its text, when it holds one, is kept by the caller.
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
    default:
        // Text and blob columns are marked Text; their bytes are kept by the caller through
        // `keepText`.
        value.type = UrlValue::Type::Text;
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
    // `nextBytes` has just advanced `m_position`, so the row it returned is the one before it; its
    // null flag tells a Null URL from an empty one.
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
    // The first call finds an empty block at position zero and so reads the first block.
    if (m_position == m_block.size() && !readBlock())
        return false;
    row = m_block[m_position++].values;
    return true;
}

ProjectUrlReader::TextSpan ProjectUrlReader::keepText(const char* text, int size)
{
    const TextSpan span{m_texts.size(), size};
    // Growing the buffer may move it, so only offsets are kept here; the views are made after the
    // whole block is read.
    m_texts.resize(span.start + span.size);
    if (span.size > 0)
        std::memcpy(m_texts.data() + span.start, text, std::size_t(span.size));
    return span;
}

bool ProjectUrlReader::readBlock()
{
    // Emptied even when no read follows, so a finished or failed reader holds no rows.
    m_block.clear(); // keeps the capacity
    m_texts.resize(0);
    m_position = 0;
    if (m_exhausted || !m_error.isEmpty())
        return false;
    // The rows are read through SQLite itself: Qt's value wrapping costs more than the XML.
    sqlite3* handle = SqliteAccess::handleOf(m_db);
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
    const SqliteAccess::Statement statement(raw);
    sqlite3_bind_int(raw, 1, m_projectId);
    sqlite3_bind_int64(raw, 2, m_lastUrlId);
    // Paging by `UrlId > last` with a limit: with 5000 per block and 12000 URLs, three queries
    // return 5000, 5000 and 2000 rows.
    sqlite3_bind_int(raw, 3, m_blockSize);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        BlockRow& row = m_block.emplace_back();
        row.values.UrlId = sqlite3_column_int64(raw, 0);
        // A null text pointer is a null URL, or memory running out, which the row may not hide.
        const auto* url = reinterpret_cast<const char*>(sqlite3_column_text(raw, 1));
        if (url == nullptr && sqlite3_errcode(handle) == SQLITE_NOMEM) {
            step = SQLITE_NOMEM;
            break;
        }
        row.urlNull = url == nullptr;
        // `sqlite3_column_bytes` is called after `sqlite3_column_text`, so the size is that of the
        // UTF-8 text just fetched.
        row.texts[0] = keepText(url, sqlite3_column_bytes(raw, 1));
        UrlValue* numbers[] = {&row.values.DateLastChange, &row.values.Frequency, &row.values.Priority};
        for (int i = 0; i < 3; ++i) {
            *numbers[i] = columnValue(raw, i + 2);
            if (numbers[i]->type == UrlValue::Type::Text)
                row.texts[std::size_t(i) + 1] =
                    keepText(reinterpret_cast<const char*>(sqlite3_column_text(raw, i + 2)),
                             sqlite3_column_bytes(raw, i + 2));
        }
    }
    // The buffer has stopped growing: the rows may point into it.
    const QByteArrayView texts(m_texts);
    for (BlockRow& row : m_block) {
        row.values.FullURL = texts.sliced(row.texts[0].start, row.texts[0].size);
        row.values.DateLastChange.text = texts.sliced(row.texts[1].start, row.texts[1].size);
        row.values.Frequency.text = texts.sliced(row.texts[2].start, row.texts[2].size);
        row.values.Priority.text = texts.sliced(row.texts[3].start, row.texts[3].size);
    }
    if (step != SQLITE_DONE) {
        m_error = QString::fromUtf8(sqlite3_errmsg(handle));
        if (m_error.trimmed().isEmpty())
            m_error = QStringLiteral("The URL list could not be read");
        // On a failed step the rows already read are dropped, so no partial block is handed out.
        m_block.clear();
        return false;
    }
    // A short block marks the end and saves a further query; when the count is an exact multiple
    // of the block size, one last query returns no rows.
    if (m_block.size() < std::size_t(m_blockSize))
        m_exhausted = true;
    if (m_block.empty())
        return false;
    // The next block starts after the last UrlId of this one.
    m_lastUrlId = m_block.back().values.UrlId;
    return true;
}
