#pragma once
#include <QWidget>

#include "ui/ProjectView.h"
class ProjectContext;

/// The main window's URL list tab: the project's URLs, their details, search and checks.
class UrlListPage final : public QWidget, public ProjectView
{
    Q_OBJECT
public:
    explicit UrlListPage(ProjectContext& context, QWidget* parent = nullptr);

    void showProject(qint32 projectId, bool projectChanged) override;
    [[nodiscard]] bool writePending() override;

private:
    ProjectContext& m_context;
};
