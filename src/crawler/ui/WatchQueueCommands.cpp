#include "crawler/ui/WatchQueueCommands.h"

#include <QList>
#include <QSqlQuery>

#include "crawler/CrawlerPool.h"
#include "foundation/SqlDatabase.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"

namespace {

constexpr int kRetryPriority = 9999;

QList<qint32> queuedProjects()
{
    QList<qint32> projects;
    QSqlQuery query = Connections::query(Connections::queue(),
                                         QStringLiteral("SELECT DISTINCT ProjectId FROM [TAB]CrawlerQueue"));
    while (query.next())
        projects.append(SqlValues::nzLong(query.value(0)));
    return projects;
}

} // namespace

void WatchQueueCommands::deleteWholeQueue()
{
    // A worker's page in work is an entry of its project; the workers learn of the clear through them.
    const QList<qint32> projects = queuedProjects();
    // No queue row has project 0: this releases the prefetch buffer and forgets the recently added URLs.
    CrawlerQueue::remove(0, QString());
    Connections::executeQueue(QStringLiteral("DELETE FROM [TAB]CrawlerQueue"));
    for (qint32 projectId : projects)
        CrawlerPool::forgetProject(projectId);
}

void WatchQueueCommands::retryAborted(qint32 crawlerQueueId)
{
    Connections::executeQueue(
        QStringLiteral("UPDATE [TAB]CrawlerQueue SET State = ?, Priority = ?, ErrorCount = 0 "
                       "WHERE CrawlerQueueId = ?"),
        {QueueState::Waiting, kRetryPriority, crawlerQueueId});
}

void WatchQueueCommands::retryAllAborted()
{
    Connections::executeQueue(
        QStringLiteral("UPDATE [TAB]CrawlerQueue SET State = ?, Priority = ?, ErrorCount = 0 "
                       "WHERE State = ?"),
        {QueueState::Waiting, kRetryPriority, QueueState::Aborted});
}
