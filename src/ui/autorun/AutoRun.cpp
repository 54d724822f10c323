/*
 * Drives the unattended run as a state machine stepped by a single-shot timer: start arms the
 * timer, each onTick runs one step, and the timer is armed again only after that step returns, so
 * steps never overlap. For each project marked SimpleAutomation the steps are crawl start, waiting
 * for the crawl to end, statistics and sitemap, the optional URL list and the after-automation
 * command; then the next marked project starts. Progress goes through AutoRunLog into the session
 * and project logs, the AutoRunWindow shows the status, and the AutoRunWork callbacks do the
 * generating.
 */
#include "ui/autorun/AutoRun.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include "foundation/AutoLog.h"
#include "foundation/Clock.h"
#include "foundation/EventLoopWait.h"
#include "foundation/Files.h"
#include "foundation/SqlValues.h"
#include "foundation/Translator.h"
#include "store/Connections.h"

namespace {

QVariant projectField(qint32 projectId, const QString& column)
{
    // The column name comes from this file only; the project number is bound.
    return Connections::scalar(Connections::main(),
                               QStringLiteral("SELECT ") + column
                                   + QStringLiteral(" FROM Projects WHERE ProjectId = ?"),
                               {projectId});
}

void pumpEvents()
{
    // Lets the window repaint and handle pending events between the run's blocking steps.
    QCoreApplication::processEvents();
}

} // namespace

