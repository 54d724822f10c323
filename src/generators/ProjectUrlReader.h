#pragma once
#include <array>
#include <vector>

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include "generators/UrlRowSource.h"

struct sqlite3_stmt;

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
    /// Where a text of the block lies in `m_texts`.
    struct TextSpan
    {
        qsizetype start = 0;
        qsizetype size = 0;
    };

    /// A row of the block; its URL and any text in a number column lie in `m_texts`.
    struct BlockRow
    {
        UrlRowBytes values;
        std::array<TextSpan, 4> texts;
        bool urlNull = false;
    };

    bool readBlock();
    TextSpan keepText(const char* text, int size);

    QSqlDatabase m_db;
    qint32 m_projectId;
    int m_blockSize;
    std::vector<BlockRow> m_block;
    QByteArray m_texts;
    std::size_t m_position = 0;
    qint64 m_lastUrlId = -1;
    bool m_exhausted = false;
    QString m_error;
};
