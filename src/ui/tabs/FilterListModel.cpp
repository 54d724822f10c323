/*
 * Shows one filter table's rows for a project and writes each edit straight back by key. `load`
 * reads the rows, `addEmptyRow` and `deleteKey` change the table and then `load` again, and
 * `setData` stores an edited text at once, marking it pending when the write fails. `writePending`
 * retries those rows; a `load` before that drops them.
 */
#include "ui/tabs/FilterListModel.h"

#include <QSqlError>
#include <QSqlQuery>

#include "foundation/SqlValues.h"
#include "store/Connections.h"

// Each factory names the table, then its text column, then its key column, in the order of
// `FilterTable`'s fields.
FilterTable FilterTable::banUrls()
{
    return {QStringLiteral("UrlBan"), QStringLiteral("Url"), QStringLiteral("UrlBanId")};
}

FilterTable FilterTable::paramDrop()
{
    return {QStringLiteral("ParamDrop"), QStringLiteral("ParamText"), QStringLiteral("ParamDropId")};
}

FilterTable FilterTable::paramRemove()
{
    return {QStringLiteral("ParamRemove"), QStringLiteral("ParamText"), QStringLiteral("ParamRemoveId")};
}

FilterListModel::FilterListModel(FilterTable table, QObject* parent)
    : QAbstractTableModel(parent)
    , m_table(std::move(table))
{
}

Result<void> FilterListModel::load(qint32 projectId)
{
    // The reset brackets everything, so views see an empty list while the rows are read.
    beginResetModel();
    m_projectId = projectId;
    m_rows.clear();
    Result<void> result;
    // Project 0 leaves the list empty and succeeds.
    if (projectId != 0) {
        // Rows without text (just added) sort first: Null and "" come before every text.
        QSqlQuery query = Connections::query(Connections::main(),
                                             QStringLiteral("SELECT %1, %2 FROM [TAB]%3 WHERE ProjectId = ? "
                                                            "ORDER BY %2, %1")
                                                 .arg(m_table.keyColumn, m_table.textColumn, m_table.table),
                                             {projectId});
        while (query.next())
            m_rows.push_back({query.value(0).toLongLong(), SqlValues::nzString(query.value(1)), false});
        // A query that failed to run is not active; its error becomes the result, with the rows
        // read so far kept.
        if (!query.isActive())
            result = Error{query.lastError().nativeErrorCode().toInt(), query.lastError().text()};
    }
    endResetModel();
    return result;
}

Result<int> FilterListModel::addEmptyRow()
{
    if (m_projectId == 0)
        return Error{0, QStringLiteral("no project")};
    // As with projects, the new row is found again by its fresh temp key.
    const QString tempKey = SqlValues::makeTempKey();
    const Result<int> inserted = Connections::write(
        Connections::main(),
        QStringLiteral("INSERT INTO [TAB]%1 (ProjectId, TempKey) VALUES (?, ?)").arg(m_table.table),
        {m_projectId, tempKey});
    if (!inserted)
        return inserted.error();
    const QVariant key = Connections::scalar(
        Connections::main(),
        QStringLiteral("SELECT %1 FROM [TAB]%2 WHERE TempKey = ?").arg(m_table.keyColumn, m_table.table),
        {tempKey});
    // Reloading before the lookup puts the new row at its sorted place, usually first since its
    // text is empty.
    if (const Result<void> loaded = load(m_projectId); !loaded)
        return loaded.error();
    const int row = key.isNull() ? -1 : rowOfKey(key.toLongLong());
    // A missing key or a key not in the reloaded list both end as this error.
    if (row < 0)
        return Error{0, QStringLiteral("the new row was not found again")};
    return row;
}

Result<void> FilterListModel::deleteKey(qint64 key)
{
    const Result<int> deleted =
        Connections::write(Connections::main(),
                           QStringLiteral("DELETE FROM [TAB]%1 WHERE %2 = ? AND ProjectId = ?")
                               .arg(m_table.table, m_table.keyColumn),
                           {key, m_projectId});
    // The list is read again even when the delete failed; the delete's error wins over the load's.
    const Result<void> loaded = load(m_projectId);
    if (!deleted)
        return deleted.error();
    return loaded;
}

qint64 FilterListModel::keyAt(int row) const
{
    // 0 doubles as the not-found key.
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].key : 0;
}

int FilterListModel::rowOfKey(qint64 key) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].key == key)
            return int(i);
    }
    return -1;
}

Result<void> FilterListModel::writePending()
{
    Result<void> result;
    for (Row& row : m_rows) {
        if (!row.pending)
            continue;
        const Result<int> stored = storeText(row);
        // A failed row stays pending while the loop goes on; only the first error is returned.
        if (stored)
            row.pending = false;
        else if (result)
            result = stored.error();
    }
    return result;
}

int FilterListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FilterListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant FilterListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_rows[size_t(index.row())].text;
    return {};
}

QVariant FilterListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return m_table.textColumn;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags FilterListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool FilterListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= int(m_rows.size()))
        return false;
    Row& row = m_rows[size_t(index.row())];
    const QString text = value.toString();
    // An unchanged text that is already stored needs no write; an unchanged pending text is
    // written again.
    if (text == row.text && !row.pending)
        return true;
    row.text = text;
    const Result<int> stored = storeText(row);
    // The new text is shown either way and returns true, so the editor closes; the failure goes
    // out through `writeFailed`.
    row.pending = !stored;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    if (!stored)
        emit writeFailed(stored.error().detail);
    return true;
}

Result<int> FilterListModel::storeText(const Row& row) const
{
    // The row is matched by key alone, without the project.
    return Connections::write(Connections::main(),
                              QStringLiteral("UPDATE [TAB]%1 SET %2 = ? WHERE %3 = ?")
                                  .arg(m_table.table, m_table.textColumn, m_table.keyColumn),
                              {row.text, row.key});
}
