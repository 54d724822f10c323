// Co-op export benchmark: fills a project with a number of crawled pages (100,000 by default) carrying ten
// keywords each out of 20,000, runs the export and prints the seconds and the peak memory of the page pass
// and of the results file; then the same for a project of twice the pages, and the ratio of the times.
//
//   coop_bench [page count]

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QTemporaryDir>

#include "foundation/AppPaths.h"
#include "foundation/SqlDatabase.h"
#include "generators/CoopExport.h"
#include "support/PeakMemory.h"

namespace {

// Benchmarks the co-op export in two phases. Each run copies the template database, fills its URLs
// table with a recursive SQL insert, and reopens it read-only as the export's page source. A
// StageClock passed to CoopExport::exportFile splits the one timer into the page pass and the
// results file. It also resets the peak-memory mark between them, so each phase gets its own peak.
// main runs this for the page count and for twice that count, each in its own folder, and prints
// the time ratios.
constexpr qint32 kProjectId = 1;
constexpr int kKeywordsPerPage = 10;
constexpr int kDistinctKeywords = 20000;

bool fillDatabase(const QString& path, qint64 pages)
{
    // The template is copied afresh for each run; QFile::copy does not overwrite an existing file,
    // which is one reason the two runs use separate folders.
    if (!QFile::copy(AppPaths::resourceFile(QStringLiteral("Quarrimondel_Default.db3")), path)) {
        std::fprintf(stderr, "The template database is missing; build the target template_db first.\n");
        return false;
    }
    // The copy may carry the template's read-only permissions, and the ReadWrite connection below
    // needs owner write access.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    DbFileConnection connection(path, DbOpenMode::ReadWrite);
    // Page i carries the keywords (7 i + 2003 j) mod 20,000 for j from 0 to 9: ten different ones, and
    // every keyword of the 20,000 on about 50 pages per 100,000.
    QStringList keywords;
    // The offsets are j * 2003: 0, 2003, …, 18027, all below 20,000. Page 1 therefore gets keyword
    // 7, keyword 2010, …, keyword 18034, and no keyword repeats on a page.
    for (int j = 0; j < kKeywordsPerPage; ++j)
        keywords.append(
            QStringLiteral("'keyword ' || ((i * 7 + %1) % %2)").arg(j * 2003).arg(kDistinctKeywords));
    // The first placeholder bounds the recursion at `pages` rows; the second is the project id.
    // The ten keyword expressions are joined into one comma-separated Keywords text. Priority runs
    // from 0.0 to 1.0 in tenths.
    const QSqlQuery fill = SqlDatabase::run(
        connection.db(),
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO URLs (ProjectId, URL, FullURL, UrlHash, Include, Crawl, Priority, Title, "
            "Keywords) SELECT ?, 'x', 'https://www.example.com/section-' || (i % 97) || '/article-' "
            "|| i || '.html', i, -1, -1, (i % 11) / 10.0, 'Article ' || i || ': about widgets', "
            "%1 FROM n")
            .arg(keywords.join(QStringLiteral(" || ', ' || "))),
        {pages, kProjectId});
    if (fill.lastError().isValid()) {
        std::fprintf(stderr, "Filling failed: %s\n", qPrintable(fill.lastError().text()));
        return false;
    }
    return true;
}

/// Notes when the page pass ends (the bar gets the group count) and the peak memory until then.
class StageClock final : public WriteProgress
{
public:
    // The timer is held by reference; runOnce starts it just before the export, so the times read
    // here count from the export's start.
    explicit StageClock(QElapsedTimer& timer)
        : m_timer(timer)
    {
    }

    void start(int, int, qint64) override {}

    void label(int) override {}

    // The export sets the bar's maximum when the page pass is done. The time and peak are taken
    // here, and the peak is then reset, so the peak read after the export covers only the
    // results-file stage.
    void setMaximum(qint64 maximum) override
    {
        pagePassSeconds = static_cast<double>(m_timer.nsecsElapsed()) / 1e9;
        pagePassPeak = peakMemory();
        groups = maximum;
        resetPeakMemory();
    }

