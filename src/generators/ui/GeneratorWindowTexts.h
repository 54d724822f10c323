#pragma once
#include <QList>

#include "foundation/ui/FormTranslation.h"

/// Text tables of the generator windows: `GenerateDialog` and `TemplateChooserDialog`.
namespace GeneratorWindowTexts {

/// The translation procedures of these windows, for `FormTranslation::addProcedures`.
QList<FormTranslation::WindowProcedure> procedures();

} // namespace GeneratorWindowTexts
