#include "CrawlTestWorld.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include "crawler/CrawlDriver.h"
#include "foundation/modXDAO.h"
#include "store/CrawlDb.h"
#include "store/CrawlDbRegen.h"
#include "store/CrawlerQueue.h"
#include "store/DbVersion.h"
#include "store/ProjectRows.h"
#include "support/TestHttpServer.h"

namespace {

QStringList column(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery query = CrawlDb_Query(db, sql, values);
    QStringList texts;
    while (query.next())
        texts << query.value(0).toString();
    return texts;
}

} // namespace

CrawlTestWorld::CrawlTestWorld()
    : m_savedSettings(g_udtSettings)
{
    Settings_Read();
    g_udtSettings.DatabaseFileNow = CrawlDb_DefaultDbFile();
    EXPECT_TRUE(Db_Test_Version(CrawlDb_DbFile(true), CrawlDb_DbFile(false)));
    CrawlDb_Regen();
    EXPECT_TRUE(g_objDbMain().isOpen());
    EXPECT_TRUE(g_objDbQueue().isOpen());
    StoreServices::install(&m_services);
    // The queue module outlives a test: forget its buffer, its recent URLs and its cached project.
    Queue_Delete(0, QString());
    Crawl_Pause();
    g_blnCrawlerBusy = false;
}

CrawlTestWorld::~CrawlTestWorld()
{
    Crawl_Pause();
    unloadPool();
    Queue_ReleaseBuffer();
    CrawlDb_Close();
    StoreServices::install(nullptr);
    g_udtSettings = m_savedSettings;
}

qint32 CrawlTestWorld::addProject(const CrawlProject& options)
{
    const qint32 projectId = Project_New();
    EXPECT_GT(projectId, 0);
    CrawlDb_Execute(
        QStringLiteral("UPDATE Projects SET MainUrl = ?, RemoveSlash = ?, CaseSensitive = ?, "
                       "ExtentionList = ?, ExtentionCheckList = ?, ActionError404 = ? WHERE ProjectId = ?"),
        {options.mainUrl,
         options.removeSlash ? -1 : 0,
         options.caseSensitive ? -1 : 0,
         options.extensions,
         options.checkExtensions,
         options.actionError404,
         projectId});
    for (const QString& entry : options.banned)
        CrawlDb_Execute(QStringLiteral("INSERT INTO UrlBan (ProjectId, Url) VALUES (?, ?)"),
                        {projectId, entry});
    return projectId;
}

QVariant CrawlTestWorld::mainValue(const QString& sql, const QVariantList& values)
{
    return CrawlDb_Scalar(g_objDbMain(), sql, values);
}

QVariant CrawlTestWorld::queueValue(const QString& sql, const QVariantList& values)
{
    return CrawlDb_Scalar(g_objDbQueue(), sql, values);
}

QStringList CrawlTestWorld::mainColumn(const QString& sql, const QVariantList& values)
{
    return column(g_objDbMain(), sql, values);
}

QStringList CrawlTestWorld::queueColumn(const QString& sql, const QVariantList& values)
{
    return column(g_objDbQueue(), sql, values);
}

void CrawlTestWorld::startPool(int workers, double averageWait)
{
    g_udtSettings.NumberCrawlers = qint16(workers);
    g_udtSettings.AverageWait = averageWait;
    Crawlers_Init();
}

qint32 CrawlTestWorld::crawlSlowStartPage(TestHttpServer& server,
                                          int delayMs,
                                          const QByteArray& body,
                                          int workers)
{
    TestHttpRoute slow;
    slow.delayMs = delayMs;
    slow.body = body;
    server.addRoute("/", slow);
    const qint32 id = addProject(CrawlProject::at(server.url(QStringLiteral("/"))));
    startPool(workers);
    Crawl_StartProject(id, true);
    Crawl_Run();
    QSignalSpy requests(&server, &TestHttpServer::requestReceived);
    return server.requests().isEmpty() && !requests.wait(10000) ? 0 : id;
}

bool CrawlTestWorld::waitForCrawlEnd(qint32 projectId, int timeoutMs)
{
    QSignalSpy ticks(&CrawlerEvents::instance(), &CrawlerEvents::tickDone);
    const QDeadlineTimer deadline(timeoutMs);
    while (!Crawl_HasEnded(Crawl_CurrentActivity(projectId))) {
        if (deadline.hasExpired())
            return false;
        ticks.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

void CrawlTestWorld::unloadPool()
{
    Crawlers_Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
