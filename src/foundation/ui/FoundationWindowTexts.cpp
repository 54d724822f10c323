#include "foundation/ui/FoundationWindowTexts.h"

#include "foundation/ui/NoticeWindow.h"
#include "foundation/ui/ProgressWindow.h"

namespace FoundationWindowTexts {

namespace {

using namespace FormTranslation;

constexpr Assignment kNoticeWindow[] = {text("cmdOK", 75)};

// Every operation that shows the progress window sets its own caption before it shows it.
constexpr Assignment kProgressWindow[] = {windowTitle(380)};

} // namespace

QList<WindowProcedure> procedures()
{
    return {{QLatin1String(NoticeWindow::kObjectName), fromTable(kNoticeWindow)},
            {QLatin1String(ProgressWindow::kObjectName), fromTable(kProgressWindow)}};
}

} // namespace FoundationWindowTexts
