#include <QApplication>

#include "foundation/AppInfo.h"
#include "foundation/Prompter.h"
#include "foundation/ui/WidgetPrompter.h"
#include "shell/StartupSequence.h"
#include "ui/MainWindow.h"
#include "ui/NoWizardLauncher.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarrimondel"));
    // Known this early so that nothing waits on a question; the start-up sequence sets and logs it again.
    AppInfo::setAutomated(AppInfo::commandLineIsAutomated(QApplication::arguments()));
    // Installed before any window; in "/AUTO" the prompter in use stays the unattended one by itself.
    Prompt::WidgetPrompter prompter;
    Prompt::install(&prompter);

    // The new-site wizard is not part of this build yet.
    NoWizardLauncher wizard;
    int code = 1;
    {
        MainWindow window(wizard);
        StartupSteps steps;
        steps.arguments = QApplication::arguments();
        if (window.load(steps)) {
            window.show();
            code = QApplication::exec();
        }
    }
    Prompt::install(nullptr);
    return code;
}
