/*
 * Keeps a row's column names and values in two parallel lists and turns them into bound INSERT and
 * UPDATE statements. set, remove and indexOf keep both lists the same length, with each value at
 * its column's index. That is what lets insertRow and updateRow bind values() in column order.
 */
#include "store/RowValues.h"

#include "foundation/SqlDatabase.h"

qsizetype RowValues::indexOf(const QString& column) const
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        // The comparison ignores case, so "url" finds a column set as "Url", and the first match
        // wins.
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
        // An existing column keeps its place and its first spelling.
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
    // Both lists lose the same index, so the later values stay beside their columns.
    m_columns.removeAt(at);
    m_values.removeAt(at);
}

QSqlQuery RowValues::insertRow(const QSqlDatabase& db, const QString& table, const RowValues& row)
{
    QStringList names;
    for (const QString& column : row.columns())
        names.append(SqlValues::quoteIdentifier(column));
    // One placeholder per column: columns Name and Url give "(?, ?)" and bind their two values in
    // that order.
    const QStringList marks(names.size(), QStringLiteral("?"));
    return SqlDatabase::run(db,
                            QStringLiteral("INSERT INTO ") + SqlValues::quoteIdentifier(table)
                                + QStringLiteral(" (") + names.join(QStringLiteral(", "))
                                + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", "))
                                + QLatin1Char(')'),
                            row.values());
}

QSqlQuery RowValues::updateRow(const QSqlDatabase& db,
                               const QString& table,
                               const RowValues& row,
                               const QString& keyColumn,
                               const QVariant& key)
{
    QStringList assignments;
    for (const QString& column : row.columns())
        assignments.append(SqlValues::quoteIdentifier(column) + QStringLiteral(" = ?"));
    QVariantList values = row.values();
    // The key goes last to match the final placeholder after WHERE, so columns A and B bind as A,
    // B, then the key.
    values.append(key);
    return SqlDatabase::run(db,
                            QStringLiteral("UPDATE ") + SqlValues::quoteIdentifier(table)
                                + QStringLiteral(" SET ") + assignments.join(QStringLiteral(", "))
                                + QStringLiteral(" WHERE ") + SqlValues::quoteIdentifier(keyColumn)
                                + QStringLiteral(" = ?"),
                            values);
}
