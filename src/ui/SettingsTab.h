#pragma once
#include <QWidget>

class ProjectContext;

/// The main window's Settings tab with its General, FTP and Automation pages.
class SettingsTab final : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsTab(ProjectContext& context, QWidget* parent = nullptr);

private:
    ProjectContext& m_context;
};
