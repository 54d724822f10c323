#pragma once
#include <vector>

#include "ui/project/ProjectContext.h"
#include "ui/project/ProjectView.h"

/// The main window as the tab pages see it: a current project that the test chooses, a commit that
/// writes the views' pending rows (and is counted), and the views told of every project change.
class FakeProjectContext final : public ProjectContext
{
public:
    qint32 currentProjectId() const override { return projectId; }

    bool commit() override
    {
        ++commits;
        bool stored = true;
        for (ProjectView* view : views)
            stored = view->writePending() && stored;
        return stored;
    }

    void reloadProjects(qint32 selectProjectId) override { projectId = selectProjectId; }

    void showTab(MainTab tab) override { shownTab = int(tab); }

    void reshowProject() override
    {
        ++reshows;
        for (ProjectView* view : views)
            view->showProject(projectId, true);
    }

    /// The project list's current row moves to the project.
    void select(qint32 id)
    {
        const bool changed = id != projectId;
        projectId = id;
        for (ProjectView* view : views)
            view->showProject(id, changed);
    }

    qint32 projectId = 0;
    int commits = 0;
    int shownTab = -1;
    int reshows = 0;
    std::vector<ProjectView*> views;
};
