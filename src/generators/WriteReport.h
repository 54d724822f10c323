#pragma once
#include <QString>
#include <QStringList>

#include "generators/WriteResult.h"

namespace WriteReport {

/// Tells the user and the debug log how a writer's run ended: skipped and repeated URLs are counted in the
/// log; a read failure ("Error: " and its description) and a write failure are shown with the critical icon,
/// "nothing to write" as information (in "/AUTO" the prompter logs them).
void report(const QString& place, const QString& targetPath, const WriteResult& result);

/// What went into a written file, for the user and the unattended logs: the URLs written, then the URLs
/// skipped as unpublishable and those left out as repeating an address, each only when there were some.
QStringList countLines(const WriteResult& result);

} // namespace WriteReport
