#pragma once
#include <QList>

#include "foundation/ui/FormTranslation.h"

/// Text table of the new-site wizard (`NewSiteWizard`): its caption, navigation buttons, the captions of
/// its pages' controls and the check boxes of the extension groups.
namespace NewSiteWizardTexts {

/// The window's translation procedure, for `FormTranslation::addProcedures`.
QList<FormTranslation::WindowProcedure> procedures();

} // namespace NewSiteWizardTexts
