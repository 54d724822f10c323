/*
 * Pairs each FTP window's object name with its text table: the window title and the captions of
 * its named buttons and labels, given as text numbers.
 */
#include "publish/ui/FtpWindowTexts.h"

#include "publish/ui/FtpTestWindow.h"
#include "publish/ui/UploadWindow.h"

namespace FtpWindowTexts {

namespace {

using namespace FormTranslation;

// The names match the object names that the upload window gives its buttons and labels.
constexpr Assignment kUploadWindow[] = {
    windowTitle(302),
    text("cmdAbort", 28),
    text("cmdKill", 31),
    text("cmdCloseTest", 26),
    text("Label1", 303),
    text("Label2", 304),
};

// The test window is the upload window's twin without the file bars.
constexpr Assignment kTestWindow[] = {
    windowTitle(290),
    text("cmdAbort", 28),
    text("cmdKill", 31),
    text("cmdCloseTest", 26),
};

} // namespace

QList<WindowProcedure> procedures()
{
    return {{QLatin1String(UploadWindow::kObjectName), fromTable(kUploadWindow)},
            {QLatin1String(FtpTestWindow::kObjectName), fromTable(kTestWindow)}};
}

} // namespace FtpWindowTexts
