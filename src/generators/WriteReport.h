#pragma once
#include <QString>

#include "generators/WriteResult.h"

namespace WriteReport {

/// Tells the user and the debug log how a writer's run ended: skipped and repeated URLs are counted in the
/// log; a read failure ("Error: " and its description) and a write failure are shown with the critical icon,
/// "nothing to write" as information (in "/AUTO" the prompter logs them).
void report(const QString& place, const QString& targetPath, const WriteResult& result);

} // namespace WriteReport
