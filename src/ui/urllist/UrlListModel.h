#pragma once
#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

/// One row of the URL list: the grid's six columns and the page data that the detail labels show.
struct UrlListRow
{
    qint64 urlId = 0;
    qint32 manual = 0;
    qint32 include = 0;
    qint32 crawl = 0;
    double priority = 0;
    qint32 frequency = 0;
    QString fullUrl;
    QString description;
    QString keywords;
    QVariant dateLastChange;
    QString fullSourceUrl;
    QString title;
    QString robotsTag;
};

/// What a URL list shows: the project's rows in one of the fixed orders, at most `limit` of them (0: all).
struct UrlListQuery
{
    qint32 projectId = 0;
    QString orderBy;
    qint32 limit = 0;
};

/// What became of an edited URL.
enum class UrlEditResult
{
    Stored,
    /// Another row of the project has the URL already; nothing was changed.
    Duplicate,
    Failed,
};

/// The URL list of a project: its `UrlId`s are read in the view's order by one statement, the rows' values
/// in blocks of ids, each block one complete statement, so that no statement stays open while events run
/// and a list of a million rows costs only its ids. Edits write at once: the Yes/No columns as -1 and 0,
/// priority and frequency as numbers, a URL together with its hash (see `setUrl`).
class UrlListModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        Manual,
        Include,
        Crawl,
        Priority,
        Frequency,
        Url,
        ColumnCount,
    };

    /// Rows per block statement.
    static constexpr int kBlockSize = 200;

    explicit UrlListModel(QObject* parent = nullptr);

    /// Reads the list anew (the cached rows are dropped); an empty list for project 0.
    void load(const UrlListQuery& query);

    /// Drops the cached values: the rows are read again when shown.
    void reloadRows();

    /// Counts resets: a loop that let events run compares it to know that its rows are still the same.
    [[nodiscard]] quint64 generation() const { return m_generation; }

    [[nodiscard]] qint32 projectId() const { return m_query.projectId; }

    [[nodiscard]] qint64 idAt(int row) const;
    /// The row showing that `UrlId`, or -1.
    [[nodiscard]] int rowOf(qint64 urlId) const;
    /// The row's values (an empty row for a row out of range, or when the row has gone meanwhile).
    [[nodiscard]] UrlListRow rowAt(int row) const;

    /// The column whose heading is shown in bold type.
    void setSortColumn(int column);

    [[nodiscard]] int sortColumn() const { return m_sortColumn; }

    /// The data field of a column, as the fixed sort lists name it.
    static QString columnField(int column);

    /// Stores a typed URL: `URL`, `FullURL` and `UrlHash` change together in one transaction, the hash
    /// from the project's key rules. A URL that another row of the project has already changes nothing.
    [[nodiscard]] UrlEditResult setUrl(int row, const QString& url);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    /// A column's caption, as the window's translation sets it.
    bool setHeaderData(int section,
                       Qt::Orientation orientation,
                       const QVariant& value,
                       int role = Qt::EditRole) override;

signals:
    /// A typed URL was refused because the project has it already.
    void duplicateUrl();

private:
    const UrlListRow* cachedRow(int row) const;
    void fetchBlock(int block) const;
    [[nodiscard]] bool writeField(int row, const QString& field, const QVariant& value);

    UrlListQuery m_query;
    QVector<qint64> m_ids;
    mutable QHash<int, QVector<UrlListRow>> m_blocks;
    quint64 m_generation = 0;
    int m_sortColumn = 0;
    QStringList m_captions = {QStringLiteral("Manual"),
                              QStringLiteral("Include"),
                              QStringLiteral("Crawl"),
                              QStringLiteral("Priority"),
                              QStringLiteral("Freq."),
                              QStringLiteral("URL")};
};
