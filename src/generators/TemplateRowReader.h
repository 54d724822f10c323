#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

/// One row of `URLs` as the template export fills it in: the stored values, Null where the column is Null;
/// a text may come as its UTF-8 bytes (a QByteArray), which `QVariant::toString` decodes.
struct TemplateRow
{
    qint64 UrlId = 0;
    QVariant FullURL;
    QVariant Description;
    QVariant Keywords;
    QVariant FullSourceUrl;
    QVariant Title;
    QVariant RobotsTag;
    QVariant DateLastChange;
    QVariant PageSize;
    QVariant DateLastCrawl;
    QVariant Priority;
    QVariant Frequency;
    QVariant Manual;
    QVariant Include;
    QVariant Crawl;
};

/// Which rows of a project the export takes.
struct TemplateSelection
{
    qint32 projectId = 0;
    /// Only rows whose `Include` is not 0.
    bool onlyInclude = false;
    /// Only rows whose `Crawl` is not 0.
    bool onlyCrawl = false;
    /// The `URLs` columns to read besides UrlId, URL and FullURL; empty: every column. The others stay Null.
    QStringList columns;
};

/// The selected rows of one project ordered by the URL key (`URL`, then `UrlId`), read in blocks: between
/// two `next` calls no statement is open, and memory holds one block whatever the number of rows.
class TemplateRowReader final
{
public:
    explicit TemplateRowReader(const TemplateSelection& selection,
                               QSqlDatabase db = {},
                               int blockSize = 2000);

    /// Fills `row` with the next row; false at the end and after a failure (then `error` is set).
    bool next(TemplateRow& row);

    QString error() const { return m_error; }

    /// The selected row of the highest priority (the first by URL key among equals); false when there is
    /// none or it could not be read (then `error` is set).
    bool topPriorityRow(TemplateRow& row);

private:
    bool readBlock();
    bool readRows(const QString& sql, const QVariantList& values);

    QSqlDatabase m_db;
    TemplateSelection m_selection;
    QString m_select;
    int m_blockSize;
    QList<TemplateRow> m_block;
    qsizetype m_position = 0;
    // Rows with a Null URL key sort first and are read by UrlId alone; then the keyed rows by (URL, UrlId).
    bool m_inKeyedRows = false;
    QVariant m_lastUrl;
    /// The URL key of the last row of the block just read.
    QVariant m_blockLastKey;
    qint64 m_lastUrlId = -1;
    bool m_exhausted = false;
    QString m_error;
};
