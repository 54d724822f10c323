#include "generators/UrlListWriter.h"

#include <QDir>
#include <QFile>

#include "foundation/Log.h"
#include "foundation/Gzip.h"
#include "generators/OutputFiles.h"
#include "generators/ProjectUrlReader.h"
#include "generators/WriteReport.h"
#include "generators/SitemapWriter.h"
#include "store/ProjectRecord.h"

namespace {

// Interface texts of the progress window.
constexpr int kTextCaption = 190;
constexpr int kTextReading = 191;
constexpr int kTextWriting = 192;
constexpr int kTextCompressing = 193;

constexpr qsizetype kFlushBytes = 1 << 20;
constexpr qint64 kProgressEvery = 1000;

WriteResult failed(WriteStatus status, const QString& detail, qint64 written)
{
    WriteResult result;
    result.status = status;
    result.detail = detail;
    result.urlsWritten = written;
    return result;
}

QString fileError(const QString& target, const QFile& file)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), file.errorString());
}

} // namespace

WriteResult UrlListWriter::writeFile(const UrlListJob& job, UrlRowSource& rows, WriteProgress& progress)
{
    progress.start(kTextCaption, kTextReading, job.urlCount);
    const auto finish = [&progress](WriteResult result) {
        progress.finish();
        return result;
    };

    OutputFiles files;
    const QString temporary = files.add(job.targetPath);
    QFile file(temporary);
    if (temporary.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return finish(failed(WriteStatus::WriteFailed,
                             temporary.isEmpty() ? files.error() : fileError(job.targetPath, file),
                             0));

    QByteArray buffer;
    buffer.reserve(kFlushBytes + 64 * 1024);
    qint64 written = 0;
    UrlRow row;
    while (rows.next(row)) {
        buffer += row.FullURL.toString().toUtf8();
        buffer += "\r\n";
        ++written;
        if (buffer.size() >= kFlushBytes) {
            if (file.write(buffer) != buffer.size())
                return finish(failed(WriteStatus::WriteFailed, fileError(job.targetPath, file), written));
            buffer.clear();
        }
        if (written % kProgressEvery == 0)
            progress.value(written);
    }
    if (!rows.error().isEmpty())
        return finish(failed(WriteStatus::ReadFailed, rows.error(), written));

    progress.label(kTextWriting);
    if (written == 0)
        buffer = "\r\n";
    if (file.write(buffer) != buffer.size() || !file.flush())
        return finish(failed(WriteStatus::WriteFailed, fileError(job.targetPath, file), written));
    file.close();

    progress.label(kTextCompressing);
    const QString gzTarget = job.targetPath + QLatin1String(".gz");
    const QString gzTemporary = files.add(gzTarget);
    if (gzTemporary.isEmpty())
        return finish(failed(WriteStatus::WriteFailed, files.error(), written));
    if (!Gzip::compressFile(temporary, gzTemporary))
        return finish(
            failed(WriteStatus::WriteFailed,
                   QStringLiteral("%1: could not be compressed").arg(QDir::toNativeSeparators(gzTarget)),
                   written));

    // Sitemap files an earlier run wrote under this name go, as a fresh list replaces them.
    const QStringList earlier = SitemapWriter::earlierOutput(job.targetPath);
    const QStringList targets = files.targets();
    if (!files.commit())
        return finish(failed(WriteStatus::WriteFailed, files.error(), written));
    for (const QString& path : earlier)
        if (!targets.contains(path) && !QFile::remove(path))
            Log::write(QStringLiteral("Urllist_WriteFile"), QStringLiteral("Could not remove %1").arg(path));

    WriteResult result;
    result.status = WriteStatus::Written;
    result.files = targets;
    result.urlsWritten = written;
    return finish(result);
}

WriteResult UrlListWriter::writeFile(const ProjectRecord& project, const QString& targetPath, WriteProgress* progress)
{
    UrlListJob job;
    job.targetPath = targetPath;
    job.urlCount = project.urlCount();
    ProjectUrlReader rows(project.projectId());
    NoWriteProgress noProgress;
    const WriteResult result = UrlListWriter::writeFile(job, rows, progress ? *progress : noProgress);
    WriteReport::report(QStringLiteral("Urllist_WriteFile"), targetPath, result);
    return result;
}
