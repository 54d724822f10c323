#pragma once
#include <QString>

#include "generators/WriteResult.h"

class ProjectRecord;

/// The speed report of a project ("StatSpeed.txt" in its folder): the 30 largest included pages, the 30
/// slowest to download, the 30 with the lowest throughput and the 30 slowest to parse.
namespace SpeedReport {

/// Writes the report of the project; `files` holds its path when it was written.
[[nodiscard]] WriteResult write(qint32 projectId);

/// The four lists with their headings.
QString speedLists(const ProjectRecord& project);

} // namespace SpeedReport
