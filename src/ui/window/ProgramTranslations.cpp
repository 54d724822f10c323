/*
 * Registers the window libraries' translation procedures first, then those of the main window and
 * the new-site wizard, through FormTranslation.
 */
#include "ui/window/ProgramTranslations.h"

#include "foundation/ui/FormTranslation.h"
#include "shell/ui/WindowTranslations.h"
#include "ui/window/MainWindowTexts.h"
#include "ui/wizard/NewSiteWizardTexts.h"

namespace ProgramTranslations {

void install()
{
    WindowTranslations::install();
    FormTranslation::addProcedures(MainWindowTexts::procedures());
    FormTranslation::addProcedures(NewSiteWizardTexts::procedures());
}

} // namespace ProgramTranslations
