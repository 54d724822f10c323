/*
 * Maps the watch window's caption, labels, buttons, menu actions and grid headers, found by object
 * name, to text numbers under the window's object name.
 */
#include "crawler/ui/CrawlWatchWindowTexts.h"

#include "crawler/ui/CrawlWatchWindow.h"

namespace CrawlWatchWindowTexts {

namespace {

using namespace FormTranslation;

// Each name here must match an object name set in `buildControls`; actions are looked up inside
// `mnuContextAbort`.
constexpr Assignment kWatchWindow[] = {
    windowTitle(202),
    text("Label1(0)", 203),
    text("Label1(1)", 218),
    text("Label1(2)", 217),
    text("Label1(3)", 242),
    text("cmdPause", 204),
    text("cmdRestart", 205),
    text("cmdClearQueue", 207),
    text("cmdHide", 208),
    text("cmdAbortReport", 241),
    action("mnuContextAbort", "mnuCtxAbort(1)", 243),
    action("mnuContextAbort", "mnuCtxAbort(2)", 244),
    headerColumn("tdgCrawlers", 0, 209),
    headerColumn("tdgCrawlers", 1, 210),
    headerColumn("tgbQueue", 0, 211),
    headerColumn("tgbQueue", 1, 212),
    headerColumn("tgbQueue", 2, 213),
    headerColumn("tgbAbort", 0, 214),
    headerColumn("tgbAbort", 1, 215),
    headerColumn("tgbAbort", 2, 216),
};

} // namespace

QList<WindowProcedure> procedures()
{
    return {{QLatin1String(CrawlWatchWindow::kObjectName), fromTable(kWatchWindow)}};
}

} // namespace CrawlWatchWindowTexts
