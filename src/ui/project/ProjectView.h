#pragma once
#include <QtGlobal>

/// A view of the current project's rows (filter lists, URL list, statistics) that the project binder
/// keeps in step with the project list.
class ProjectView
{
public:
    virtual ~ProjectView() = default;

    /// A project became current (0: none). `projectChanged` is false when the same project is shown
    /// again (after a commit or a refresh).
    virtual void showProject(qint32 projectId, bool projectChanged) = 0;

    /// Writes the rows still being edited in the view; false when one could not be stored (the user was
    /// told why).
    [[nodiscard]] virtual bool writePending() = 0;
};
