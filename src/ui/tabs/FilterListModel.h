#pragma once
#include <vector>

#include <QAbstractTableModel>
#include <QString>

#include "foundation/Result.h"

/// The table of one filter list: its name, the column of the entry's text and the key column.
struct FilterTable
{
    QString table;
    QString textColumn;
    QString keyColumn;

    /// The ban list, the texts dropped from found URLs and the query parameters removed from them.
    static FilterTable banUrls();
    static FilterTable paramDrop();
    static FilterTable paramRemove();
};

/// One filter list of a project in the project database, as a one-column table sorted by text, then key
/// (new, still empty rows first). An edited text is written to its row at once; a text that could not be
/// stored stays shown and pending until `writePending` stores it.
class FilterListModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit FilterListModel(FilterTable table, QObject* parent = nullptr);

    const FilterTable& filterTable() const { return m_table; }

    /// The project whose rows are shown (0: none).
    qint32 projectId() const { return m_projectId; }

    /// Reads the project's rows again; pending texts of the rows read before are dropped.
    [[nodiscard]] Result<void> load(qint32 projectId);

    /// Inserts an empty row for the shown project under a fresh row key and reads the list again; the row
    /// number of the new row.
    [[nodiscard]] Result<int> addEmptyRow();

    /// Deletes the row of that key and reads the list again.
    [[nodiscard]] Result<void> deleteKey(qint64 key);

    /// The key of a row; 0 for a row number outside the list.
    qint64 keyAt(int row) const;

    /// The row number of a key; -1 when the list does not hold it.
    int rowOfKey(qint64 key) const;

    /// Writes the texts that could not be stored when they were edited.
    [[nodiscard]] Result<void> writePending();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    /// An edited text could not be stored (it stays pending).
    void writeFailed(const QString& detail);

private:
    struct Row
    {
        qint64 key = 0;
        QString text;
        bool pending = false;
    };

    [[nodiscard]] Result<int> storeText(const Row& row) const;

    FilterTable m_table;
    qint32 m_projectId = 0;
    std::vector<Row> m_rows;
};
