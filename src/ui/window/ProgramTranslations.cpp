#include "ui/ProgramTranslations.h"

#include "foundation/ui/FormTranslation.h"
#include "shell/ui/WindowTranslations.h"
#include "ui/MainWindowTexts.h"
#include "ui/NewSiteWizardTexts.h"

namespace ProgramTranslations {

void install()
{
    WindowTranslations::install();
    FormTranslation::addProcedures(MainWindowTexts::procedures());
    FormTranslation::addProcedures(NewSiteWizardTexts::procedures());
}

} // namespace ProgramTranslations
