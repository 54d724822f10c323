#include "foundation/ui/FoundationWindowTexts.h"

namespace FoundationWindowTexts {

namespace {

using namespace FormTranslation;

constexpr Assignment kNoticeWindow[] = {text("cmdOK", 75)};

// Every operation that shows the progress window sets its own caption before it shows it.
constexpr Assignment kProgressWindow[] = {windowTitle(380)};

} // namespace

QList<WindowProcedure> procedures()
{
    return {{QStringLiteral("frmShortMsg"), fromTable(kNoticeWindow)},
            {QStringLiteral("frmSmallStatus"), fromTable(kProgressWindow)}};
}

} // namespace FoundationWindowTexts
