#pragma once
#include <QList>

#include "foundation/ui/FormTranslation.h"

/// Text table of the crawler watch window (`CrawlWatchWindow`): its caption, labels, buttons, grid columns
/// and context menu.
namespace CrawlWatchWindowTexts {

/// The window's translation procedure, for `FormTranslation::addProcedures`.
QList<FormTranslation::WindowProcedure> procedures();

} // namespace CrawlWatchWindowTexts
