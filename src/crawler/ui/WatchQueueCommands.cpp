#include "crawler/ui/WatchQueueCommands.h"

#include <QList>
#include <QSqlQuery>

#include "crawler/CrawlerPool.h"
#include "foundation/modXDAO.h"
#include "store/CrawlDb.h"
#include "store/CrawlerQueue.h"

namespace {

constexpr int kRetryPriority = 9999;

QList<qint32> queuedProjects()
{
    QList<qint32> projects;
    QSqlQuery query =
        CrawlDb_Query(g_objDbQueue(), QStringLiteral("SELECT DISTINCT ProjectId FROM [TAB]CrawlerQueue"));
    while (query.next())
        projects.append(Db_NzLong(query.value(0)));
    return projects;
}

} // namespace

void Watch_DeleteWholeQueue()
{
    // A worker's page in work is an entry of its project; the workers learn of the clear through them.
    const QList<qint32> projects = queuedProjects();
    // No queue row has project 0: this releases the prefetch buffer and forgets the recently added URLs.
    Queue_Delete(0, QString());
    CrawlDb_ExecuteQueue(QStringLiteral("DELETE FROM [TAB]CrawlerQueue"));
    for (qint32 projectId : projects)
        Crawlers_ForgetProject(projectId);
}

void Watch_RetryAborted(qint32 crawlerQueueId)
{
    CrawlDb_ExecuteQueue(
        QStringLiteral("UPDATE [TAB]CrawlerQueue SET State = ?, Priority = ?, ErrorCount = 0 "
                       "WHERE CrawlerQueueId = ?"),
        {QueueState::Waiting, kRetryPriority, crawlerQueueId});
}

void Watch_RetryAllAborted()
{
    CrawlDb_ExecuteQueue(
        QStringLiteral("UPDATE [TAB]CrawlerQueue SET State = ?, Priority = ?, ErrorCount = 0 "
                       "WHERE State = ?"),
        {QueueState::Waiting, kRetryPriority, QueueState::Aborted});
}
