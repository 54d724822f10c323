#pragma once
#include <QList>

#include "foundation/ui/FormTranslation.h"

/// Text table of the main window (`MainWindow`): captions of its controls and tabs, the URL grid's columns,
/// the items of its menus, toolbar and URL action menu, and the tooltip of the "show all" check box.
namespace MainWindowTexts {

/// The window's translation procedure, for `FormTranslation::addProcedures`.
QList<FormTranslation::WindowProcedure> procedures();

} // namespace MainWindowTexts
