// URL imports benchmark: each import at half and at full size (a 50,000-URL sitemap part from the
// sitemap writer, a server log of 1,000,000 lines with bare line feeds, a folder tree of 100,000 files, a
// robots.txt of 68,000 Disallow lines into an empty ban list), and the sitemap reader's peak memory on two
// hostile files of 245 MB;
// prints URLs or lines per second, the time ratio of the two sizes (linear: at most 2.2) and the peak
// memory above the start of each run (the log reader's must not grow with the log).
//
//   imports_bench [scale in percent] [sitemap|sitemap-hostile|log|tree|robots: that part alone]

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "generators/SitemapWriter.h"
#include "sources/FolderTreeImport.h"
#include "sources/RobotsTxtImport.h"
#include "sources/ServerLogImport.h"
#include "sources/SitemapImport.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/ProjectRows.h"
#include "support/BenchHome.h"
#include "support/CpuTime.h"
#include "support/PeakMemory.h"

namespace {

// One measured run: wall seconds, CPU seconds of the process, the count the work returned, and
// resident memory above the level right after the peak was reset. A run whose input could not be
// written stays all zero (Run{}), and work that fails or disagrees reports items -1.
struct Run
{
    double seconds = 0;
    double cpu = 0;
    qint64 items = 0;
    qint64 memoryAbove = 0;
};

// The peak is reset before the baseline is read, so memoryAbove is the growth caused by this work
// alone and not a peak left by an earlier run. The timer and CPU clock start after the reset, so
// the reset is not timed. `work` returns the number of items it handled.
template <typename Work> Run measure(Work work)
{
    resetPeakMemory();
    const qint64 before = peakMemory();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    Run run;
    run.items = work();
    // Nanoseconds to seconds, e.g. 1,500,000,000 ns gives 1.5 s.
    run.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    run.cpu = cpuSeconds() - cpuBefore;
    run.memoryAbove = peakMemory() - before;
    return run;
}

// Prints both runs, then the full run's time divided by the half run's. The full input is twice
// the half, so an import that grows linearly gives about 2.0. Per second is items over wall
// seconds, e.g. 25,000 URLs in 0.5 s gives 50,000. Memory is bytes over 1,048,576, e.g. 3,145,728
// bytes gives 3.0 MB.
void report(const char* name, const char* unit, const Run& half, const Run& full)
{
    std::printf("%s\n", name);
    for (const Run* run : {&half, &full})
        std::printf("  %9lld %s in %6.2f s (CPU %6.2f s): %9.0f per second, peak memory +%.1f MB\n",
                    run->items,
                    unit,
                    run->seconds,
                    run->cpu,
                    static_cast<double>(run->items) / run->seconds,
                    static_cast<double>(run->memoryAbove) / 1048576.0);
    std::printf("  doubled input / input = %.2f, in CPU time %.2f (target: at most 2.2)\n",
                full.seconds / half.seconds,
                full.cpu / half.cpu);
    // Flushed so each result shows before the next, possibly long, part starts, also when stdout
    // is a pipe.
    std::fflush(stdout);
}

// Each run gets a new project, so the second run of a pair does not import into rows that the
// first one stored. The main URL is set by SQL together with the extension list 'htm,html'; every
// generated page and URL ends in .html.
qint32 freshProject()
{
    const qint32 project = ProjectRows::newProject();
    Connections::execute(
        QStringLiteral("UPDATE Projects SET MainUrl = ?, ExtentionList = 'htm,html' WHERE ProjectId = ?"),
        {QStringLiteral("https://www.example.com/"), project});
    return project;
}

// Writes the sitemap with SitemapWriter, so the reader gets the writer's own format. URLs run from
// 1 to `urls` and are unique by article number, spread over 97 sections. Date, frequency and
// priority cycle: priority is i % 11 over 10, so i = 23 gives 0.1. False when the file cannot be
// opened, otherwise the result of the flush.
bool writeSitemap(const QString& path, qint64 urls)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(SitemapWriter::header(true, QStringLiteral("benchmark")));
    for (qint64 i = 1; i <= urls; ++i) {
        UrlRow row;
        row.FullURL = QStringLiteral("https://www.example.com/section-%1/article-%2.html").arg(i % 97).arg(i);
        row.DateLastChange = 40000 + double(i % 5000);
        row.Frequency = int(i % 400);
        row.Priority = double(i % 11) / 10.0;
        file.write(SitemapWriter::urlLine(row, {}));
    }
    file.write(SitemapWriter::footer());
    return file.flush();
}

