/*
 * Maps window object names to tables of interface-text numbers that FormTranslation applies to
 * controls by their object names. procedures() returns two entries, one for the Generate dialog
 * and one for the template chooser.
 */
#include "generators/ui/GeneratorWindowTexts.h"

#include "generators/ui/GenerateDialog.h"
#include "generators/ui/TemplateChooserDialog.h"

namespace GeneratorWindowTexts {

namespace {

using namespace FormTranslation;

// The two parts of the Generate dialog share their wording but for the search engine of the ping.
constexpr Assignment kGenerateDialog[] = {
    windowTitle(760),
    text("chkSitemap", 751),
    text("Label1", 752),
    text("chkSitemapOpen", 753),
    text("chkSitemapFtp", 754),
    text("chkSitemapPing", 755),
    toolTip("btnSitemapFile", 756),
    text("chkUrllist", 757),
    text("Label2", 752),
    text("chkUrllistOpen", 753),
    text("chkUrllistFtp", 754),
    text("chkUrllistPing", 758),
    text("cmdGo", 759),
    text("cmdCancel", 76),
};

// Text assignments for the template chooser's title, label and two buttons.
constexpr Assignment kTemplateChooser[] = {
    windowTitle(270),
    text("Label1", 271),
    text("cmdOK", 272),
    text("cmdCancel", 76),
};

} // namespace

// Keyed by each dialog's kObjectName, the same string the dialog gives itself with setObjectName.
QList<WindowProcedure> procedures()
{
    return {{QLatin1String(GenerateDialog::kObjectName), fromTable(kGenerateDialog)},
            {QLatin1String(TemplateChooserDialog::kObjectName), fromTable(kTemplateChooser)}};
}

} // namespace GeneratorWindowTexts
