#pragma once
#include <QList>

#include "foundation/ui/FormTranslation.h"

/// Text tables of the foundation windows: `NoticeWindow` and `ProgressWindow`.
namespace FoundationWindowTexts {

/// The translation procedures of these windows, for `FormTranslation::addProcedures`.
QList<FormTranslation::WindowProcedure> procedures();

} // namespace FoundationWindowTexts
