#pragma once
#include <QWidget>

class ProjectContext;

/// The main window's Project tab: the project's name, main URL and files.
class ProjectTab final : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectTab(ProjectContext& context, QWidget* parent = nullptr);

private:
    ProjectContext& m_context;
};
