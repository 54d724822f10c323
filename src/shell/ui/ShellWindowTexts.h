#pragma once
#include <QList>

#include "foundation/ui/FormTranslation.h"

/// Text tables of the shell's windows: the splash window (frmSplash) and the about box (frmAbout).
namespace ShellWindowTexts {

/// The translation procedures of these windows, for `FormTranslation::addProcedures`.
QList<FormTranslation::WindowProcedure> procedures();

} // namespace ShellWindowTexts
