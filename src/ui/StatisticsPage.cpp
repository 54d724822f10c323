/*
 * A project view that ignores the project it is shown; writePending always returns true, so commit
 * counts it as stored.
 */
#include "ui/StatisticsPage.h"

#include "ui/ProjectContext.h"

StatisticsPage::StatisticsPage(ProjectContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
}

void StatisticsPage::showProject(qint32 projectId, bool projectChanged)
{
    Q_UNUSED(projectId);
    Q_UNUSED(projectChanged);
}

bool StatisticsPage::writePending()
{
    return true;
}
