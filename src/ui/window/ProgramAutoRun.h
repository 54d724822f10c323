#pragma once
#include <memory>

#include "ui/autorun/AutoRun.h"

class MainWindow;
class ProgramPublishing;
struct StartupSteps;

/// The unattended run on the program's main window: the panel, the project list and the crawler watch
/// window are the main window's; the statistics, the publishing runs and the after-automation command
/// are the program's.
class ProgramAutoRun final : public AutoRunWindow
{
public:
    ProgramAutoRun(MainWindow& window, ProgramPublishing& publishing);
    ~ProgramAutoRun() override;

    /// Starts the run; its logs go beside the debug log.
    void start();

    /// A run that the start-up sequence refuses writes the reason into a run log of its own.
    static void attachTo(StartupSteps& steps);

    void enterAutomation() override;
    void setAutomationStatus(const QString& text) override;
    void showCrawlProgress(bool shown) override;
    void selectProject(qint32 projectId) override;
    void clearCrawlerQueue() override;
    void finishRun() override;
    QObject* waitGuard() override;

private:
    MainWindow& m_window;
    ProgramPublishing& m_publishing;
    std::unique_ptr<AutoRun> m_run;
};
