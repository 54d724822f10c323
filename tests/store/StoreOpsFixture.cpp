/*
 * Backs the store command tests. FakeOpsHost hands out progress objects that append every label to
 * its progressLabels list, and it records each data-view bind with the database file name.
 * projectRows and mainRows turn query results into text lines that tests compare as strings, with
 * cellText as the shared cell formatter.
 */
#include "StoreOpsFixture.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "foundation/SqlDatabase.h"
#include "store/Connections.h"

namespace {

// Holds a reference into the host's list, so it must not outlive the FakeOpsHost that created it.
class FakeProgress final : public StoreProgress
{
public:
    explicit FakeProgress(QStringList& labels)
        : m_labels(labels)
    {
    }

    void setLabel(const QString& text) override { m_labels << text; }

private:
    QStringList& m_labels;
};

QString cellText(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    // Twelve significant digits hide binary rounding, so a stored 0.1 + 0.2 prints as 0.3 rather
    // than 0.30000000000000004.
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 12);
    return value.toString();
}

} // namespace

std::unique_ptr<StoreProgress> FakeOpsHost::openProgress(const QString& progressCaption)
{
    progressCaptions << progressCaption;
    return std::make_unique<FakeProgress>(progressLabels);
}

void FakeOpsHost::bindDataViews()
{
    calls << (QStringLiteral("bind ") + Connections::dbFile(true));
}

QStringList StoreOpsTest::projectRows(const QString& table, qint32 projectId, const QStringList& leftOut)
{
    QStringList rows;
    QSqlQuery query =
        Connections::query(Connections::main(),
                           QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ProjectId = ?"),
                           {projectId});
    while (query.next()) {
        const QSqlRecord record = query.record();
        QStringList cells;
        for (int i = 0; i < record.count(); ++i) {
            // Column names are matched case-insensitively, so leaving out "urlid" also drops
            // "UrlId".
            if (!leftOut.contains(record.fieldName(i), Qt::CaseInsensitive))
                cells << (record.fieldName(i) + QLatin1Char('=') + cellText(record.value(i)));
        }
        rows << cells.join(QLatin1Char('|'));
    }
    // Sorted so the result does not depend on the order in which the database returns rows.
    rows.sort();
    return rows;
}

QStringList StoreOpsTest::mainRows(const QString& sql, const QVariantList& values)
{
    QStringList rows;
    QSqlQuery query = Connections::query(Connections::main(), sql, values);
    while (query.next()) {
        QStringList cells;
        for (int i = 0; i < query.record().count(); ++i)
            cells << cellText(query.value(i));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}