/// A sitemap of `bytes` that is hostile to a reader: one loc of that length, or elements nested that deep.
bool writeHostileSitemap(const QString& path, qint64 bytes, bool nested)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The first entry is complete before the hostile part, so a reader that stops at the fault
    // still has one entry. The second loc is opened here and stays open through every block.
    file.write("<urlset><url><loc>http://www.example.com/first</loc></url><url><loc>");
    // A block of about 1 MiB: 1,048,576 'x' bytes, or 349,525 three-byte "<a>" tags, which make
    // 1,048,575 bytes.
    const QByteArray block = QByteArray(nested ? "<a>" : "x").repeated(nested ? 349525 : 1048576);
    // Whole blocks are written until at least `bytes` are out, so the file can be up to one block
    // larger. At scale 100, 245 'x' blocks give exactly 245 MiB. The nested file needs a 246th
    // block, because 245 blocks come 245 bytes short.
    for (qint64 written = 0; written < bytes; written += block.size())
        file.write(block);
    // The "<a>" tags are never closed before these end tags.
    file.write("</loc></url></urlset>");
    return file.flush();
}

// Lines in the combined access-log form, each ending in a bare line feed. Client addresses cycle
// over 250 values and paths over 97 sections and 1,000 articles, so paths repeat. Text is gathered
// in a buffer and written once it passes 1 << 20 (1,048,576) bytes, so the generator's own memory
// stays bounded whatever the line count. What is left is written after the loop.
bool writeLog(const QString& path, qint64 lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray buffer;
    for (qint64 i = 0; i < lines; ++i) {
        buffer += "192.0.2." + QByteArray::number(i % 250)
                  + " - - [10/Oct/2026:13:55:36 +0000] \"GET /section-" + QByteArray::number(i % 97)
                  + "/article-" + QByteArray::number(i % 1000)
                  + ".html?x=1 HTTP/1.1\" 200 2326 \"https://other.example.org/from.html\" \"Mozilla/5.0\"\n";
        if (buffer.size() > (1 << 20)) {
            file.write(buffer);
            buffer.clear();
        }
    }
    file.write(buffer);
    return file.flush();
}

