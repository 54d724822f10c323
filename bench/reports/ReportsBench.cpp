// Statistics reports benchmark: fills a project database with a number of URLs (1,000,000 by default)
// with sizes, timings and one URL in ten sharing its page hash with others, then writes the general, the
// speed and the duplicate-content report and prints the seconds and the peak memory of each.
//
//   reports_bench [URL count]

#include <cstdio>
#include <functional>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "foundation/AppPaths.h"
#include "foundation/Settings.h"
#include "foundation/SqlDatabase.h"
#include "generators/DuplicateContentReport.h"
#include "generators/SpeedReport.h"
#include "generators/StatisticsReport.h"
#include "store/Connections.h"
#include "support/PeakMemory.h"

namespace {

// One project id, shared by the inserted project row and all three reports.
constexpr qint32 kProjectId = 1;

// Runs one statement and prints any database error to stderr. It returns false then, so
// fillDatabases can chain its steps with && and stop at the first failure.
bool run(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    const QSqlQuery query = SqlDatabase::run(db, sql, values);
    if (query.lastError().isValid()) {
        std::fprintf(stderr, "Filling failed: %s\n", qPrintable(query.lastError().text()));
        return false;
    }
    return true;
}

// Both files start as copies of the template, and only the main one is filled. Owner read and
// write are set on each copy so it can be opened read-write. False, with a message, when a copy
// fails.
bool fillDatabases(const QString& main, const QString& queue, qint64 urls)
{
    const QString templateDb = AppPaths::resourceFile(QStringLiteral("Quarrimondel_Default.db3"));
    if (!QFile::copy(templateDb, main) || !QFile::copy(templateDb, queue)) {
        std::fprintf(stderr, "The template database is missing; build the target template_db first.\n");
        return false;
    }
    QFile::setPermissions(main, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(queue, QFile::ReadOwner | QFile::WriteOwner);
    // The connection is closed when it goes out of scope, before the reports open the files again.
    DbFileConnection connection(main, DbOpenMode::ReadWrite);
    // Every tenth URL shares its page hash with nine others of its hundred; some pages are excluded, some
    // have no timings.
    return run(connection.db(),
               QStringLiteral("INSERT INTO Projects (ProjectId, ProjectName, MainUrl) VALUES (?, 'Bench', "
                              "'https://www.example.com/')"),
               {kProjectId})
           && run(
               connection.db(),
               QStringLiteral(
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                   "INSERT INTO URLs (ProjectId, URL, FullURL, UrlHash, Include, Crawl, CurrentDate, "
                   "PageHash, "
                   "PageSize, TimeDownloadSecs, TimeParseSecs, Title) "
                   "SELECT ?, 'https://www.example.com/section-' || (i % 97) || '/article-' || i || '.html',"
                   " 'https://www.example.com/section-' || (i % 97) || '/article-' || i || '.html',"
                   " i, CASE WHEN i % 50 = 0 THEN 0 ELSE -1 END, -1, 40000 + (i % 5000),"
                   " CASE WHEN i % 10 = 0 THEN (i / 100) ELSE 1000000000 + i END,"
                   " 2000 + (i * 7919) % 200000,"
                   " CASE WHEN i % 7 = 0 THEN NULL ELSE ((i * 31) % 5000) / 1000.0 END,"
                   " CASE WHEN i % 3 = 0 THEN NULL ELSE ((i * 17) % 900) / 1000.0 END,"
                   " 'Article ' || i FROM n"),
               {urls, kProjectId});
}

// The peak is reset, so the baseline is the resident size right before the report, and peak minus
// baseline is what the report adds. A report that fails is still timed and printed, marked NOT
// WRITTEN.
void measure(const char* name, const std::function<WriteResult()>& report)
{
    resetPeakMemory();
    const qint64 baseline = peakMemory();
    QElapsedTimer timer;
    timer.start();
    const WriteResult result = report();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const qint64 peak = peakMemory();
    std::printf("%-18s %6.2f s (target: at most 10); peak memory %.1f MB (%.1f MB above the %.1f MB before; "
                "target: under 100 MB)%s\n",
                name,
                seconds,
                static_cast<double>(peak) / 1048576.0,
                static_cast<double>(peak - baseline) / 1048576.0,
                static_cast<double>(baseline) / 1048576.0,
                result.ok() ? "" : " - NOT WRITTEN");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A non-number reads as 0 URLs.
    const qint64 urls = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    QTemporaryDir work;
    // The home is set before anything reads settings, so the program files end up in the temporary
    // folder.
    qputenv("QUARRIMONDEL_HOME", work.path().toUtf8());
    const QString database = QDir(work.path()).filePath(QStringLiteral("bench.db3"));

    std::printf("Filling %lld URLs...\n", urls);
    std::fflush(stdout);
    // The queue file's name is derived from the main file with Connections::queueFileFor, so
    // Connections::open finds the pair it expects.
    if (!fillDatabases(database, Connections::queueFileFor(database), urls))
        return 1;
    // The filled file is made the current database before the connections are opened.
    Settings::current().DatabaseFileNow = database;
    Connections::open();
    if (!Connections::main().isOpen()) {
        std::fprintf(stderr, "The databases could not be opened.\n");
        return 1;
    }
    measure("General report:", [] { return StatisticsReport::write(kProjectId); });
    measure("Speed report:", [] { return SpeedReport::write(kProjectId); });
    measure("Duplicate report:",
            [] { return DuplicateContentReport::write(kProjectId, DuplicateSwitchOff::Keep); });
    Connections::close();
    return 0;
}