    void value(qint64) override {}

    void finish() override {}

    double pagePassSeconds = 0;
    qint64 pagePassPeak = 0;
    qint64 groups = 0;

private:
    QElapsedTimer& m_timer;
};

// One run's seconds, split at the moment the page pass ended.
struct Figures
{
    double pagePass = 0;
    double file = 0;
};

bool runOnce(const QString& folder, qint64 pages, Figures& figures)
{
    const QString database = QDir(folder).filePath(QStringLiteral("bench.db3"));
    std::printf("Filling %lld pages...\n", pages);
    std::fflush(stdout);
    if (!fillDatabase(database, pages))
        return false;
    DbFileConnection connection(database, DbOpenMode::ReadOnly);

    CoopExportJob job;
    job.projectId = kProjectId;
    job.targetPath = QDir(folder).filePath(QStringLiteral("sublink.xml"));
    // The export's working index database goes in the run's folder, next to the output and the
    // page database.
    job.indexPath = QDir(folder).filePath(QStringLiteral("$TEMP.db3"));
    job.urlCount = pages;
    job.version = QStringLiteral("benchmark");
    job.pages = connection.db();

    // Resetting first makes the baseline the memory already in use, printed beside the page-pass
    // peak.
    resetPeakMemory();
    const qint64 baseline = peakMemory();
    QElapsedTimer timer;
    timer.start();
    StageClock clock(timer);
    const WriteResult result = CoopExport::exportFile(job, clock);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const qint64 filePeak = peakMemory();
    if (!result.ok()) {
        std::fprintf(stderr, "Export failed: %s\n", qPrintable(result.detail));
        return false;
    }
    figures.pagePass = clock.pagePassSeconds;
    // If setMaximum was never called, pagePassSeconds stays 0 and the whole export counts as
    // results-file time.
    figures.file = seconds - clock.pagePassSeconds;
    std::printf("Pages:                 %lld with %d keywords each (%lld keyword calls), %lld groups\n",
                pages,
                kKeywordsPerPage,
                pages * kKeywordsPerPage,
                clock.groups);
    std::printf("Page pass:             %.2f s, peak memory %.1f MB (%.1f MB before)\n",
                figures.pagePass,
                static_cast<double>(clock.pagePassPeak) / 1048576.0,
                static_cast<double>(baseline) / 1048576.0);
    std::printf("Results file:          %.2f s, peak memory %.1f MB, %.1f MB written\n",
                figures.file,
                static_cast<double>(filePeak) / 1048576.0,
                static_cast<double>(QFileInfo(job.targetPath).size()) / 1048576.0);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 pages = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100000;
    QTemporaryDir work;
    // Points the program's home at the temporary folder, so the benchmark touches no real user
    // data.
    qputenv("QUARRIMONDEL_HOME", work.path().toUtf8());

    Figures single;
    Figures doubled;
    const QString first = QDir(work.path()).filePath(QStringLiteral("single"));
    const QString second = QDir(work.path()).filePath(QStringLiteral("doubled"));
    // The runs go in order, and the doubled run starts only if the single one succeeded.
    if (!QDir().mkpath(first) || !QDir().mkpath(second) || !runOnce(first, pages, single)
        || !runOnce(second, 2 * pages, doubled))
        return 1;
    // For example, a 10 s single page pass and a 21 s doubled one print 2.10, within the target.
    std::printf("Doubled / single:      page pass %.2f, results file %.2f (target: at most 2.2)\n",
                doubled.pagePass / single.pagePass,
                doubled.file / single.file);
    // The targets are only printed: main returns 0 whenever both runs succeed.
    std::printf("Targets:               page pass of %lld pages within 30 s; peak memory under 100 MB\n",
                pages);
    return 0;
}
