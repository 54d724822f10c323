/*
 * Streams a project's URL rows into a plain text list, one address per CR LF line, and then writes
 * a gzip copy of that list. Both files are staged in an OutputFiles set and only put in place by
 * its commit. Each row is first checked by SafeText. Rows that publish as the same address are
 * folded through SitemapLoc::addressKey and an AddressSet. Lines gather in a buffer that goes to
 * the file in blocks of about a megabyte, and the finished temporary file is then compressed into
 * the second staged file. The project-taking overload builds the job and the reader, stands in a
 * silent progress, and passes every result to WriteReport.
 */
#include "generators/UrlListWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/Gzip.h"
#include "foundation/Log.h"
#include "foundation/SafeFile.h"
#include "foundation/SafeText.h"
#include "generators/AddressSet.h"
#include "generators/OutputFiles.h"
#include "generators/ProjectUrlReader.h"
#include "generators/SitemapLoc.h"
#include "generators/SitemapWriter.h"
#include "generators/WriteReport.h"
#include "store/ProjectRecord.h"

namespace {

// Interface texts of the progress window.
constexpr int kTextCaption = 190;
constexpr int kTextReading = 191;
constexpr int kTextWriting = 192;
constexpr int kTextCompressing = 193;

// Once the line buffer holds at least this many bytes (1 MiB), it goes to the file; the reserve in
// writeFile leaves 64 KiB of room past the mark for the line that crosses it.
constexpr qsizetype kFlushBytes = 1 << 20;
// Progress moves only when the written count reaches a multiple of this, e.g. at 1000 and 2000;
// skipped and repeated rows do not advance it.
constexpr qint64 kProgressEvery = 1000;

} // namespace

WriteResult UrlListWriter::writeFile(const UrlListJob& job, UrlRowSource& rows, WriteProgress& progress)
{
    // Every return below goes through finish, so progress.finish() runs after a failure as well as
    // after success.
    progress.start(kTextCaption, kTextReading, job.urlCount);
    const auto finish = [&progress](WriteResult result) {
        progress.finish();
        return result;
    };

    // Nothing reaches the target names before files.commit() below, so each early failure return
    // leaves the staged files uncommitted.
    OutputFiles files;
    SafeFile* file = files.add(job.targetPath);
    if (!file)
        return finish(WriteResult::failure(WriteStatus::WriteFailed, files.error(), 0));

    QByteArray buffer;
    buffer.reserve(kFlushBytes + 64 * 1024);
    qint64 written = 0;
    qint64 duplicates = 0;
    qint64 skipped = 0;
    // Sized by the project's URL count; when an insertion fails, its error() becomes the failure
    // detail.
    AddressSet addresses(job.urlCount, QFileInfo(job.targetPath).absolutePath());
    UrlRow row;
    while (rows.next(row)) {
        const QString url = row.FullURL.toString();
        // One address a line: anything but an http/https address without line breaks or controls stays out.
        if (!SafeText::isWebUrl(url)) {
            ++skipped;
            continue;
        }
        const QByteArray visible = SafeText::visibleUrl(url).toUtf8();
        // Two stored URLs may be one address (a raw "ä" and its percent-encoded twin); what cannot be
        // published counts as itself.
        const QByteArray key = SitemapLoc::addressKey(url);
        // An empty key makes the visible bytes the key, so an unpublishable URL still collides
        // with an identical earlier line but with no other spelling.
        const AddressSet::Insertion insertion =
            addresses.insert(key.isEmpty() ? QByteArrayView(visible) : QByteArrayView(key));
        if (insertion == AddressSet::Insertion::Failed)
            return finish(WriteResult::failure(WriteStatus::WriteFailed, addresses.error(), written));
        if (insertion == AddressSet::Insertion::Known) {
            ++duplicates;
            continue;
        }
        buffer += visible;
        buffer += "\r\n";
        ++written;
        if (buffer.size() >= kFlushBytes) {
            if (!file->write(buffer))
                return finish(WriteResult::failure(WriteStatus::WriteFailed, file->errorString(), written));
            buffer.clear();
        }
        // written has just been incremented, so it is at least 1 here and a zero count never
        // triggers a report.
        if (written % kProgressEvery == 0)
            progress.value(written);
    }
    // next() returns false both at the end and on failure; only a non-empty error() marks a
    // failure, and the rows buffered so far are never committed.
    if (!rows.error().isEmpty())
        return finish(WriteResult::failure(WriteStatus::ReadFailed, rows.error(), written));

    progress.label(kTextWriting);
    // With no URL written, the list holds one empty line instead of being zero bytes long.
    if (written == 0)
        buffer = "\r\n";
    // The file must be finished before compressing, because Gzip reads its temporary path.
    if (!file->write(buffer) || !file->finish())
        return finish(WriteResult::failure(WriteStatus::WriteFailed, file->errorString(), written));

    progress.label(kTextCompressing);
    SafeFile* copy = files.add(job.targetPath + QLatin1String(".gz"));
    if (!copy)
        return finish(WriteResult::failure(WriteStatus::WriteFailed, files.error(), written));
    // The source is the temporary file, not the target, since nothing is committed yet; when the
    // copy has no error string, a message naming its target is built instead.
    if (!Gzip::compressInto(file->temporaryPath(), *copy))
        return finish(WriteResult::failure(
            WriteStatus::WriteFailed,
            copy->errorString().isEmpty()
                ? QStringLiteral("%1: could not be compressed").arg(QDir::toNativeSeparators(copy->target()))
                : copy->errorString(),
            written));

    // Sitemap files an earlier run wrote under this name go, as a fresh list replaces them.
    const QStringList earlier = SitemapWriter::earlierOutput(job.targetPath);
    // Both lists are taken before commit; staged targets are spared from the removal of earlier
    // output below.
    const QStringList targets = files.targets();
    if (!files.commit())
        return finish(WriteResult::failure(WriteStatus::WriteFailed, files.error(), written));
    // A file that cannot be removed is only logged; the run still ends as Written.
    for (const QString& path : earlier)
        if (!targets.contains(path) && !QFile::remove(path))
            Log::write(QStringLiteral("Urllist_WriteFile"), QStringLiteral("Could not remove %1").arg(path));

    WriteResult result;
    result.status = WriteStatus::Written;
    result.files = targets;
    result.urlsWritten = written;
    result.urlsDuplicate = duplicates;
    result.urlsSkipped = skipped;
    return finish(result);
}

WriteResult
UrlListWriter::writeFile(const ProjectRecord& project, const QString& targetPath, WriteProgress* progress)
{
    UrlListJob job;
    job.targetPath = targetPath;
    job.urlCount = project.urlCount();
    ProjectUrlReader rows(project.projectId());
    // Used only when the caller passes no progress; it lives until the inner call returns.
    NoWriteProgress noProgress;
    const WriteResult result = UrlListWriter::writeFile(job, rows, progress ? *progress : noProgress);
    // Called for every outcome, so skipped and repeated counts are logged after successful runs
    // too.
    WriteReport::report(QStringLiteral("Urllist_WriteFile"), targetPath, result);
    return result;
}
