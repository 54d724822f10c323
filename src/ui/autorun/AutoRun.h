#pragma once
#include <functional>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>

#include "crawler/CrawlDriver.h"
#include "store/ProjectRecord.h"
#include "ui/autorun/AutoRunLog.h"

/// What the unattended run needs of the main window.
class AutoRunWindow
{
public:
    virtual ~AutoRunWindow() = default;

    /// Disables everything but the crawler watch command, shows the automation panel over the tabs and
    /// empties its status labels.
    virtual void enterAutomation() = 0;

    /// The panel's step line.
    virtual void setAutomationStatus(const QString& text) = 0;

    /// The panel's crawl bar: shown from 0 of 100, or hidden.
    virtual void showCrawlProgress(bool shown) = 0;

    /// The project list's current row moves to the project, so that the window shows it.
    virtual void selectProject(qint32 projectId) = 0;

    /// Empties the crawler queue of every project (the watch window's queue command).
    virtual void clearCrawlerQueue() = 0;

    /// The run is over: the main window closes and the program ends with status 0.
    virtual void finishRun() = 0;

    /// The object whose end stops every wait of the run (the main window).
    virtual QObject* waitGuard() = 0;
};

/// How starting the after-automation command went.
struct CommandStart
{
    bool started = false;
    int errorNumber = 0;
    QString errorText;
};

/// The work of the run's steps; the program passes the real work, tests record calls.
struct AutoRunWork
{
    /// Writes the project's general statistics report.
    std::function<void(qint32 projectId)> makeStatistics;
    /// Writes the sitemap silently, uploads and pings as the project says, logs its result lines.
    std::function<void(qint32 projectId)> generateSitemap;
    /// The same for the URL list.
    std::function<void(qint32 projectId)> generateUrlList;
    /// Starts the after-automation command without waiting for it.
    std::function<CommandStart(const QString& command)> startCommand;
    /// The crawl's current activity for the project.
    std::function<CrawlActivity(qint32 projectId)> crawlActivity;
    /// Pause after switching crawling on, so that workers and the watch window get going.
    double settleSeconds = 10;
    /// Pause between two steps.
    int tickMs = 2200;
};

/// The unattended run ("/AUTO"): every project marked for automation, in the project list's order, is
/// crawled, gets its statistics and sitemap (uploaded and pinged as the project says), its URL list when
/// wanted and its after-automation command; then the program ends. One step per tick of a timer that is
/// armed again after each step.
class AutoRun final : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        FirstProject = -1,
        ProjectStart = 1,
        WaitCrawl = 2,
        Sitemap = 3,
        UrlList = 4,
        EndCommand = 5,
        NextProject = 6,
        Finished = 99,
    };

    /// What a look at the crawl says.
    enum class CrawlVerdict
    {
        Crawling,
        Ended,
        CountFailed,
    };

    AutoRun(AutoRunWindow& window, AutoRunWork work, QObject* parent = nullptr);
    ~AutoRun() override;

    /// Enters the run: the window in automation mode, the logs started, the first tick armed.
    void start(const QString& logFolder);

    /// Runs the step of the current state; false once the run is finished.
    bool step();

    [[nodiscard]] State state() const { return m_state; }

    [[nodiscard]] const AutoRunLog& log() const { return m_log; }

    /// Done when crawling is off, or no worker is busy and none of the project's entries is waiting or
    /// taken; an entry count that failed ends the wait too, so that the run never waits for ever.
    [[nodiscard]] static CrawlVerdict judgeCrawl(const CrawlActivity& activity);

private:
    void onTick();
    bool firstProject();
    bool nextProject();
    bool findMarkedFrom(qsizetype position);
    void projectStart();
    bool waitCrawl();
    void sitemap();
    void urlList();
    void endCommand();
    void write(const QString& text);
    void status(int textNumber);

    AutoRunWindow& m_window;
    AutoRunWork m_work;
    AutoRunLog m_log;
    QTimer m_timer;
    bool m_inTick = false;
    State m_state = State::FirstProject;
    QVector<qint32> m_projects;
    qsizetype m_position = -1;
    ProjectRecord m_project;
};
