// Project folder clean-up benchmark: which entries of a deleted project's folder go (every plain file and
// link but the program's own files), decided over a folder of 100,000 entries with the project database
// and its queue open, then with three scratch databases open beside them as the URL check opens one;
// prints the seconds (wall clock and CPU) of each decision against the target of 2 s, and the seconds of
// the whole clean-up that removes them.
//
//   cleanup_bench [scale in percent]

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "foundation/AppPaths.h"
#include "foundation/SqlDatabase.h"
#include "store/Connections.h"
#include "support/BenchHome.h"
#include "support/CpuTime.h"
#include "ui/projectlist/ProjectFolderCleanup.h"

namespace {

constexpr double kTargetSeconds = 2.0;

struct Run
{
    qint64 files = 0;
    double seconds = 0;
    double cpu = 0;
};

/// The folder's entries: plain files as a sitemap split into pieces leaves them, a link in a thousand,
/// and a hard link to the open database, which stays.
bool makeFolder(const QString& folder, qint64 entries, const QString& linkTarget)
{
    if (!QDir().mkpath(folder))
        return false;
    for (qint64 i = 1; i < entries; ++i) {
        const QString name = folder + QStringLiteral("/sitemap-%1.xml").arg(i);
        if (i % 1000 == 0) {
            if (!QFile::link(linkTarget, name))
                return false;
            continue;
        }
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    const QString database = Connections::dbFile(true);
    return ::link(QFile::encodeName(database).constData(),
                  QFile::encodeName(folder + QStringLiteral("/copy-of-database")).constData())
           == 0;
}

template <typename Work> Run timed(Work work)
{
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    Run run;
    run.files = work();
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.cpu = cpuSeconds() - cpuBefore;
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
    Connections::open();
    if (!Connections::main().isOpen()) {
        std::fprintf(stderr, "The database did not open.\n");
        return 1;
    }

    const auto entries = qint64(100000 * scale);
    const QString outside = work.filePath(QStringLiteral("outside.txt"));
    const QString folder = AppPaths::projectsDir() + QStringLiteral("/Shop");
    if (!QFile(outside).open(QIODevice::WriteOnly) || !makeFolder(folder, entries, outside)) {
        std::fprintf(stderr, "The folder could not be made.\n");
        return 1;
    }
    const QString resolved = ProjectFolderCleanup::resolvedFolder(folder);
    const auto decide = [&resolved] { return qint64(ProjectFolderCleanup::filesToRemove(resolved).size()); };

    const Run two = timed(decide);
    std::vector<std::unique_ptr<DbFileConnection>> scratch;
    for (int i = 1; i <= 3; ++i) {
        scratch.push_back(std::make_unique<DbFileConnection>(
            work.filePath(QStringLiteral("scratch-%1.db3").arg(i)), DbOpenMode::Create));
        if (!scratch.back()->isOpen()
            || !SqlDatabase::run(scratch.back()->db(), QStringLiteral("CREATE TABLE T (a)")).isActive()) {
            std::fprintf(stderr, "A scratch database did not open.\n");
            return 1;
        }
    }
    const Run five = timed(decide);
    const Run removed = timed([&resolved, &folder] {
        ProjectFolderCleanup::removeFiles(resolved);
        return qint64(QDir(folder)
                          .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                          .size());
    });

    // Everything goes but the hard link to the database.
    const qint64 expected = entries - 1;
    bool allPassed = two.files == expected && five.files == expected && removed.files == 1;
    std::printf("Project folder clean-up: %lld entries, %lld to remove\n", entries, expected);
    for (const auto& [label, run] :
         {std::pair{"decision, 2 connections", &two}, std::pair{"decision, 5 connections", &five}}) {
        const bool ok = run->files == expected && run->seconds < kTargetSeconds;
        allPassed = allPassed && ok;
        std::printf("  %-24s %7.2f s (CPU %6.2f s), %lld to remove  %s\n",
                    label,
                    run->seconds,
                    run->cpu,
                    run->files,
                    ok ? "ok" : "OVER TARGET");
    }
    std::printf("  %-24s %7.2f s (CPU %6.2f s), %lld left\n",
                "whole clean-up",
                removed.seconds,
                removed.cpu,
                removed.files);
    std::printf("target: each decision under %.0f s\n", kTargetSeconds);
    Connections::close();
    return allPassed ? 0 : 1;
}
