#pragma once
#include <QWidget>

#include "ui/ProjectView.h"
class ProjectContext;

/// The main window's URL list tab: the project's URLs, their details, search and checks.
class UrlListTab final : public QWidget, public ProjectView
{
    Q_OBJECT
public:
    explicit UrlListTab(ProjectContext& context, QWidget* parent = nullptr);

    void showProject(qint32 projectId, bool projectChanged) override;
    [[nodiscard]] bool writePending() override;

private:
    ProjectContext& m_context;
};
