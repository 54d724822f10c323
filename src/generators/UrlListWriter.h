#pragma once
#include <QString>

#include "generators/UrlRowSource.h"
#include "generators/WriteProgress.h"
#include "generators/WriteResult.h"

class ProjectRecord;

/// The URL-list writer: a plain text file with the whole URL of every included URL of a project, one per
/// line as stored, each line ended by CR LF, never split; and its gzip copy. A project without included
/// URLs gets a file holding one empty line.
///
/// A URL that publishes as the same address as an earlier one (a raw "ä" and its percent-encoded twin) is
/// written once, as the first of them was stored.
///
/// Both files are written under temporary names, synced, and put in place when both are complete.

/// Everything the writer needs besides the rows.
struct UrlListJob
{
    QString targetPath;
    /// Maximum of the progress bar (the project's URL count).
    qint64 urlCount = 0;
};

namespace UrlListWriter {

/// Writes the URL list and its gzip copy (target path + ".gz") from `rows`.
WriteResult writeFile(const UrlListJob& job, UrlRowSource& rows, WriteProgress& progress);

} // namespace UrlListWriter

/// Writes the URL list of a loaded project to `targetPath`; failures are shown through the prompter and
/// leave the written-file list empty.
namespace UrlListWriter {

WriteResult
writeFile(const ProjectRecord& project, const QString& targetPath, WriteProgress* progress = nullptr);

} // namespace UrlListWriter
