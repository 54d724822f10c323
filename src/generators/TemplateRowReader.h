#pragma once
#include <memory>
#include <vector>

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
    /// The `URLs` columns to read besides UrlId and FullURL; empty: every column. The others stay Null.
    QStringList columns;
};

class TemplateRowFetcher;

/// The selected rows of one project ordered by the URL key (`URL`, then `UrlId`), read in blocks: between
/// two `next` calls no statement is open, and memory holds one block whatever the number of rows.
///
/// The order comes from the key index alone (`nextIds`); the rows are then read by id, which a caller may
/// do on other threads with a `TemplateRowFetcher` each.
class TemplateRowReader final
{
public:
    explicit TemplateRowReader(const TemplateSelection& selection,
                               QSqlDatabase db = {},
                               int blockSize = 2000);
    ~TemplateRowReader();

    /// Fills `row` with the next selected row; false at the end and after a failure (then `error` is set).
    bool next(TemplateRow& row);

    /// The ids of the next block of the project's rows in key order, selected or not (a fetcher leaves out
    /// the others); false at the end and after a failure (then `error` is set).
    bool nextIds(std::vector<qint64>& ids);

    QString error() const { return m_error; }

    /// The database read.
    QSqlDatabase database() const { return m_db; }

    /// The selected row of the highest priority (the first by URL key among equals); false when there is
    /// none or it could not be read (then `error` is set).
    bool topPriorityRow(TemplateRow& row);

private:
    bool readIds(const QString& sql, const QVariantList& values, std::vector<qint64>& ids);
    bool fetcherReady();

    QSqlDatabase m_db;
    TemplateSelection m_selection;
    int m_blockSize;
    std::unique_ptr<TemplateRowFetcher> m_fetcher;
    std::vector<qint64> m_ids;
    QList<TemplateRow> m_block;
    qsizetype m_position = 0;
    // Rows with a Null URL key sort first and are read by UrlId alone; then the keyed rows by (URL, UrlId).
    bool m_inKeyedRows = false;
    QVariant m_lastUrl;
    qint64 m_lastUrlId = -1;
    bool m_exhausted = false;
    QString m_error;
};
