#pragma once
#include <QAbstractTableModel>
#include <QString>
#include <QVector>

/// The project list: every project of the current database by name, then number, with one column, the
/// project name. It reads its rows once per `reload` and holds no statement open in between, so the
/// database can close while the list is released.
class ProjectListModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ProjectListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// Reads the projects of the open project database again; no rows while it is closed.
    void reload();

    /// Lets go of every row (the database is about to close).
    void release();

    /// The project of a row; 0 outside the list.
    [[nodiscard]] qint32 projectIdAt(int row) const;

    /// The first row of the project; -1 when it is not listed.
    [[nodiscard]] int rowOf(qint32 projectId) const;

private:
    struct Row
    {
        qint32 projectId = 0;
        QString name;
    };

    QVector<Row> m_rows;
};
