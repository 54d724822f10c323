/*
 * Gives each store test a fresh main and queue database opened as the shared connections, with
 * saved queries regenerated, the queue emptied and the fake host's forget list cleared. TearDown
 * resets process state while the connections are still open. addProject inserts a Projects row and
 * reads back its id.
 */
#include "StoreDataFixture.h"

#include "foundation/SqlDatabase.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/StartupRepair.h"

void StoreDataTest::SetUp()
{
    m_db.makePair();
    Connections::open();
    ASSERT_TRUE(Connections::main().isOpen());
    ASSERT_TRUE(Connections::queue().isOpen());
    // The queue's saved queries come with the start-up regeneration.
    StartupRepair::savedQueries();
    CrawlerQueue::remove(0, QString());
    // Cleared last, so the test does not see anything that set-up itself asked to forget.
    m_services.forgotten.clear();
}

void StoreDataTest::TearDown()
{
    // Before the connections close: the queue's buffer goes back to the database.
    ProcessStateReset::resetAll();
}

qint32 StoreDataTest::addProject(const TestProject& project)
{
    // Booleans are stored as -1 for true and 0 for false.
    const int added = Connections::execute(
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
    return SqlValues::nzLong(mainValue(QStringLiteral("SELECT MAX(ProjectId) FROM Projects")));
}

QVariant StoreDataTest::mainValue(const QString& sql, const QVariantList& values) const
{
    return Connections::scalar(Connections::main(), sql, values);
}

QVariant StoreDataTest::queueValue(const QString& sql, const QVariantList& values) const
{
    return Connections::scalar(Connections::queue(), sql, values);
}
