#pragma once
#include <QString>

#include "generators/WriteResult.h"

class ProjectRecord;

/// The general statistics report of a project ("Last_Stats.txt" in its folder): URL and queue counts,
/// aborted queue entries, the 20 oldest pages, the filter lists and the copy of the site's robots.txt.
namespace StatisticsReport {

/// Writes the report of the project; `files` holds its path when it was written.
[[nodiscard]] WriteResult write(qint32 projectId);

/// The counts and lists of the report.
QString generalLists(const ProjectRecord& project);

/// The copy of the site's robots.txt with its heading; empty when the project has no copy.
QString robotsSection(const ProjectRecord& project);

} // namespace StatisticsReport
