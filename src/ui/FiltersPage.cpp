/*
 * A project view that ignores the project it is shown and reports nothing pending.
 */
#include "ui/FiltersPage.h"

#include "ui/ProjectContext.h"

FiltersPage::FiltersPage(ProjectContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
}

void FiltersPage::showProject(qint32 projectId, bool projectChanged)
{
    Q_UNUSED(projectId);
    Q_UNUSED(projectChanged);
}

bool FiltersPage::writePending()
{
    // Returning true lets ProjectBinder::commit count this view as stored.
    return true;
}