bool makeTree(const QString& root, qint64 files)
{
    // 100 files per folder, ten folders per level.
    for (qint64 i = 0; i < files; ++i) {
        // File i goes into folder i / 100, which lies at d<folder / 10>/e<folder % 10>. For
        // example, i = 12,345 gives folder 123, so root/d12/e3/page 12345.html.
        const qint64 folder = i / 100;
        const QString dir = QStringLiteral("%1/d%2/e%3").arg(root).arg(folder / 10).arg(folder % 10);
        // Files are made in order, so creating the folder at the first of each hundred (i % 100 ==
        // 0) makes it before any of its files.
        if (i % 100 == 0 && !QDir().mkpath(dir))
            return false;
        // Opening for writing creates an empty file; QFile closes it when it goes out of scope.
        // The names contain a space.
        QFile file(QStringLiteral("%1/page %2.html").arg(dir).arg(i));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The scale is given in percent: "50" becomes 0.5. A non-number reads as 0, which makes every
    // size 0.
    const double scale = (argc > 1 ? QByteArray(argv[1]).toDouble() : 100.0) / 100.0;
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    // Without a second argument every part runs. Otherwise only the part whose name matches
    // exactly runs, and an unknown name runs none.
    const auto wanted = [&only](const char* name) { return only.isEmpty() || only == name; };
    // Everything written in this folder, the databases included, is removed when `work` goes out
    // of scope at the end of main.
    QTemporaryDir work;
    if (!useBenchHome(work.path()))
        return 1;
    const QDir dir(work.path());
    // One host serves the log, tree and robots imports.
    ImportHost host;

    if (wanted("sitemap")) {
        // The file is written outside `measure`, so only reading and storing are timed. Items is
        // the stored count only when storing succeeded and found as many entries as the counting
        // read did; otherwise it is -1.
        const auto sitemapRun = [&](qint64 urls) {
            const QString path = dir.filePath(QStringLiteral("sitemap-%1.xml").arg(urls));
            if (!writeSitemap(path, urls))
                return Run{};
            const qint32 project = freshProject();
            return measure([&] {
                const SitemapReadResult counted = SitemapImport::readFile(path, 40000, {});
                const Result<SitemapReadResult> stored = SitemapImport::store(project, path, 40000, false);
                return stored && stored->entries == counted.entries ? stored->entries : qint64(-1);
            });
        };
        // At scale 100 this is 50,000 URLs for the full run and 25,000 for the half run, which
        // runs first.
        const qint64 sitemapUrls = qint64(50000 * scale);
        const Run sitemapHalf = sitemapRun(sitemapUrls / 2);
        report(
            "Sitemap file (count, then read again and store)", "URLs", sitemapHalf, sitemapRun(sitemapUrls));
    }

    if (wanted("sitemap-hostile")) {
        // Files just under the size cap: memory must stay bounded, and the entry before the fault stays.
        for (const bool nested : {false, true}) {
            // Both passes reuse one path and remove the file afterwards, so only one large file is
            // on disk at a time.
            const QString path = dir.filePath(QStringLiteral("hostile.xml"));
            // 245 MiB at scale 100, 122.5 MiB at scale 50.
            const qint64 bytes = qint64(245.0 * 1048576.0 * scale);
            if (!writeHostileSitemap(path, bytes, nested))
                return 1;
            QString fault;
            // The reader's fault text is taken out through the captured reference so it can be
            // printed under the result.
            const Run run = measure([&] {
                const SitemapReadResult read = SitemapImport::readFile(path, 40000, {});
                fault = read.fault;
                return read.entries;
            });
            std::printf(
                "Sitemap of %.0f MB, %s: %lld entry kept in %.2f s, peak memory +%.1f MB (target: a few MB)\n"
                "  %s\n",
                double(bytes) / 1048576.0,
                nested ? "elements nested in its second loc" : "a second loc of that length",
                run.items,
                run.seconds,
                double(run.memoryAbove) / 1048576.0,
                qPrintable(fault));
            QFile::remove(path);
        }
    }

    if (wanted("log")) {
        // Items is the number of lines the generator wrote, counted only when the import ends with
        // the status Done; anything else gives -1.
        const auto logRun = [&](qint64 lines) {
            const QString path = dir.filePath(QStringLiteral("access-%1.log").arg(lines));
            if (!writeLog(path, lines))
                return Run{};
            const qint32 project = freshProject();
            return measure([&] {
                const ImportOutcome outcome =
                    ServerLogImport::importFile(project, path, ImportMode::Queue, host);
                return outcome.status == ImportStatus::Done ? lines : qint64(-1);
            });
        };
        // 1,000,000 lines at scale 100, half of them in the first run.
        const qint64 logLines = qint64(1000000 * scale);
        const Run logHalf = logRun(logLines / 2);
        report("Server log, bare line feeds (read, filter, queue)", "lines", logHalf, logRun(logLines));
    }

    if (wanted("tree")) {
        // The tree is built outside `measure`. Items is the count the Add import reports, with the
        // main URL as its base.
        const auto treeRun = [&](qint64 files) {
            const QString root = dir.filePath(QStringLiteral("tree-%1").arg(files));
            if (!makeTree(root, files))
                return Run{};
            const qint32 project = freshProject();
            return measure([&] {
                return FolderTreeImport::importTree(
                           project, root, QStringLiteral("https://www.example.com/"), ImportMode::Add, host)
                    .count;
            });
        };
        const qint64 treeFiles = qint64(100000 * scale);
        const Run treeHalf = treeRun(treeFiles / 2);
        report("Folder tree (walk and store)", "files", treeHalf, treeRun(treeFiles));
    }

    if (wanted("robots")) {
        // The robots.txt body is built in memory before `measure`: a "User-agent: *" line, then
        // one Disallow line each for /d0, /d1 and so on. Items is the number the fill reports as
        // handed, or -1 when it fails.
        const auto robotsRun = [&](qint64 lines) {
            QString body = QStringLiteral("User-agent: *\n");
            for (qint64 i = 0; i < lines; ++i)
                body += QStringLiteral("Disallow: /d%1\n").arg(i);
            const qint32 project = freshProject();
            const QString address = QStringLiteral("https://www.example.com/robots.txt");
            return measure([&] {
                const Result<BanListFill> filled = RobotsTxtImport::fillBanList(project, address, body, host);
                return filled ? filled->handed : qint64(-1);
            });
        };
        const qint64 robotsLines = qint64(68000 * scale);
        const Run robotsHalf = robotsRun(robotsLines / 2);
        // The full run is kept by name because its lines and seconds are printed again against the
        // under-one-second target.
        const Run robotsFull = robotsRun(robotsLines);
        report("robots.txt into the ban list", "lines", robotsHalf, robotsFull);
        std::printf(
            "  %lld lines in %.3f s (target: well under 1 s)\n", robotsFull.items, robotsFull.seconds);
    }

    // The connections are closed before returning, while the temporary folder still exists.
    Connections::close();
    return 0;
}
