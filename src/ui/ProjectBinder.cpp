#include "ui/ProjectBinder.h"

#include "ui/ProjectPage.h"
#include "ui/ProjectView.h"
#include "ui/SettingsPage.h"

ProjectBinder::ProjectBinder(ProjectPage& projectPage, SettingsPage& settingsPage, QObject* parent)
    : QObject(parent)
    , m_projectPage(projectPage)
    , m_settingsPage(settingsPage)
{
}

void ProjectBinder::addView(ProjectView* view)
{
    m_views.append(view);
}

void ProjectBinder::reposition(qint32 projectId)
{
    const bool changed = projectId != m_projectId;
    m_projectId = projectId;
    for (ProjectView* view : m_views)
        view->showProject(projectId, changed);
}

bool ProjectBinder::commit()
{
    bool stored = true;
    for (ProjectView* view : m_views)
        stored = view->writePending() && stored;
    return stored;
}
