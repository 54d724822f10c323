/*
 * Remembers the current project number and passes each change on to every registered view, then
 * asks all of them to write on commit.
 */
#include "ui/ProjectBinder.h"

#include "ui/ProjectTab.h"
#include "ui/ProjectView.h"
#include "ui/SettingsTab.h"

ProjectBinder::ProjectBinder(ProjectTab& projectTab, SettingsTab& settingsTab, QObject* parent)
    : QObject(parent)
    , m_projectTab(projectTab)
    , m_settingsTab(settingsTab)
{
}

void ProjectBinder::addView(ProjectView* view)
{
    m_views.append(view);
}

void ProjectBinder::reposition(qint32 projectId)
{
    // The flag is computed before the number is replaced: moving from 5 to 5 passes false.
    const bool changed = projectId != m_projectId;
    m_projectId = projectId;
    for (ProjectView* view : m_views)
        view->showProject(projectId, changed);
}

bool ProjectBinder::commit()
{
    bool stored = true;
    // The call comes before && so that every view writes even after an earlier one has failed.
    for (ProjectView* view : m_views)
        stored = view->writePending() && stored;
    return stored;
}
