/*
 * A project view that ignores the project it is shown and reports nothing pending.
 */
#include "ui/FiltersTab.h"

#include "ui/ProjectContext.h"

FiltersTab::FiltersTab(ProjectContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
}

void FiltersTab::showProject(qint32 projectId, bool projectChanged)
{
    Q_UNUSED(projectId);
    Q_UNUSED(projectChanged);
}

bool FiltersTab::writePending()
{
    // Returning true lets ProjectBinder::commit count this view as stored.
    return true;
}
