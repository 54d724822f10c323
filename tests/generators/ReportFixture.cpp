/*
 * Fixture for report tests. For each test it pins the default locale to English (United Kingdom)
 * and sets a UTC zone and clock fixed at kNow, then restores the locale afterwards. Helpers add
 * projects, insert rows and read URL columns.
 */
#include "ReportFixture.h"

#include <QStringList>

#include "GeneratorsTestSupport.h"
#include "store/Connections.h"

// The fixed instant from which daysBeforeNow counts.
const QDateTime ReportTest::kNow(QDate(2026, 12, 14), QTime(10, 30));

void ReportTest::SetUp()
{
    ProjectDbTest::SetUp();
    // The previous locale is saved before it is overridden, so TearDown can restore it.
    m_previousLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    m_clock = std::make_unique<ZoneAndClock>("UTC0", kNow);
}

void ReportTest::TearDown()
{
    // Undoes SetUp in reverse order.
    m_clock.reset();
    QLocale::setDefault(m_previousLocale);
    ProjectDbTest::TearDown();
}

qint32 ReportTest::addSite(const QString& mainUrl, bool caseSensitive, const QString& name)
{
    insert(QStringLiteral("Projects"),
           {{QStringLiteral("ProjectName"), name},
            {QStringLiteral("MainUrl"), mainUrl},
            {QStringLiteral("CaseSensitive"), caseSensitive ? 1 : 0}});
    // Returns the highest ProjectId, which is taken to be the row just inserted.
    return Connections::scalar(Connections::main(),
                               QStringLiteral("SELECT max(ProjectId) FROM [TAB]Projects"))
        .toInt();
}

void ReportTest::insert(const QString& table, const QVariantMap& values, bool queue)
{
    QStringList marks;
    // One "?" per column, in QVariantMap key order, matching keys() and values(). For example,
    // {A:1, B:2} gives "(A,B) VALUES (?,?)".
    for (qsizetype i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO [TAB]%1 (%2) VALUES (%3)")
                            .arg(table, values.keys().join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    const int changed =
        queue ? Connections::executeQueue(sql, values.values()) : Connections::execute(sql, values.values());
    // Exactly one changed row is required.
    ASSERT_EQ(changed, 1) << sql.toStdString();
}

QVariant ReportTest::urlValue(const QString& fullUrl, const QString& column) const
{
    return Connections::scalar(Connections::main(),
                               QStringLiteral("SELECT %1 FROM [TAB]URLs WHERE FullURL = ?").arg(column),
                               {fullUrl});
}

QString ReportTest::fileText(const QString& path)
{
    return QString::fromUtf8(readFile(path));
}

DateSerial ReportTest::daysBeforeNow(int days, QTime time)
{
    // Shifts only the date and uses the given time. For example, days 1 gives the day before kNow
    // at that time.
    return toDateSerial(QDateTime(kNow.date().addDays(-days), time));
}