AutoRun::AutoRun(AutoRunWindow& window, AutoRunWork work, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_work(std::move(work))
{
    // Single-shot, so a new tick exists only once onTick arms the timer again after a step; a long
    // step cannot build up a backlog of ticks.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &AutoRun::onTick);
}

AutoRun::~AutoRun()
{
    // The installed log callback captures this; clearing it keeps later AutoLog reports from
    // reaching a destroyed object.
    AutoLog::install({});
}

AutoRun::CrawlVerdict AutoRun::judgeCrawl(const CrawlActivity& activity)
{
    // Crawling switched off ends the wait before the count is looked at, so a failed count (a
    // negative openEntries) matters only while crawling is on.
    if (!activity.crawling)
        return CrawlVerdict::Ended;
    if (activity.openEntries < 0)
        return CrawlVerdict::CountFailed;
    if (activity.workerBusy || activity.openEntries > 0)
        return CrawlVerdict::Crawling;
    return CrawlVerdict::Ended;
}

void AutoRun::start(const QString& logFolder)
{
    m_window.enterAutomation();
    m_state = State::FirstProject;
    m_log.startSession(logFolder, Clock::now());
    // What the generators and the upload report during the run goes into its logs too.
    AutoLog::install([this](const QString& text) { m_log.write(text); });
    m_timer.start(m_work.tickMs);
}

void AutoRun::onTick()
{
    // Steps pump the event loop, so a tick delivered during one is dropped rather than run nested.
    if (m_inTick)
        return;
    m_inTick = true;
    // A step can let events run that destroy this object; the guard pointer tells onTick to touch
    // no member afterwards.
    const QPointer<AutoRun> self(this);
    const bool goOn = step();
    if (self.isNull())
        return;
    m_inTick = false;
    // On finish the log callback is removed before the window ends the program.
    if (!goOn) {
        AutoLog::install({});
        m_window.finishRun();
        return;
    }
    m_timer.start(m_work.tickMs);
}

bool AutoRun::step()
{
    // Each case does one piece of work and picks the next state; WaitCrawl keeps its state until
    // the crawl has ended, so that case repeats once per tick.
    switch (m_state) {
    case State::FirstProject:
        m_state = firstProject() ? State::ProjectStart : State::Finished;
        break;
    case State::ProjectStart:
        projectStart();
        m_state = State::WaitCrawl;
        break;
    case State::WaitCrawl:
        m_state = waitCrawl() ? State::Sitemap : State::WaitCrawl;
        break;
    case State::Sitemap:
        sitemap();
        m_state = State::UrlList;
        break;
    case State::UrlList:
        urlList();
        m_state = State::EndCommand;
        break;
    case State::EndCommand:
        endCommand();
        m_state = State::NextProject;
        break;
    case State::NextProject:
        if (nextProject()) {
            // The next project is started in the same tick, so moving from one project to the next
            // costs no extra tick.
            projectStart();
            m_state = State::WaitCrawl;
        } else {
            m_state = State::Finished;
        }
        break;
    case State::Finished:
        break;
    }
    // Every working state is at most 6 and FirstProject is -1, so only Finished (99) gives false
    // and stops the timer.
    return int(m_state) <= 90;
}

bool AutoRun::firstProject()
{
    // Any crawl left running is paused and every queue emptied before the first project starts, so
    // the run begins from an idle crawler.
    CrawlDriver::pause();
    m_window.clearCrawlerQueue();
    status(645);
    pumpEvents();
    // The project list's order: by name, then by number.
    m_projects.clear();
    QSqlQuery ids =
        Connections::query(Connections::main(),
                           QStringLiteral("SELECT ProjectId FROM Projects ORDER BY ProjectName, ProjectId"));
    while (ids.next())
        m_projects.append(SqlValues::nzLong(ids.value(0)));
    return findMarkedFrom(0);
}

bool AutoRun::nextProject()
{
    status(645);
    return findMarkedFrom(m_position + 1);
}

bool AutoRun::findMarkedFrom(qsizetype position)
{
    for (qsizetype i = position; i < m_projects.size(); ++i) {
        if (SqlValues::nzLong(projectField(m_projects.at(i), QStringLiteral("SimpleAutomation"))) != 0) {
            m_position = i;
            m_window.selectProject(m_projects.at(i));
            return true;
        }
    }
    // Past the end, so a later nextProject finds nothing and the run finishes; with no marked
    // project at all the first step goes straight to Finished.
    m_position = m_projects.size();
    return false;
}

void AutoRun::projectStart()
{
    // m_position was set by a findMarkedFrom that returned true, so it indexes m_projects.
    const qint32 projectId = m_projects.at(m_position);
    m_project = ProjectRecord::orStandIn(projectId);
    // The project's autolog.txt is deleted before its first line, so it holds this run only.
    m_log.startProject(m_project.generalFileName(QStringLiteral("autolog.txt")));
    write(m_project.projectName());
    write(m_project.mainUrl());
    write(AutoRunLog::separator());
    write(QStringLiteral(" "));
    status(646);
    write(Translator::text(646));
    pumpEvents();

    m_window.clearCrawlerQueue();
    CrawlDriver::startProject(projectId, true);
    pumpEvents();
    m_window.showCrawlProgress(true);
    CrawlDriver::run();
    status(647);
    write(Translator::text(647));
    pumpEvents();
    // Workers and the watch window get going before the first look at the crawl.
    EventLoopWait::wait(m_work.settleSeconds, m_window.waitGuard());
}

bool AutoRun::waitCrawl()
{
    // A crawlActivity callback in the work replaces the crawler's own report, so tests can script
    // the crawl.
    const CrawlActivity activity = m_work.crawlActivity ? m_work.crawlActivity(m_project.projectId())
                                                        : CrawlDriver::currentActivity(m_project.projectId());
    switch (judgeCrawl(activity)) {
    case CrawlVerdict::Crawling:
        // False keeps the state at WaitCrawl, so the crawl is looked at again after the next
        // tickMs.
        return false;
    case CrawlVerdict::CountFailed:
        write(QStringLiteral("The crawler queue could not be counted; the crawl is taken as ended."));
        break;
    case CrawlVerdict::Ended:
        break;
    }
    // Pausing here leaves the crawler idle for the report steps and for the next project.
    CrawlDriver::pause();
    m_window.showCrawlProgress(false);
    return true;
}

void AutoRun::sitemap()
{
    const qint32 projectId = m_project.projectId();
    // Each work callback is optional; an unset one skips that work, but its status and log lines
    // still appear.
    if (m_work.makeStatistics)
        m_work.makeStatistics(projectId);
    // The report file's text is logged line by line as splitLines breaks it.
    write(Files::readAll(m_project.statFileName(true)));
    write(QStringLiteral(" "));
    status(648);
    write(Translator::text(648));
    pumpEvents();
    if (m_work.generateSitemap)
        m_work.generateSitemap(projectId);
    write(AutoRunLog::separator());
}

void AutoRun::urlList()
{
    const qint32 projectId = m_project.projectId();
    // A project without SimpleAutomationY skips the URL list entirely, with no blank line or
    // separator.
    if (SqlValues::nzLong(projectField(projectId, QStringLiteral("SimpleAutomationY"))) == 0)
        return;
    write(QStringLiteral(" "));
    status(190);
    write(Translator::text(190));
    pumpEvents();
    if (m_work.generateUrlList)
        m_work.generateUrlList(projectId);
    write(AutoRunLog::separator());
}

void AutoRun::endCommand()
{
    write(QStringLiteral(" "));
    const QString command = projectField(m_project.projectId(), QStringLiteral("AutoEndCommand")).toString();
    // An empty or Null AutoEndCommand logs only the blank line and the separator.
    if (!command.isEmpty()) {
        write(QStringLiteral("Executing: ") + command);
        // Without a startCommand callback the default CommandStart logs as "Result: Error 0 - "
        // with no text.
        const CommandStart result = m_work.startCommand ? m_work.startCommand(command) : CommandStart{};
        write(result.started
                  ? QStringLiteral("Result: OK")
                  : QStringLiteral("Result: Error %1 - %2").arg(result.errorNumber).arg(result.errorText));
    }
    write(AutoRunLog::separator());
}

void AutoRun::write(const QString& text)
{
    m_log.write(text);
}

void AutoRun::status(int textNumber)
{
    // Status lines are looked up by number in Translator, the same numbered texts the steps also
    // write to the log.
    m_window.setAutomationStatus(Translator::text(textNumber));
}
