// URL index check benchmark: "Make queries" for projects of 100,000 and 200,000 included and crawled
// URLs (500 folders, query strings on one URL in four); prints the seconds (wall clock and CPU), the time
// ratio of the two sizes (linear: at most 2.2) and the peak memory above the start of each run (it must
// not grow with the project).
//
//   urlcheck_bench [scale in percent]

#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "sources/UrlIndexCheck.h"
#include "store/Connections.h"
#include "store/ProjectRows.h"
#include "support/BenchHome.h"
#include "support/CpuTime.h"
#include "support/PeakMemory.h"

namespace {

struct Run
{
    qint64 urls = 0;
    double seconds = 0;
    double cpu = 0;
    qint64 memoryAbove = 0;
};

qint32 projectWithUrls(qint64 urls)
{
    const qint32 project = ProjectRows::newProject();
    QSqlDatabase db = Connections::main();
    db.transaction();
    QSqlQuery insert = Connections::prepare(
        db,
        QStringLiteral(
            "INSERT INTO [TAB]URLs (ProjectId, FullURL, Include, Crawl, Priority) VALUES (?, ?, -1, -1, ?)"));
    for (qint64 i = 0; i < urls; ++i) {
        QString url =
            QStringLiteral("https://www.example.com/section-%1/article-%2.html").arg(i % 500).arg(i);
        if (i % 4 == 0)
            url += QStringLiteral("?page=%1").arg(i % 7);
        insert.bindValue(0, project);
        insert.bindValue(1, url);
        insert.bindValue(2, double(i % 11) / 10.0);
        insert.exec();
    }
    db.commit();
    return project;
}

Run makeQueries(qint64 urls)
{
    const qint32 project = projectWithUrls(urls);
    UrlIndexCheck check(project);
    if (!check.open() || !check.prepare())
        return {};
    resetPeakMemory();
    const qint64 before = peakMemory();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    Run run;
    run.urls = check.makeQueries() ? urls : -1;
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.cpu = cpuSeconds() - cpuBefore;
    run.memoryAbove = peakMemory() - before;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double scale = (argc > 1 ? QByteArray(argv[1]).toDouble() : 100.0) / 100.0;
    QTemporaryDir work;
    if (!useBenchHome(work.path()))
        return 1;

    const auto size = qint64(100000 * scale);
    const Run half = makeQueries(size);
    const Run full = makeQueries(size * 2);
    std::printf("URL index check: make queries\n");
    for (const Run* run : {&half, &full})
        std::printf("  %9lld URLs in %6.2f s (CPU %6.2f s), peak memory +%.1f MB\n",
                    run->urls,
                    run->seconds,
                    run->cpu,
                    double(run->memoryAbove) / 1048576.0);
    std::printf("  doubled project / project = %.2f, in CPU time %.2f (target: at most 2.2)\n",
                full.seconds / half.seconds,
                full.cpu / half.cpu);
    return half.urls < 0 || full.urls < 0 ? 1 : 0;
}
