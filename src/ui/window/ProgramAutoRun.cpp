/*
 * Connects the unattended run to the main window and to the program's publishing. start fills an
 * AutoRunWork with callbacks for the statistics report, the silent logged sitemap and URL-list
 * runs, the after-automation command and the crawl activity query. It hands that work and itself
 * to an AutoRun, which calls back through the overridden window methods, and those methods forward
 * to the MainWindow reference. attachTo is static and only sets the refusal handler on the
 * start-up steps.
 */
#include "ui/window/ProgramAutoRun.h"

#include <QFileInfo>

#include "crawler/ui/CrawlWatchWindow.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "generators/StatisticsReport.h"
#include "shell/StartupSequence.h"
#include "ui/autorun/AutoEndCommand.h"
#include "ui/window/MainWindow.h"
#include "ui/window/ProgramPublishing.h"

ProgramAutoRun::ProgramAutoRun(MainWindow& window, ProgramPublishing& publishing)
    : m_window(window)
    , m_publishing(publishing)
{
}

ProgramAutoRun::~ProgramAutoRun() = default;

void ProgramAutoRun::start()
{
    AutoRunWork work;
    // A failed statistics write is only logged at level 1. The lambda returns nothing, so AutoRun
    // never sees the failure.
    work.makeStatistics = [](qint32 projectId) {
        const WriteResult written = StatisticsReport::write(projectId);
        if (!written.ok())
            Log::write(QStringLiteral("Auto_Sitemap"), written.detail, 1);
    };
    // Silent and logged: the project's own FTP settings decide upload and ping.
    SitemapGenerateFlags flags;
    flags.silent = true;
    flags.log = true;
    // flags is captured by value, so every call gets silent and log set. this is captured too, and
    // the lambdas live inside m_run, which this object owns.
    work.generateSitemap = [this, flags](qint32 projectId) {
        m_publishing.generateSitemap(projectId, flags);
    };
    work.generateUrlList = [this, flags](qint32 projectId) {
        m_publishing.generateUrlList(projectId, flags);
    };
    // Success becomes code 0 with an empty detail. A failure carries the error's code and detail
    // through.
    work.startCommand = [](const QString& command) {
        const Result<void> started = AutoEndCommand::start(command);
        if (started)
            return CommandStart{true, 0, {}};
        return CommandStart{false, started.error().code, started.error().detail};
    };
    work.crawlActivity = [](qint32 projectId) { return CrawlDriver::currentActivity(projectId); };
    // A second start replaces the earlier AutoRun and destroys it.
    m_run = std::make_unique<AutoRun>(*this, std::move(work));
    // Run logs go to the folder that holds the debug log file.
    m_run->start(QFileInfo(Log::filePath()).absolutePath());
}

void ProgramAutoRun::attachTo(StartupSteps& steps)
{
    steps.automationRefused = [](const QString& reason) {
        // Where whoever scheduled the run looks for what it did.
        AutoRunLog log;
        log.startSession(QFileInfo(Log::filePath()).absolutePath(), Clock::now());
        log.write(reason);
    };
}

void ProgramAutoRun::enterAutomation()
{
    m_window.enterAutomation();
}

void ProgramAutoRun::setAutomationStatus(const QString& text)
{
    m_window.setAutomationStatus(text);
}

void ProgramAutoRun::showCrawlProgress(bool shown)
{
    m_window.showAutomationProgress(shown);
}

void ProgramAutoRun::selectProject(qint32 projectId)
{
    m_window.reloadProjects(projectId);
}

void ProgramAutoRun::clearCrawlerQueue()
{
    // Without a watch window there is no queue to clear, and nothing happens.
    if (CrawlWatchWindow* watch = m_window.crawlWatchWindow())
        watch->clearQueue();
}

void ProgramAutoRun::finishRun()
{
    m_window.close();
}

QObject* ProgramAutoRun::waitGuard()
{
    return &m_window;
}
