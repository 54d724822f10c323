#include <QApplication>
#include <QMainWindow>

#include "foundation/AppInfo.h"
#include "foundation/Prompter.h"
#include "foundation/ui/WidgetPrompter.h"
#include "shell/StartupSequence.h"
#include "shell/ui/SplashWindow.h"
#include "shell/ui/WindowTranslations.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarrimondel"));
    // Known this early so that nothing waits on a question; the start-up sequence sets and logs it again.
    AppInfo::setAutomated(AppInfo::commandLineIsAutomated(QApplication::arguments()));
    // Installed before any window; in "/AUTO" the prompter in use stays the unattended one by itself.
    Prompt::WidgetPrompter prompter;
    Prompt::install(&prompter);

    WindowTranslations::install();
    StartupSteps steps;
    steps.arguments = QApplication::arguments();
    SplashWindow::attachTo(steps);
    if (!StartupSequence::run(steps)) {
        Prompt::install(nullptr);
        return 1;
    }

    QMainWindow window;
    window.setObjectName(QStringLiteral("frmMain"));
    window.setWindowTitle(QStringLiteral("Quarrimondel ") + AppInfo::version());
    window.resize(1000, 700);
    window.show();
    const int code = QApplication::exec();
    Prompt::install(nullptr);
    return code;
}
