/*
 * A project view that ignores the project it is shown and reports nothing pending, so commit
 * counts it as stored.
 */
#include "ui/UrlListTab.h"

#include "ui/ProjectContext.h"

UrlListTab::UrlListTab(ProjectContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
}

void UrlListTab::showProject(qint32 projectId, bool projectChanged)
{
    Q_UNUSED(projectId);
    Q_UNUSED(projectChanged);
}

bool UrlListTab::writePending()
{
    return true;
}
