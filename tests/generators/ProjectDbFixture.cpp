#include "ProjectDbFixture.h"

#include <QDir>

#include "store/CrawlDb.h"

void ProjectDbTest::SetUp()
{
    m_savedSettings = g_udtSettings;
    m_db.makePair();
    CrawlDb_Open();
    ASSERT_TRUE(g_objDbMain().isOpen());
}

void ProjectDbTest::TearDown()
{
    CrawlDb_Close();
    g_udtSettings = m_savedSettings;
}

qint32 ProjectDbTest::addProject(const QString& mainUrl, bool lastmod, bool changefreq, bool priority)
{
    CrawlDb_Execute(
        QStringLiteral("INSERT INTO [TAB]Projects (ProjectName, MainUrl, Sitemap_DateInclude, "
                       "Sitemap_FrequencyInclude, Sitemap_PriorityInclude) VALUES (?, ?, ?, ?, ?)"),
        {QStringLiteral("Site"), mainUrl, lastmod ? 1 : 0, changefreq ? 1 : 0, priority ? 1 : 0});
    return CrawlDb_Scalar(g_objDbMain(), QStringLiteral("SELECT max(ProjectId) FROM [TAB]Projects")).toInt();
}

void ProjectDbTest::addUrl(qint32 projectId,
                           const QVariant& fullUrl,
                           const QVariant& include,
                           const QVariant& date,
                           const QVariant& frequency,
                           const QVariant& priority,
                           const QVariant& title)
{
    ASSERT_EQ(
        CrawlDb_Execute(QStringLiteral("INSERT INTO [TAB]URLs (ProjectId, FullURL, Include, DateLastChange, "
                                       "Frequency, Priority, Title) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        {projectId, fullUrl, include, date, frequency, priority, title}),
        1);
}

QString ProjectDbTest::output(const QString& name) const
{
    return QDir(m_out.path()).filePath(name);
}
