#include "shell/ui/ShellWindowTexts.h"

namespace ShellWindowTexts {

namespace {

using namespace FormTranslation;

constexpr Assignment kAboutBox[] = {
    text("cmdOK", 75),
    text("cmdSysInfo", 79),
    windowTitle(83),
};

} // namespace

QList<WindowProcedure> procedures()
{
    // The splash window fills its labels itself: its procedure sets nothing.
    return {{QStringLiteral("frmSplash"), [](QWidget&) {}},
            {QStringLiteral("frmAbout"), fromTable(kAboutBox)}};
}

} // namespace ShellWindowTexts
