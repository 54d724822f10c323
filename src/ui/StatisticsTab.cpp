/*
 * A project view that ignores the project it is shown; writePending always returns true, so commit
 * counts it as stored.
 */
#include "ui/StatisticsTab.h"

#include "ui/ProjectContext.h"

StatisticsTab::StatisticsTab(ProjectContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
}

void StatisticsTab::showProject(qint32 projectId, bool projectChanged)
{
    Q_UNUSED(projectId);
    Q_UNUSED(projectChanged);
}

bool StatisticsTab::writePending()
{
    return true;
}
