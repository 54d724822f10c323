#pragma once
#include <QObject>

class ProjectContext;
class WizardLauncher;
class QWidget;

/// The project list's Add and Delete buttons and the project commands on the Project and Automation
/// tabs (main URL box left, "Add to list", the after-automation Test button, the URL-index check).
class ProjectListCommands final : public QObject
{
    Q_OBJECT
public:
    /// `tabs` holds the tab pages' controls, found by their object names.
    ProjectListCommands(ProjectContext& context,
                        WizardLauncher& wizard,
                        QWidget& tabs,
                        QObject* parent = nullptr);

    /// Add (asks whether to use the wizard) and Delete of the project list.
    void add();
    void remove();

private:
    ProjectContext& m_context;
    WizardLauncher& m_wizard;
    QWidget& m_tabs;
};
