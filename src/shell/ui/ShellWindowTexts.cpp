/*
 * Provides the translation procedures of the shell's three windows as pairs of an object name and
 * a procedure; two of the procedures are built from constant assignment tables.
 */
#include "shell/ui/ShellWindowTexts.h"

#include "shell/ui/AboutBox.h"
#include "shell/ui/OptionsDialog.h"
#include "shell/ui/SplashWindow.h"

namespace ShellWindowTexts {

namespace {

using namespace FormTranslation;

// Each entry names a control by its object name together with a text number. The names must match
// those that OptionsDialog sets, and the tab titles address positions 0 to 3 of SSTab1.
constexpr Assignment kOptionsDialog[] = {
    windowTitle(330),           tabTitle("SSTab1", 0, 372),     tabTitle("SSTab1", 1, 373),
    tabTitle("SSTab1", 2, 374), tabTitle("SSTab1", 3, 375),     text("Label1(20)", 53),
    text("Label1(0)", 331),     text("Label1(1)", 332),         text("Label1(2)", 333),
    text("Label1(3)", 334),     text("Label1(4)", 335),         text("Label1(5)", 336),
    text("Label1(6)", 337),     text("Label1(7)", 338),         text("Label1(8)", 339),
    text("Label1(28)", 366),    text("Label1(29)", 250),        text("Label1(14)", 341),
    text("Label1(16)", 342),    text("Label1(15)", 343),        text("Label1(17)", 344),
    text("Label1(19)", 345),    text("Label1(18)", 346),        text("Label1(21)", 356),
    text("Label1(9)", 347),     text("Label1(22)", 357),        text("Label1(23)", 358),
    text("Label1(24)", 359),    text("Label1(25)", 360),        text("Label1(26)", 361),
    text("Label1(10)", 350),    text("Label1(11)", 351),        text("Label1(12)", 352),
    text("Label1(13)", 353),    text("chkCrawlerOnStart", 340), text("chkUseStyleSheet", 348),
    text("chkCleanUrl", 348),   text("chkProxy", 348),          text("cmdCancel", 76),
    text("cmdOK", 75),          text("fraProxy", 349),
};

// The window title comes last here, while the options table gives it first; each entry stands on
// its own.
constexpr Assignment kAboutBox[] = {
    text("cmdOK", 75),
    text("cmdSysInfo", 79),
    windowTitle(83),
};

} // namespace

// Each key is the window's kObjectName constant, the same string the window sets as its object
// name, so key and window stay in step.
QList<WindowProcedure> procedures()
{
    // The splash window fills its labels itself: its procedure sets nothing.
    return {{QLatin1String(SplashWindow::kObjectName), [](QWidget&) {}},
            {QLatin1String(AboutBox::kObjectName), fromTable(kAboutBox)},
            {QLatin1String(OptionsDialog::kObjectName), fromTable(kOptionsDialog)}};
}

} // namespace ShellWindowTexts
