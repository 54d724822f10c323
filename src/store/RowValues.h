#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

/// The column values of one row to write, in writing order. Column names compare without regard to
/// letter case; setting a column again replaces its value in place.
class RowValues
{
public:
    /// Adds a row to the table with the values bound and the column names quoted.
    static QSqlQuery insertRow(const QSqlDatabase& db, const QString& table, const RowValues& row);

    /// Updates the rows whose `keyColumn` equals `key`. The row must not be empty.
    static QSqlQuery updateRow(const QSqlDatabase& db,
                               const QString& table,
                               const RowValues& row,
                               const QString& keyColumn,
                               const QVariant& key);

    /// A value for a text column: an absent text is stored as the empty text, never as Null.
    static QVariant storedText(const QString& text)
    {
        return text.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(text);
    }

    qsizetype indexOf(const QString& column) const;

    bool contains(const QString& column) const { return indexOf(column) >= 0; }

    /// The value of the column; an invalid value when it is not set.
    QVariant value(const QString& column) const;
    void set(const QString& column, const QVariant& value);
    void remove(const QString& column);

    const QStringList& columns() const { return m_columns; }

    const QVariantList& values() const { return m_values; }

    bool isEmpty() const { return m_columns.isEmpty(); }

private:
    QStringList m_columns;
    QVariantList m_values;
};
