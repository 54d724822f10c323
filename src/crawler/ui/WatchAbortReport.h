#pragma once
#include <QDateTime>
#include <QString>

/// The aborted-entries report: a text file in the program folder listing every aborted queue entry,
/// grouped by project, with a count per project and a total.

namespace WatchAbortReport {

/// The report's path for a moment: "$Aborted_yyyyMMdd-HHmm.TXT" in the program folder (a second report in
/// the same minute replaces the first).
QString reportFile(const QDateTime& when);

/// Refreshes the queue database's copy of the project names, writes the report and returns its path.
QString write();

} // namespace WatchAbortReport
