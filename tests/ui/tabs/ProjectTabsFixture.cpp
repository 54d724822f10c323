/*
 * Builds a test main window that hosts the real Project and Settings tabs and wires them to a
 * ProjectBinder and to ProjectListCommands. Outside effects are replaced by recording or scripted
 * objects whose members the tests read: FTP jobs, extra windows, the new-site wizard and two extra
 * views. TabsWindow is its own ProjectContext, so the tabs and commands ask it for the current
 * project, for reloads and for commits. The fixture creates a fresh window after the store setup
 * and destroys it before the store teardown.
 */
#include "ui/tabs/ProjectTabsFixture.h"

#include <QSqlQuery>
#include <QVBoxLayout>

#include "foundation/SqlValues.h"
#include "publish/FtpSettings.h"
#include "store/Connections.h"
#include "ui/tabs/FtpTab.h"

void RecordingFtpActions::uploadSitemaps(qint32 projectId, SitemapUpload upload)
{
    // The host is read from the database when the job starts, so it shows what was saved by that
    // moment.
    const FtpSettings stored(SqlValues::nzString(
        Connections::scalar(Connections::main(),
                            QStringLiteral("SELECT FtpSettings FROM Projects WHERE ProjectId = ?"),
                            {projectId})));
    // Example: a test-file upload for project 3 whose settings hold Host=ftp.example.com records
    // "test file 3 ftp.example.com".
    jobs << QStringLiteral("%1 %2 %3")
                .arg(upload == SitemapUpload::TestFile ? QStringLiteral("test file")
                                                       : QStringLiteral("sitemaps"))
                .arg(projectId)
                .arg(stored.value(QStringLiteral("Host")));
}

TabsWindow::TabsWindow()
    : tabs(new QTabWidget(this))
    , projectTab(new ProjectTab(*this, this))
    , settingsTab(new SettingsTab(*this, this))
    , binder(*projectTab, *settingsTab)
    , commands(*this, wizard, *projectTab, *settingsTab)
{
    setObjectName(QStringLiteral("frmMain"));
    tabs->setObjectName(QStringLiteral("SSTab1"));
    tabs->addTab(projectTab, QStringLiteral("Project"));
    tabs->addTab(settingsTab, QStringLiteral("Settings"));
    // Three empty pages complete the five tabs after Project and Settings.
    for (const char* caption : {"Filters", "URL list", "Statistics"})
        tabs->addTab(new QWidget, QString::fromLatin1(caption));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs);
    resize(760, 560);
    binder.addView(&filters);
    binder.addView(&statistics, ProjectBinder::ViewKind::Report);
    settingsTab->ftpTab().setActions(&ftpJobs);
    commands.setWindows(&windows);
}

void TabsWindow::reloadProjects(qint32 selectProjectId)
{
    QList<qint32> ids;
    QSqlQuery rows =
        Connections::query(Connections::main(),
                           QStringLiteral("SELECT ProjectId FROM Projects ORDER BY ProjectName, ProjectId"));
    while (rows.next())
        ids << SqlValues::nzLong(rows.value(0));
    // If the requested id is not in the table, the first project by name is chosen, or 0 when
    // there are no projects.
    select(ids.contains(selectProjectId) ? selectProjectId : ids.value(0, 0));
}

void TabsWindow::select(qint32 projectId)
{
    m_current = projectId;
    binder.reposition(projectId);
}

void TabsWindow::closeEvent(QCloseEvent* event)
{
    (void)binder.commit();
    event->accept();
}

void ProjectTabsTest::SetUp()
{
    StoreDataTest::SetUp();
    m_window = std::make_unique<TabsWindow>();
}

void ProjectTabsTest::TearDown()
{
    // The window is destroyed first, while the store it was built on still exists.
    m_window.reset();
    StoreDataTest::TearDown();
}

QVariant ProjectTabsTest::projectValue(qint32 projectId, const char* column) const
{
    return mainValue(QStringLiteral("SELECT ") + QString::fromLatin1(column)
                         + QStringLiteral(" FROM Projects WHERE ProjectId = ?"),
                     {projectId});
}
