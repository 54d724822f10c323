#include "ui/ProgramWiring.h"

#include "foundation/Settings.h"
#include "ui/FtpTab.h"
#include "ui/MainWindow.h"
#include "ui/ProgramAutoRun.h"
#include "ui/ProgramCommands.h"
#include "ui/ProgramPublishing.h"
#include "ui/ProjectListCommands.h"
#include "ui/SettingsTab.h"
#include "ui/UrlListTab.h"

void ProgramWiring::wire(MainWindow& window, ProgramPublishing& publishing, ProgramAutoRun& autoRun)
{
    publishing.attach(window);
    window.programCommands().setPublishing(&publishing);
    window.settingsTab().ftpTab().setActions(&publishing);
    window.projectListCommands().setWindows(&publishing);
    MainWindowHooks& hooks = window.hooks();
    hooks.startAutoRun = [&autoRun] { autoRun.start(); };
    hooks.showLastProject = [&window] {
        window.urlListTab().markSortColumn(Settings::current().UrlSortColumn);
    };
    hooks.buildPageTools = [&window] { window.urlListTab().buildPageTools(); };
    hooks.refreshUrlList = [&window] { window.urlListTab().refresh(); };
}
