#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "generators/UrlRowSource.h"

/// The included URLs of one project from the `URLs` table, in `UrlId` order, read in blocks: between two
/// `next` calls no statement is open, and memory holds one block whatever the number of URLs.
class ProjectUrlReader final : public UrlRowSource
{
public:
    /// Reads from `db`; by default the project database.
    explicit ProjectUrlReader(qint32 projectId, QSqlDatabase db = {}, int blockSize = 5000);

    bool next(UrlRow& row) override;

    QString error() const override { return m_error; }

private:
    bool readBlock();

    QSqlDatabase m_db;
    qint32 m_projectId;
    int m_blockSize;
    QList<UrlRow> m_block;
    qsizetype m_position = 0;
    qint64 m_lastUrlId = -1;
    bool m_exhausted = false;
    QString m_error;
};
