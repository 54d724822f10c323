#pragma once
#include <QWidget>

#include "ui/ProjectView.h"
class ProjectContext;

/// The main window's Filters tab: the ban list and the two parameter lists of the project.
class FiltersTab final : public QWidget, public ProjectView
{
    Q_OBJECT
public:
    explicit FiltersTab(ProjectContext& context, QWidget* parent = nullptr);

    void showProject(qint32 projectId, bool projectChanged) override;
    [[nodiscard]] bool writePending() override;

private:
    ProjectContext& m_context;
};
