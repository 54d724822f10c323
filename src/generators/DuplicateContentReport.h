#pragma once
#include <QString>

#include "generators/WriteResult.h"

class ProjectRecord;

namespace ReportPieces {
class TextSink;
}

/// Whether the duplicate-content report switches off the duplicates it lists.
enum class DuplicateSwitchOff
{
    /// Ask the user (Yes/No); an unattended run answers No.
    Ask,
    SwitchOff,
    Keep,
};

/// The duplicate-content report of a project ("StatDup.txt" in its folder): the pages that share their
/// content hash with an included page, one group per hash. Switching off leaves in each group only its
/// first included page (by URL) included and crawled.
namespace DuplicateContentReport {

/// Writes the report of the project, switching duplicates off as chosen; `files` holds its path when it
/// was written.
[[nodiscard]] WriteResult write(qint32 projectId, DuplicateSwitchOff switchOff);

/// The groups with their heading, into `out`; switches the duplicates off when `switchOff` says so (after
/// reading the groups, so the text shows them as they were).
void duplicateList(const ProjectRecord& project, DuplicateSwitchOff switchOff, ReportPieces::TextSink& out);

/// The same as a text.
QString duplicateList(const ProjectRecord& project, DuplicateSwitchOff switchOff);

} // namespace DuplicateContentReport
