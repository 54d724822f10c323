#pragma once
#include <QList>

#include "foundation/ui/FormTranslation.h"

/// Text tables of the shell's windows: `SplashWindow`, `AboutBox` and `OptionsDialog`.
namespace ShellWindowTexts {

/// The translation procedures of these windows, for `FormTranslation::addProcedures`.
QList<FormTranslation::WindowProcedure> procedures();

} // namespace ShellWindowTexts
