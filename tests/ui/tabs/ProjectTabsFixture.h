#pragma once
#include <QCloseEvent>
#include <QList>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>

#include "store/StoreDataFixture.h"
#include "ui/project/ProjectContext.h"
#include "ui/project/ProjectView.h"
#include "ui/project/ProjectWindows.h"
#include "ui/project/WizardLauncher.h"
#include "ui/projectlist/ProjectBinder.h"
#include "ui/projectlist/ProjectListCommands.h"
#include "ui/tabs/FtpTabActions.h"
#include "ui/tabs/ProjectTab.h"
#include "ui/tabs/SettingsTab.h"

/// A view that records what the binder asks of it.
class RecordingView final : public ProjectView
{
public:
    void showProject(qint32 projectId, bool projectChanged) override
    {
        shown << QStringLiteral("%1%2").arg(projectId).arg(projectChanged ? QStringLiteral("*") : QString());
    }

    bool writePending() override
    {
        ++writes;
        return true;
    }

    QStringList shown;
    int writes = 0;
};

/// The FTP jobs: each records the job and the host stored for the project when it started.
class RecordingFtpActions final : public FtpTabActions
{
public:
    void uploadSitemaps(qint32 projectId, SitemapUpload upload) override;

    void uploadVerifyGoogle(qint32 projectId) override { jobs << QStringLiteral("google %1").arg(projectId); }

    void uploadVerifyYahoo(qint32 projectId) override { jobs << QStringLiteral("yahoo %1").arg(projectId); }

    void showFtpTest() override { jobs << QStringLiteral("test window"); }

    QStringList jobs;
};

class RecordingWindows final : public ProjectWindows
{
public:
    void showCrawlWatch() override { calls << QStringLiteral("watch"); }

    void showUrlIndexCheck(qint32 projectId) override { calls << QStringLiteral("check %1").arg(projectId); }

    QStringList calls;
};

/// The wizard: answers each run with the next scripted outcome (cancelled when none is left).
class ScriptedWizard final : public WizardLauncher
{
public:
    WizardOutcome runNewSiteWizard(QWidget*) override
    {
        ++runs;
        return outcomes.isEmpty() ? WizardOutcome{} : outcomes.takeFirst();
    }

    QList<WizardOutcome> outcomes;
    int runs = 0;
};

/// The main window as far as the project's tabs need it: the project list (by name, then number), the
/// five tabs with the Project and Settings pages, the binder with a URL list and a filter view, the
/// project commands; closing it commits.
class TabsWindow final : public QWidget, public ProjectContext
{
public:
    TabsWindow();

    qint32 currentProjectId() const override { return m_current; }

    bool commit() override { return binder.commit(); }

    void reloadProjects(qint32 selectProjectId) override;

    void showTab(MainTab tab) override { tabs->setCurrentIndex(int(tab)); }

    void reshowProject() override { binder.reshow(m_current); }

    /// The user picks a project in the list.
    void select(qint32 projectId);

    template <typename T> T* find(const char* name) const { return findChild<T*>(QString::fromLatin1(name)); }

    QTabWidget* tabs;
    ProjectTab* projectTab;
    SettingsTab* settingsTab;
    ProjectBinder binder;
    RecordingView filters;
    RecordingView statistics;
    RecordingFtpActions ftpJobs;
    RecordingWindows windows;
    ScriptedWizard wizard;
    ProjectListCommands commands;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    qint32 m_current = 0;
};

/// A fresh project database with the window above.
class ProjectTabsTest : public StoreDataTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// A column of the project's row.
    QVariant projectValue(qint32 projectId, const char* column) const;

    std::unique_ptr<TabsWindow> m_window;
};
