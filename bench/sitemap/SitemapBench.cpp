// Sitemap writer benchmark: fills a project database with a number of URLs (1,000,000 by default), writes
// the sitemap with the default split (parts, index, gzip copies) and prints the URLs per second, the peak
// memory and the time against "gzip -6" compressing the same bytes, each against its target, and whether
// the first and last part and the index are valid against the sitemap schemas (xmllint).
//
//   sitemap_bench [URL count]

#include <cstdio>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "foundation/AppPaths.h"
#include "foundation/SqlDatabase.h"
#include "generators/ProjectUrlReader.h"
#include "generators/SitemapWriter.h"
#include "support/PeakMemory.h"

namespace {

constexpr qint32 kProjectId = 1;

// Targets: CPU and wall time against "gzip -6" on the same bytes, peak memory of the whole process.
constexpr double kMaxCpuRatio = 1.2;
// A ratio of 1.0 means the writer may take at most as long as gzip alone needs to compress its
// output.
constexpr double kMaxWallRatio = 1.0;
// Whole-process peak in MB; it is judged only for runs of 3,000,000 URLs or more.
constexpr double kMaxPeakMb = 35.0;

/// CPU seconds (user and system) of this process's threads, or of its finished children.
double cpuSeconds(int who)
{
    // Seconds and microseconds are added separately. For example, 1 s 600,000 µs of user time plus
    // 0 s 500,000 µs of system time gives 1 + 1.1 = 2.1 s. The struct starts zeroed, and the
    // return value of getrusage is not checked.
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Every row has 'x' in URL and the address in FullURL. DateLastChange gets a fraction of a day, (i
// % 86400) / 86400, so i = 43,200 adds 0.5. Every 40th URL carries a query with '&', which XML
// output has to escape.
bool fillDatabase(const QString& path, qint64 urls)
{
    if (!QFile::copy(AppPaths::resourceFile(QStringLiteral("Quarrimondel_Default.db3")), path)) {
        std::fprintf(stderr, "The template database is missing; build the target template_db first.\n");
        return false;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    DbFileConnection connection(path, DbOpenMode::ReadWrite);
    // URLs of about 60 characters, every 40th with a query, dates, frequencies and priorities varied.
    const QSqlQuery fill = SqlDatabase::run(
        connection.db(),
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO URLs (ProjectId, URL, FullURL, UrlHash, Include, Crawl, DateLastChange, Frequency, "
            "Priority) "
            "SELECT ?, 'x', 'https://www.example.com/section-' || (i % 97) || '/article-' || i || '.html'"
            " || CASE WHEN i % 40 = 0 THEN '?id=' || i || '&lang=en' ELSE '' END,"
            " i, -1, -1, 40000 + (i % 5000) + (i % 86400) / 86400.0,"
            " CASE i % 6 WHEN 0 THEN 0 WHEN 1 THEN 1 WHEN 2 THEN 7 WHEN 3 THEN 30 WHEN 4 THEN 365 ELSE 999 "
            "END,"
            " (i % 11) / 10.0 FROM n"),
        {urls, kProjectId});
    if (fill.lastError().isValid()) {
        std::fprintf(stderr, "Filling failed: %s\n", qPrintable(fill.lastError().text()));
        return false;
    }
    return true;
}

/// Seconds that "gzip -6" needs for the files, or -1; `cpu` gets its CPU seconds.
double gzipSeconds(const QStringList& files, double& cpu)
{
    // Children's CPU time includes only children that have been waited for, so reading it again
    // after waitForFinished includes this gzip. Output goes to the null device, so only
    // compression is timed, not writing. -1 when gzip cannot start or exits non-zero; `cpu` is
    // then left unchanged.
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QProcess gzip;
    gzip.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    // All plain files go through one gzip process writing to stdout (-c), matching the bytes the
    // writer compressed.
    gzip.start(QStringLiteral("gzip"), QStringList{QStringLiteral("-6"), QStringLiteral("-c")} + files);
    if (!gzip.waitForFinished(-1) || gzip.exitCode() != 0)
        return -1;
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    cpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    return seconds;
}

/// "valid", or why the file is not valid against the schema of the sitemap tests.
QString schemaCheck(const QString& file, const char* schema)
{
    // Looking for the tool first gives a note instead of a start error when xmllint is not
    // installed.
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        return QStringLiteral("not checked (xmllint is missing)");
    QProcess xmllint;
    xmllint.start(
        QStringLiteral("xmllint"),
        {QStringLiteral("--noout"),
         QStringLiteral("--nonet"),
         QStringLiteral("--schema"),
         QStringLiteral(QUARRIMONDEL_SOURCE_DIR "/tests/generators/fixtures/xsd/") + QLatin1String(schema),
         file});
    if (!xmllint.waitForFinished(-1))
        return QStringLiteral("not checked: ") + xmllint.errorString();
    if (xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0)
        return QStringLiteral("valid");
    // Only the first 300 characters of xmllint's errors are kept for the one-line report.
    return QStringLiteral("NOT VALID: ") + QString::fromUtf8(xmllint.readAllStandardError()).left(300);
}

const char* verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 urls = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    QTemporaryDir work;
    qputenv("QUARRIMONDEL_HOME", work.path().toUtf8());
    const QString database = QDir(work.path()).filePath(QStringLiteral("bench.db3"));

    std::printf("Filling %lld URLs...\n", urls);
    std::fflush(stdout);
    if (!fillDatabase(database, urls))
        return 1;
    // The peak is reset after filling, so the baseline is the resident size before generation and
    // the filling's own peak is not counted.
    resetPeakMemory();
    const qint64 baseline = peakMemory();

    SitemapJob job;
    job.targetPath = QDir(work.path()).filePath(QStringLiteral("sitemap.xml"));
    job.mainUrl = QStringLiteral("https://www.example.com/");
    job.version = QStringLiteral("benchmark");
    job.urlCount = urls;

    // RUSAGE_SELF counts every thread of the process; RUSAGE_THREAD counts only this one, which
    // runs the writer. Their difference is printed as compressing time.
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const double writerCpuBefore = cpuSeconds(RUSAGE_THREAD);
    QElapsedTimer timer;
    timer.start();
    // The connection is opened inside the timed section, so its cost counts as generation.
    DbFileConnection connection(database, DbOpenMode::ReadOnly);
    ProjectUrlReader rows(kProjectId, connection.db());
    NoWriteProgress progress;
    const WriteResult result = SitemapWriter::writeFiles(job, rows, progress);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    const double writerCpu = cpuSeconds(RUSAGE_THREAD) - writerCpuBefore;
    const qint64 peak = peakMemory();
    if (!result.ok()) {
        std::fprintf(stderr, "Writing failed: %s\n", qPrintable(result.detail));
        return 1;
    }

    QStringList plainFiles;
    qint64 plainBytes = 0;
    qint64 gzipBytes = 0;
    // .gz files only add to gzipBytes. Every other file goes to the gzip comparison and the schema
    // checks.
    for (const QString& file : result.files) {
        if (file.endsWith(QLatin1String(".gz"))) {
            gzipBytes += QFileInfo(file).size();
        } else {
            plainFiles.append(file);
            plainBytes += QFileInfo(file).size();
        }
    }
    double gzipCpu = 0;
    const double gzip = gzipSeconds(plainFiles, gzipCpu);

    std::printf("URLs written:          %lld in %lld parts (%lld files with index and gzip copies); "
                "%lld left out as unpublishable, %lld as duplicates\n",
                result.urlsWritten,
                qint64(plainFiles.size() > 1 ? plainFiles.size() - 1 : 1),
                qint64(result.files.size()),
                result.urlsSkipped,
                result.urlsDuplicate);
    std::printf("Sitemap bytes:         %.1f MB (gzip copies %.1f MB)\n",
                static_cast<double>(plainBytes) / 1048576.0,
                static_cast<double>(gzipBytes) / 1048576.0);
    std::printf("Generation time:       %.2f s (%.0f URLs per second); CPU %.2f s on all threads, of which "
                "%.2f s on the writer's own thread and %.2f s compressing\n",
                seconds,
                static_cast<double>(result.urlsWritten) / seconds,
                cpu,
                writerCpu,
                cpu - writerCpu);
    const double peakMb = static_cast<double>(peak) / 1048576.0;
    std::printf("Peak memory:           %.1f MB in all (%.1f MB above the %.1f MB before generation); "
                "target at 3,000,000 URLs: at most %.0f MB in all%s\n",
                peakMb,
                static_cast<double>(peak - baseline) / 1048576.0,
                static_cast<double>(baseline) / 1048576.0,
                kMaxPeakMb,
                urls >= 3000000 ? (peakMb <= kMaxPeakMb ? ", met" : ", NOT MET") : "");
    // Both values must be positive: -1 means gzip failed, and a 0 CPU reading would make the CPU
    // ratio divide by zero.
    if (gzip > 0 && gzipCpu > 0) {
        std::printf("gzip -6, same bytes:   %.2f s (CPU %.2f s)\n", gzip, gzipCpu);
        std::printf(
            "Against gzip -6:       wall %.2fx (target: at most %.1f, %s), CPU %.2fx (target: at most "
            "%.1f, %s)\n",
            seconds / gzip,
            kMaxWallRatio,
            verdict(seconds / gzip <= kMaxWallRatio),
            cpu / gzipCpu,
            kMaxCpuRatio,
            verdict(cpu / gzipCpu <= kMaxCpuRatio));
    } else {
        std::printf("gzip -6 could not be run\n");
    }
    const QString index = SitemapWriter::indexFileName(job.targetPath);
    // The parts are plain files named sitemap.xml or sitemap followed by digits and .xml; their
    // order in the writer's list decides which is first and last.
    const QStringList parts = plainFiles.filter(QRegularExpression(QStringLiteral("sitemap\\d*\\.xml$")));
    std::printf("Schemas (xmllint):     first part %s; last part %s; index %s\n",
                qPrintable(schemaCheck(parts.first(), "sitemap.xsd")),
                qPrintable(schemaCheck(parts.last(), "sitemap.xsd")),
                plainFiles.contains(index) ? qPrintable(schemaCheck(index, "siteindex.xsd"))
                                           : "none written");
    return 0;
}
