// Template export benchmark: fills a project database with a number of URLs (1,000,000 by default), writes
// the sitemap of the same rows for comparison, then exports them through the shipped CSV and RSS templates
// and prints URLs per second, the time against the sitemap writer's and the peak memory of each run.
//
//   template_bench [URL count]

#include <cstdio>
#include <ctime>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QTemporaryDir>

#include "foundation/AppPaths.h"
#include "foundation/SqlDatabase.h"
#include "foundation/SystemInfo.h"
#include "generators/ProjectUrlReader.h"
#include "generators/SitemapWriter.h"
#include "generators/TemplateExport.h"
#include "support/PeakMemory.h"

namespace {

// One project id for the inserted rows, the sitemap run and both template exports.
constexpr qint32 kProjectId = 1;

// Same rows as the sitemap benchmark, but URL repeats the full address and each row gets a title
// containing '&' plus a description. The second CTE builds each address once for both columns.
bool fillDatabase(const QString& path, qint64 urls)
{
    if (!QFile::copy(AppPaths::resourceFile(QStringLiteral("Quarrimondel_Default.db3")), path)) {
        std::fprintf(stderr, "The template database is missing; build the target template_db first.\n");
        return false;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    DbFileConnection connection(path, DbOpenMode::ReadWrite);
    // The rows of the sitemap benchmark, with their URL keys, titles and descriptions.
    const QSqlQuery fill = SqlDatabase::run(
        connection.db(),
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?), "
            "u(i, url) AS (SELECT i, 'https://www.example.com/section-' || (i % 97) || '/article-' || i || "
            "'.html' || CASE WHEN i % 40 = 0 THEN '?id=' || i || '&lang=en' ELSE '' END FROM n) "
            "INSERT INTO URLs (ProjectId, URL, FullURL, UrlHash, Include, Crawl, DateLastChange, Frequency, "
            "Priority, Title, Description) "
            "SELECT ?, url, url, i, -1, -1, 40000 + (i % 5000) + (i % 86400) / 86400.0,"
            " CASE i % 6 WHEN 0 THEN 0 WHEN 1 THEN 1 WHEN 2 THEN 7 WHEN 3 THEN 30 WHEN 4 THEN 365 ELSE 999 "
            "END, (i % 11) / 10.0, 'Article ' || i || ' & more', 'About article ' || i FROM u"),
        {urls, kProjectId});
    if (fill.lastError().isValid()) {
        std::fprintf(stderr, "Filling failed: %s\n", qPrintable(fill.lastError().text()));
        return false;
    }
    return true;
}

// Seconds start at -1, so a failed run returned as {} shows up as seconds <= 0.
struct Run
{
    double seconds = -1;
    /// Processor time of the whole program (the sitemap writer compresses on other threads).
    double cpuSeconds = 0;
    qint64 peak = 0;
};

// std::clock counts CPU time of the whole process, all threads included. For example, 3,500,000
// ticks at 1,000,000 per second give 3.5 s.
double cpuSince(std::clock_t start)
{
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// The timer starts before the connection is opened, so opening counts. The peak is reset first, so
// it covers only this run. Returns {} when writing fails.
Run sitemapRun(const QString& database, const QString& folder, qint64 urls)
{
    resetPeakMemory();
    SitemapJob job;
    job.targetPath = QDir(folder).filePath(QStringLiteral("sitemap.xml"));
    job.mainUrl = QStringLiteral("https://www.example.com/");
    job.version = QStringLiteral("benchmark");
    job.urlCount = urls;
    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpu = std::clock();
    DbFileConnection connection(database, DbOpenMode::ReadOnly);
    ProjectUrlReader rows(kProjectId, connection.db());
    NoWriteProgress progress;
    if (!SitemapWriter::writeFiles(job, rows, progress).ok())
        return {};
    return {static_cast<double>(timer.nsecsElapsed()) / 1e9, cpuSince(cpu), peakMemory()};
}

// The template is read before the peak reset and the timer, so loading it is not measured. The
// connection is opened after the reset but before the timer, so it counts in memory but not in
// time. {} when the template is missing or the export fails.
Run templateRun(const QString& database, const QString& folder, const QString& templateName, qint64 urls)
{
    QFile file(QDir(TemplateExport::shippedTemplatesFolder()).filePath(templateName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    resetPeakMemory();
    DbFileConnection connection(database, DbOpenMode::ReadOnly);
    TemplateExportJob job;
    job.templateText = QString::fromUtf8(file.readAll());
    job.options = TemplateExport::readOptions(job.templateText, QStringLiteral("EN"));
    // The output name comes from the template's options, read with "EN".
    job.targetPath = QDir(folder).filePath(TemplateExport::proposedFileName(job.options, templateName));
    job.projectId = kProjectId;
    job.projectName = QStringLiteral("Benchmark");
    job.mainUrl = QStringLiteral("https://www.example.com/");
    job.urlCount = urls;
    job.db = connection.db();
    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpu = std::clock();
    NoWriteProgress progress;
    const WriteResult result = TemplateExport::write(job, progress);
    if (!result.ok()) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(templateName), qPrintable(result.detail));
        return {};
    }
    return {static_cast<double>(timer.nsecsElapsed()) / 1e9, cpuSince(cpu), peakMemory()};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // As the program does: local times are then worked out without reading the zone file again.
    SystemInfo::pinTimeZone();
    const qint64 urls = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    QTemporaryDir work;
    qputenv("QUARRIMONDEL_HOME", work.path().toUtf8());
    const QString database = QDir(work.path()).filePath(QStringLiteral("bench.db3"));

    std::printf("Filling %lld URLs...\n", urls);
    std::fflush(stdout);
    if (!fillDatabase(database, urls))
        return 1;

    // The sitemap runs first because its wall time is the divisor of every template ratio; the
    // program stops if it fails.
    const Run sitemap = sitemapRun(database, work.path(), urls);
    if (sitemap.seconds <= 0) {
        std::fprintf(stderr, "The sitemap could not be written\n");
        return 1;
    }
    std::printf("Sitemap writer:  %.2f s, CPU %.2f s (%.0f URLs per second)\n",
                sitemap.seconds,
                sitemap.cpuSeconds,
                static_cast<double>(urls) / sitemap.seconds);
    int failures = 0;
    // A failing template is counted and skipped, so the other one still runs and the exit code is
    // 1.
    for (const char* name : {"urls.csv", "feed.rss"}) {
        const Run run = templateRun(database, work.path(), QString::fromLatin1(name), urls);
        if (run.seconds <= 0) {
            ++failures;
            continue;
        }
        // For example, 6 s against a 4 s sitemap gives 1.5, which meets the target of at most 2.
        const double ratio = run.seconds / sitemap.seconds;
        const double megabytes = static_cast<double>(run.peak) / 1048576.0;
        std::printf("%-15s  %.2f s, CPU %.2f s (%.0f URLs per second); %.2f x the sitemap writer's wall time "
                    "(target: at most 2, %s); peak memory %.1f MB (target: under 100 MB, %s)\n",
                    name,
                    run.seconds,
                    run.cpuSeconds,
                    static_cast<double>(urls) / run.seconds,
                    ratio,
                    ratio <= 2.0 ? "met" : "missed",
                    megabytes,
                    megabytes < 100.0 ? "met" : "missed");
    }
    return failures == 0 ? 0 : 1;
}
