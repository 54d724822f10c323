#include "generators/ProjectUrlReader.h"

#include <QSqlError>
#include <QSqlQuery>

#include "store/Connections.h"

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
    // "+ProjectId" keeps SQLite on the UrlId order of the table itself, so every block costs the same.
    QSqlQuery query =
        Connections::query(m_db,
                           QStringLiteral("SELECT UrlId, FullURL, DateLastChange, Frequency, Priority "
                                          "FROM [TAB]URLs WHERE +ProjectId = ? AND Include <> 0 "
                                          "AND UrlId > ? ORDER BY UrlId LIMIT ?"),
                           {m_projectId, m_lastUrlId, m_blockSize});
    if (!query.isActive()) {
        m_error = query.lastError().text();
        if (m_error.trimmed().isEmpty())
            m_error = QStringLiteral("The URL list could not be read");
        return false;
    }
    while (query.next()) {
        UrlRow row;
        row.UrlId = query.value(0).toLongLong();
        row.FullURL = query.value(1);
        row.DateLastChange = query.value(2);
        row.Frequency = query.value(3);
        row.Priority = query.value(4);
        m_block.append(std::move(row));
    }
    if (query.lastError().isValid()) {
        m_error = query.lastError().text();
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
