#pragma once
#include <vector>

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include "generators/UrlRowSource.h"

/// The included URLs of one project from the `URLs` table, in `UrlId` order, read in blocks: between two
/// `next` calls no statement is open, and memory holds one block whatever the number of URLs. The rows
/// come through SQLite itself as bytes into buffers that are reused from block to block.
class ProjectUrlReader final : public UrlRowSource
{
public:
    /// Reads from `db`; by default the project database.
    explicit ProjectUrlReader(qint32 projectId, QSqlDatabase db = {}, int blockSize = 5000);

    bool next(UrlRow& row) override;
    bool nextBytes(UrlRowBytes& row) override;

    QString error() const override { return m_error; }

private:
    /// A row of the block; its URL bytes lie in `m_urlBytes`.
    struct BlockRow
    {
        UrlRowBytes values;
        qsizetype urlStart = 0;
        qsizetype urlSize = 0;
        bool urlNull = false;
    };

    bool readBlock();

    QSqlDatabase m_db;
    qint32 m_projectId;
    int m_blockSize;
    std::vector<BlockRow> m_block;
    QByteArray m_urlBytes;
    std::size_t m_position = 0;
    qint64 m_lastUrlId = -1;
    bool m_exhausted = false;
    QString m_error;
};
