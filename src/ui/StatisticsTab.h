/*
 * Declares the Statistics tab, a widget that is also a ProjectView, so ProjectBinder can show
 * projects in it and call it on commit.
 */
#pragma once
#include <QWidget>

#include "ui/ProjectView.h"
class ProjectContext;

/// The main window's Statistics tab: the project's reports.
class StatisticsTab final : public QWidget, public ProjectView
{
    Q_OBJECT
public:
    explicit StatisticsTab(ProjectContext& context, QWidget* parent = nullptr);

    void showProject(qint32 projectId, bool projectChanged) override;
    [[nodiscard]] bool writePending() override;

private:
    // Not owned; the context must outlive the tab.
    ProjectContext& m_context;
};
