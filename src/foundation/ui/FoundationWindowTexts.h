#pragma once
#include <QList>

#include "foundation/ui/FormTranslation.h"

/// Text tables of the foundation windows: the notice window (frmShortMsg) and the progress window
/// (frmSmallStatus).
namespace FoundationWindowTexts {

/// The translation procedures of these windows, for `FormTranslation::addProcedures`.
QList<FormTranslation::WindowProcedure> procedures();

} // namespace FoundationWindowTexts
