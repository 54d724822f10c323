#pragma once
#include <QObject>

#include "ui/tabs/ProjectFieldControls.h"

class ProjectContext;
class ProjectTab;
class ProjectWindows;
class SettingsTab;
class WizardLauncher;

/// The project list's Add and Delete buttons and the project commands on the Project and Automation
/// tabs (main URL box left, "Add to list", the after-automation Test button, the URL-index check).
class ProjectListCommands final : public QObject
{
    Q_OBJECT
public:
    ProjectListCommands(ProjectContext& context,
                        WizardLauncher& wizard,
                        const ProjectTab& projectTab,
                        const SettingsTab& settingsTab,
                        QObject* parent = nullptr);

    /// The crawler watch window and the URL-index check window (not owned).
    void setWindows(ProjectWindows* windows) { m_windows = windows; }

    /// Add (asks whether to use the wizard) and Delete of the project list.
    void add();
    void remove();

    /// Adds a project through the new-site wizard and, when the wizard asks for it, starts crawling.
    void addViaWizard();

    /// "Add to list": the main URL into the project's URL list as a hand-made entry, unless it is there.
    void addMainUrlToList();

    /// The Test button: starts the after-automation command as typed, without waiting.
    void testAutoEndCommand();

    /// The URL-index check window for the current project, after a commit.
    void checkUrlIndex();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runWizard();
    void addBlankProject();
    void deleteFolder(qint32 projectId);
    void deleteRows(qint32 projectId);
    /// Guards a command against running again inside its own event loop; false when one runs.
    bool begin();

    ProjectContext& m_context;
    WizardLauncher& m_wizard;
    ProjectFieldControls m_controls;
    ProjectWindows* m_windows = nullptr;
    bool m_busy = false;
};
