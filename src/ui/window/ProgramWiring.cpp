/*
 * Connects the main window to the publishing and unattended-run objects. It makes the window the
 * owner of boxes and notices, lets publishing attach to it, and gives the FTP tab and the project
 * list the publishing object. It then fills four of the window's hooks.
 */
#include "ui/window/ProgramWiring.h"

#include "foundation/Settings.h"
#include "foundation/ui/WindowOwner.h"
#include "ui/projectlist/ProjectListCommands.h"
#include "ui/tabs/FtpTab.h"
#include "ui/tabs/SettingsTab.h"
#include "ui/urllist/UrlListTab.h"
#include "ui/window/MainWindow.h"
#include "ui/window/ProgramAutoRun.h"
#include "ui/window/ProgramPublishing.h"

void ProgramWiring::wire(MainWindow& window, ProgramPublishing& publishing, ProgramAutoRun& autoRun)
{
    // Boxes and notices belong to the main window, never to a window that may close under them.
    WindowOwner::setMainWindow(&window);
    publishing.attach(window);
    window.settingsTab().ftpTab().setActions(&publishing);
    window.projectListCommands().setWindows(&publishing);
    // The hooks capture window and autoRun by reference, so both must outlive every call the
    // window makes through them.
    MainWindowHooks& hooks = window.hooks();
    hooks.startAutoRun = [&autoRun] { autoRun.start(); };
    hooks.showLastProject = [&window] {
        window.urlListTab().markSortColumn(Settings::current().UrlSortColumn);
    };
    hooks.buildPageTools = [&window] { window.urlListTab().buildPageTools(); };
    hooks.refreshUrlList = [&window] { window.urlListTab().refresh(); };
}
