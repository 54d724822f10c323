/*
 * Holds the current database's projects as id and name pairs for a one-column list view, reading
 * them in one pass per `reload` and dropping them in `release`. The view asks through the usual
 * model calls, and `projectIdAt` and `rowOf` map between rows and project ids.
 */
#include "ui/projectlist/ProjectListModel.h"

#include "foundation/SqlValues.h"
#include "store/Connections.h"

ProjectListModel::ProjectListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int ProjectListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ProjectListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant ProjectListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    // The name serves as the tooltip too, so long names stay readable.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_rows.at(index.row()).name;
    return {};
}

QVariant ProjectListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section == 0)
        return QStringLiteral("Project");
    return {};
}

void ProjectListModel::reload()
{
    // The rows are read before the reset, so views keep showing the old list while the query runs.
    QVector<Row> rows;
    const QSqlDatabase db = Connections::main();
    if (db.isOpen()) {
        // The statement is scoped to this block and is finished before the model resets.
        StoreStatement statement(
            db,
            QStringLiteral(
                "SELECT ProjectId, ProjectName FROM [TAB]Projects ORDER BY ProjectName, ProjectId"));
        while (statement.next())
            rows.append({SqlValues::nzLong(statement.value(0)), SqlValues::nzString(statement.value(1))});
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void ProjectListModel::release()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

qint32 ProjectListModel::projectIdAt(int row) const
{
    // Row 0 is a valid row, so callers must treat project id 0 as no project.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).projectId : 0;
}

int ProjectListModel::rowOf(qint32 projectId) const
{
    // A linear search; with duplicate ids the first row wins.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).projectId == projectId)
            return row;
    }
    return -1;
}
