/*
 * Sets up and tears down a complete crawler environment for one test, and gives the tests small
 * helpers over it. Member construction runs first: `m_state` resets process state and `m_home`
 * makes the program folder. The constructor body then reads settings, points the database at the
 * default file, checks the pair of database files against each other, runs the startup repair and
 * clears the queue module's cache. Helpers add project rows, query either database, and start or
 * unload the crawler pool through `Settings`. `crawlSlowStartPage` and `waitForCrawlEnd` drive a
 * whole crawl and watch it.
 */
#include "CrawlTestWorld.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include "crawler/CrawlDriver.h"
#include "foundation/SqlDatabase.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/ProjectRows.h"
#include "store/SchemaUpgrade.h"
#include "store/StartupRepair.h"
#include "support/TestHttpServer.h"

namespace {

// Binds `values` and runs `sql`, then collects the first column of every row as text. No rows
// gives an empty list.
QStringList column(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery query = Connections::query(db, sql, values);
    QStringList texts;
    while (query.next())
        texts << query.value(0).toString();
    return texts;
}

} // namespace

CrawlTestWorld::CrawlTestWorld()
{
    // Settings are read before the database file is set, so the reading cannot overwrite the
    // default file chosen on the next line.
    Settings::read();
    Settings::current().DatabaseFileNow = Connections::defaultDbFile();
    EXPECT_TRUE(SchemaUpgrade::testVersion(Connections::dbFile(true), Connections::dbFile(false)));
    // The open checks below come after the repair run, which is the step that leaves both
    // connections in use.
    StartupRepair::run();
    EXPECT_TRUE(Connections::main().isOpen());
    EXPECT_TRUE(Connections::queue().isOpen());
    // The queue module outlives a test: forget its cached project of an earlier database.
    CrawlerQueue::remove(0, QString());
}

CrawlTestWorld::~CrawlTestWorld()
{
    // Before the connections close: the queue's buffer goes back to the database.
    ProcessStateReset::resetAll();
    // Closing last keeps the connections available to the reset above.
    Connections::close();
}

qint32 CrawlTestWorld::addProject(const CrawlProject& options)
{
    // EXPECT_GT does not stop the test, so a failed insert still goes on to the update with that
    // number.
    const qint32 projectId = ProjectRows::newProject();
    EXPECT_GT(projectId, 0);
    // Booleans are stored as -1 for true and 0 for false: `removeSlash` true writes -1.
    Connections::execute(
        QStringLiteral("UPDATE Projects SET MainUrl = ?, RemoveSlash = ?, CaseSensitive = ?, "
                       "ExtentionList = ?, ExtentionCheckList = ?, ActionError404 = ? WHERE ProjectId = ?"),
        {options.mainUrl,
         options.removeSlash ? -1 : 0,
         options.caseSensitive ? -1 : 0,
         options.extensions,
         options.checkExtensions,
         options.actionError404,
         projectId});
    // Each banned entry becomes one UrlBan row tied to the new project.
    for (const QString& entry : options.banned)
        Connections::execute(QStringLiteral("INSERT INTO UrlBan (ProjectId, Url) VALUES (?, ?)"),
                             {projectId, entry});
    return projectId;
}

QVariant CrawlTestWorld::mainValue(const QString& sql, const QVariantList& values)
{
    return Connections::scalar(Connections::main(), sql, values);
}

QVariant CrawlTestWorld::queueValue(const QString& sql, const QVariantList& values)
{
    return Connections::scalar(Connections::queue(), sql, values);
}

QStringList CrawlTestWorld::mainColumn(const QString& sql, const QVariantList& values)
{
    return column(Connections::main(), sql, values);
}

QStringList CrawlTestWorld::queueColumn(const QString& sql, const QVariantList& values)
{
    return column(Connections::queue(), sql, values);
}

void CrawlTestWorld::startPool(int workers, double averageWait)
{
    Settings::current().NumberCrawlers = qint16(workers);
    Settings::current().AverageWait = averageWait;
    // Both settings are written before the pool is made.
    CrawlerPool::init();
}

qint32
CrawlTestWorld::crawlSlowStartPage(TestHttpServer& server, int delayMs, const QByteArray& body, int workers)
{
    TestHttpRoute slow;
    slow.delayMs = delayMs;
    slow.body = body;
    server.addRoute("/", slow);
    const qint32 id = addProject(CrawlProject::at(server.url(QStringLiteral("/"))));
    startPool(workers);
    CrawlDriver::startProject(id, true);
    CrawlDriver::run();
    // The spy is made after the crawl starts, so a request that already came is looked for in
    // `server.requests()` first. Only when none is there does it wait up to 10 s for the signal.
    // Neither gives 0.
    QSignalSpy requests(&server, &TestHttpServer::requestReceived);
    return server.requests().isEmpty() && !requests.wait(10000) ? 0 : id;
}

bool CrawlTestWorld::waitForCrawlEnd(qint32 projectId, int timeoutMs)
{
    // The spy is used only to sleep until the next tick, so the state is checked once per tick
    // rather than in a busy loop.
    QSignalSpy ticks(&CrawlerEvents::instance(), &CrawlerEvents::tickDone);
    const QDeadlineTimer deadline(timeoutMs);
    while (!CrawlDriver::hasEnded(CrawlDriver::currentActivity(projectId))) {
        if (deadline.hasExpired())
            return false;
        // Waits until a tick or the deadline. The wait is at least 1 ms, so it never gets a zero
        // span: with 40 ms left it waits up to 40 ms.
        ticks.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

void CrawlTestWorld::unloadPool()
{
    CrawlerPool::unload();
    // Handles pending DeferredDelete events at once, so objects queued with deleteLater during the
    // unload are destroyed before this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
