#pragma once
#include <memory>
#include <utility>

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include "store/StoreDataFixture.h"
#include "support/RecordingPrompter.h"
#include "ui/project/ProjectContext.h"
#include "ui/urllist/UrlListTab.h"

class QAction;
class QPushButton;
class QTableView;

/// The main window as the URL list tab sees it: one current project; a commit writes the tab's pending
/// rows, as the binder does.
class UrlListTestContext final : public ProjectContext
{
public:
    qint32 currentProjectId() const override { return projectId; }

    bool commit() override
    {
        ++commits;
        return view ? view->writePending() : true;
    }

    void reloadProjects(qint32) override {}

    void showTab(MainTab) override {}

    void reshowProject() override { ++reshows; }

    qint32 projectId = 0;
    ProjectView* view = nullptr;
    int commits = 0;
    int reshows = 0;
};

/// A URL row as a test writes it.
struct TestUrl
{
    explicit TestUrl(QString address,
                     int manualFlag = 0,
                     int includeFlag = -1,
                     int crawlFlag = -1,
                     double priorityValue = 0.5,
                     int frequencyDays = 30,
                     QString pageTitle = {})
        : url(std::move(address))
        , manual(manualFlag)
        , include(includeFlag)
        , crawl(crawlFlag)
        , priority(priorityValue)
        , frequency(frequencyDays)
        , title(std::move(pageTitle))
    {
    }

    QString url;
    int manual = 0;
    int include = -1;
    int crawl = -1;
    double priority = 0.5;
    int frequency = 30;
    QString title;
};

/// The URL list tab over a fresh test database with one project, prompts recorded.
class UrlListTabTest : public StoreDataTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// Adds a row with its hash as the URL store makes it; its `UrlId`.
    qint64 addUrl(const TestUrl& url);

    /// Creates the tab (shown, 900 x 600) on the project.
    void openTab();

    QPushButton* button(const QString& name) const;
    QAction* bulkAction(const QString& key) const;
    QTableView* grid() const;

    /// The grid's rows as their URLs, top to bottom.
    QStringList shownUrls() const;
    /// The URLs of the selected rows, top to bottom.
    QStringList selectedUrls() const;
    QString currentUrl() const;

    /// Selects these rows (by URL) and makes the first current.
    void selectUrls(const QStringList& urls);

    /// A column of the row of a URL.
    QVariant urlValue(const QString& url, const QString& column) const;

    /// Texts of the open timed notices; they are closed.
    QStringList takeNotices() const;

    qint32 m_project = 0;
    UrlListTestContext m_context;
    RecordingPrompter m_prompter;
    std::unique_ptr<UrlListTab> m_tab;
};

/// Stands in for the desktop: records every address handed to it.
class DesktopRecorder : public QObject
{
    Q_OBJECT
public:
    DesktopRecorder();
    ~DesktopRecorder() override;

    QList<QUrl> opened;

public slots:

    void open(const QUrl& url) { opened.append(url); }
};
