#include "StoreDataFixture.h"

#include "foundation/Clock.h"
#include "foundation/modXDAO.h"
#include "store/CrawlDb.h"
#include "store/CrawlDbRegen.h"
#include "store/CrawlerQueue.h"

void StoreDataTest::SetUp()
{
    m_db.makePair();
    CrawlDb_Open();
    ASSERT_TRUE(g_objDbMain().isOpen());
    ASSERT_TRUE(g_objDbQueue().isOpen());
    // The queue's saved queries come with the start-up regeneration.
    CrawlDb_SavedQueries();
    Queue_Delete(0, QString());
    m_services.forgotten.clear();
    g_strPublishAfterCrawl.clear();
}

void StoreDataTest::TearDown()
{
    Queue_ReleaseBuffer();
    Clock::set({});
}

qint32 StoreDataTest::addProject(const TestProject& project)
{
    const int added = CrawlDb_Execute(
        QStringLiteral(
            "INSERT INTO Projects (ProjectName, MainUrl, CaseSensitive, RemoveSlash, CrawlPriority, "
            "ActionError404) VALUES (?, ?, ?, ?, ?, ?)"),
        {project.name,
         project.mainUrl,
         project.caseSensitive ? -1 : 0,
         project.removeSlash ? -1 : 0,
         project.crawlPriority,
         project.actionError404});
    EXPECT_EQ(added, 1);
    return Db_NzLong(mainValue(QStringLiteral("SELECT MAX(ProjectId) FROM Projects")));
}

QVariant StoreDataTest::mainValue(const QString& sql, const QVariantList& values) const
{
    return CrawlDb_Scalar(g_objDbMain(), sql, values);
}

QVariant StoreDataTest::queueValue(const QString& sql, const QVariantList& values) const
{
    return CrawlDb_Scalar(g_objDbQueue(), sql, values);
}
