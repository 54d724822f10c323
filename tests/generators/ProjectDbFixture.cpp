/*
 * Opens the template database pair as the program's connections for each test, closes them
 * afterwards, and adds project and URL rows through those connections.
 */
#include "ProjectDbFixture.h"

#include <QDir>

#include "foundation/Settings.h"
#include "store/Connections.h"

void ProjectDbTest::SetUp()
{
    Settings::current().ProductAddress = Settings::defaultProductAddress();
    m_db.makePair();
    Connections::open();
    ASSERT_TRUE(Connections::main().isOpen());
}

void ProjectDbTest::TearDown()
{
    Connections::close();
}

qint32 ProjectDbTest::addProject(const QString& mainUrl, bool lastmod, bool changefreq, bool priority)
{
    Connections::execute(
        QStringLiteral("INSERT INTO [TAB]Projects (ProjectName, MainUrl, Sitemap_DateInclude, "
                       "Sitemap_FrequencyInclude, Sitemap_PriorityInclude) VALUES (?, ?, ?, ?, ?)"),
        {QStringLiteral("Site"), mainUrl, lastmod ? 1 : 0, changefreq ? 1 : 0, priority ? 1 : 0});
    // The new project is taken to be the one with the highest ProjectId. The sitemap switches are
    // stored as 1 or 0.
    return Connections::scalar(Connections::main(),
                               QStringLiteral("SELECT max(ProjectId) FROM [TAB]Projects"))
        .toInt();
}

void ProjectDbTest::addUrl(qint32 projectId,
                           const QVariant& fullUrl,
                           const QVariant& include,
                           const QVariant& date,
                           const QVariant& frequency,
                           const QVariant& priority,
                           const QVariant& title)
{
    // The test fails unless exactly one row was inserted.
    ASSERT_EQ(Connections::execute(
                  QStringLiteral("INSERT INTO [TAB]URLs (ProjectId, FullURL, Include, DateLastChange, "
                                 "Frequency, Priority, Title) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {projectId, fullUrl, include, date, frequency, priority, title}),
              1);
}

QString ProjectDbTest::output(const QString& name) const
{
    // Only builds a path inside the temporary folder; no file is created.
    return QDir(m_out.path()).filePath(name);
}
