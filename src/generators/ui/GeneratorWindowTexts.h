#pragma once
#include <QList>

#include "foundation/ui/FormTranslation.h"

/// Text tables of the generator windows: the Generate dialog (frmGenerate) and the template chooser
/// (frmExportFormat).
namespace GeneratorWindowTexts {

/// The translation procedures of these windows, for `FormTranslation::addProcedures`.
QList<FormTranslation::WindowProcedure> procedures();

} // namespace GeneratorWindowTexts
