#include "store/RowValues.h"

#include "foundation/modXDAO.h"

qsizetype RowValues::indexOf(const QString& column) const
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant RowValues::value(const QString& column) const
{
    const qsizetype at = indexOf(column);
    return at < 0 ? QVariant() : m_values.at(at);
}

void RowValues::set(const QString& column, const QVariant& value)
{
    const qsizetype at = indexOf(column);
    if (at >= 0) {
        m_values[at] = value;
        return;
    }
    m_columns.append(column);
    m_values.append(value);
}

void RowValues::remove(const QString& column)
{
    const qsizetype at = indexOf(column);
    if (at < 0)
        return;
    m_columns.removeAt(at);
    m_values.removeAt(at);
}

QSqlQuery RowValues_Insert(const QSqlDatabase& db, const QString& table, const RowValues& row)
{
    QStringList names;
    for (const QString& column : row.columns())
        names.append(Db_Quote(column));
    const QStringList marks(names.size(), QStringLiteral("?"));
    return Db_Run(db,
                  QStringLiteral("INSERT INTO ") + Db_Quote(table) + QStringLiteral(" (")
                      + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                      + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                  row.values());
}

QSqlQuery RowValues_Update(const QSqlDatabase& db,
                           const QString& table,
                           const RowValues& row,
                           const QString& keyColumn,
                           const QVariant& key)
{
    QStringList assignments;
    for (const QString& column : row.columns())
        assignments.append(Db_Quote(column) + QStringLiteral(" = ?"));
    QVariantList values = row.values();
    values.append(key);
    return Db_Run(db,
                  QStringLiteral("UPDATE ") + Db_Quote(table) + QStringLiteral(" SET ")
                      + assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ")
                      + Db_Quote(keyColumn) + QStringLiteral(" = ?"),
                  values);
}
