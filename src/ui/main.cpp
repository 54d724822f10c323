#include <QApplication>

#include "foundation/AppInfo.h"
#include "foundation/BusyPointer.h"
#include "foundation/Prompter.h"
#include "foundation/SystemInfo.h"
#include "foundation/ui/WidgetPrompter.h"
#include "shell/StartupSequence.h"
#include "shell/ui/SplashWindow.h"
#include "store/Connections.h"
#include "ui/window/MainWindow.h"
#include "ui/window/ProgramAutoRun.h"
#include "ui/window/ProgramPublishing.h"
#include "ui/window/ProgramTranslations.h"
#include "ui/window/ProgramWiring.h"
#include "ui/wizard/NewSiteWizardLauncher.h"

int main(int argc, char* argv[])
{
    // Before any thread starts: local-time conversions then read the zone file once.
    SystemInfo::pinTimeZone();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarrimondel"));
    // Known this early so that nothing waits on a question; the start-up sequence sets and logs it again.
    AppInfo::setAutomated(AppInfo::commandLineIsAutomated(QApplication::arguments()));
    // Installed before any window; in "/AUTO" the prompter in use stays the unattended one by itself.
    Prompt::WidgetPrompter prompter;
    Prompt::install(&prompter);
    BusyPointer::setHandler([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    ProgramTranslations::install();

    int code = 1;
    {
        ProgramPublishing publishing;
        NewSiteWizardLauncher wizard(publishing);
        MainWindow window(wizard, publishing);
        ProgramAutoRun autoRun(window, publishing);
        ProgramWiring::wire(window, publishing, autoRun);
        StartupSteps steps;
        steps.arguments = QApplication::arguments();
        SplashWindow::attachTo(steps);
        ProgramAutoRun::attachTo(steps);
        if (window.load(steps)) {
            window.show();
            code = QApplication::exec();
        }
    }
    // Closed here, while their cached statements still exist to be finalised first: left to the end of
    // the process, the connections would never be closed.
    Connections::close();
    BusyPointer::setHandler({});
    Prompt::install(nullptr);
    return code;
}
