#pragma once
#include <QSqlDatabase>
#include <QString>

#include "generators/CoopEntry.h"
#include "generators/WriteProgress.h"
#include "generators/WriteResult.h"

/// The Co-op export: a subscribed-links results file with one result group per keyword of a project's
/// pages, each answering the keyword with up to three of its pages, highest priority first.
///
/// The file is written under a temporary name and put in place only when complete.

/// Everything the export needs.
struct CoopExportJob
{
    qint32 projectId = 0;
    QString targetPath;
    /// The scratch keyword index file (`CoopKeywordIndex::defaultPath()` in the program).
    QString indexPath;
    /// Maximum of the progress bar during the page pass (the project's URL count).
    qint64 urlCount = 0;
    /// The version text of the generated-by comment.
    QString version;
    /// The project database; invalid means the program's open one.
    QSqlDatabase pages;
    /// The text gathered in memory is appended to the file whenever it holds more bytes than this.
    qsizetype flushAbove = 10000;
};

/// A page title cut into link anchor and text line.
struct CoopTitleParts
{
    QString anchor;
    QString text;
};

namespace CoopExport {

/// The command: asks for the file (proposing "sublink.xml" in the project folder), exports the project
/// and opens the file's folder. Failures are reported through the prompter; the folder opens only after
/// a complete write. Cancelling the question gives `NothingToWrite`.
WriteResult run(qint32 projectId, WriteProgress& progress);

/// Builds the keyword index and writes the results file; the caller reports the result. In an unattended
/// run `progress` is not used.
WriteResult exportFile(const CoopExportJob& job, WriteProgress& progress);

/// The first five lines of the file, each ended by CR LF.
QString xmlHeader(qint32 projectId, const QString& version);

/// One result group, without a final line break.
QString groupXml(const CoopEntry& group);

/// "</Results>" and CR LF.
QString xmlFooter();

/// A URL as the file writes it: a leading "http://" (any case) dropped, the rest escaped.
QString urlForXml(const QString& url);

/// Anchor and text of a title: up to and including its first colon, else its first blank, else the first
/// half of its characters (a half rounded to even: 5 characters give 2); the text is the rest.
CoopTitleParts splitTitle(const QString& title);

} // namespace CoopExport
