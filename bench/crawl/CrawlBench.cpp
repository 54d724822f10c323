// Crawl benchmark: crawls a generated site served by a real web server on 127.0.0.1 with 15 workers and
// no pause setting, and prints pages per second and the program's CPU milliseconds per page; then the same
// with the store already holding 1,000,000 URLs (and as many finished queue entries) of another project.
//
//   bin/crawl_bench [pages] [other project's URLs]

#include <cstdio>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include "crawler/CrawlDriver.h"
#include "crawler/CrawlerPool.h"
#include "foundation/Crc32.h"
#include "foundation/Settings.h"
#include "foundation/SqlDatabase.h"
#include "foundation/SystemInfo.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"
#include "store/DbTransaction.h"
#include "store/ProjectRows.h"
#include "store/SchemaUpgrade.h"
#include "store/StartupRepair.h"
#include "support/StaticSiteServer.h"

namespace {

constexpr int kWorkers = 15;
constexpr int kLinksPerPage = 30;
constexpr int kPageBytes = 20 * 1024;
// A crawl that has not ended by then has stalled.
constexpr qint64 kLongestCrawlMs = 30 * 60 * 1000;

QString pageName(int i)
{
    return i == 0 ? QStringLiteral("index.html") : QStringLiteral("p%1.html").arg(i);
}

/// Pages of about 20 KB with 30 links each: the next page (so that every page is reached) and 29 others.
bool writeSite(const QString& folder, int pages)
{
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const QByteArray filler =
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
        "incididunt ut labore et dolore magna aliqua. ";
    for (int i = 0; i < pages; ++i) {
        QByteArray html = "<html><head><title>Page " + QByteArray::number(i)
                          + "</title><meta name=\"description\" content=\"Generated page number "
                          + QByteArray::number(i) + "\"></head><body>\n<ul>\n";
        for (int l = 0; l < kLinksPerPage; ++l) {
            const int target = l == 0 ? (i + 1) % pages : int(next() % quint32(pages));
            const QByteArray href = target == 0 ? QByteArray("/") : "/" + pageName(target).toLatin1();
            html += "<li><a href=\"" + href + "\">Page " + QByteArray::number(target) + "</a></li>\n";
        }
        html += "</ul>\n";
        while (html.size() < kPageBytes - 20)
            html += "<p>" + filler + "</p>\n";
        html += "</body></html>\n";
        QFile file(folder + QLatin1Char('/') + pageName(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(html) != html.size())
            return false;
    }
    return true;
}

/// User and system CPU seconds of this process (all its threads) and of its main thread so far.
struct CpuTime
{
    double user = 0;
    double system = 0;
    double mainThreadUser = 0;
    double mainThreadSystem = 0;
};

double seconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

CpuTime cpuTime()
{
    rusage process{};
    getrusage(RUSAGE_SELF, &process);
    rusage mainThread{};
    getrusage(RUSAGE_THREAD, &mainThread);
    return {seconds(process.ru_utime),
            seconds(process.ru_stime),
            seconds(mainThread.ru_utime),
            seconds(mainThread.ru_stime)};
}

/// Inserts `rows` URLs of the project through `sql`, whose first four values are the project, the URL
/// twice and its hash.
void fillTable(const QSqlDatabase& db, const QString& sql, qint32 projectId, int rows)
{
    const Crc32 crc;
    DbTransaction transaction(db);
    QSqlQuery insert(db);
    insert.prepare(sql);
    for (int i = 0; i < rows; ++i) {
        const QString url = QStringLiteral("http://other.example/section%1/page%2.html").arg(i % 1000).arg(i);
        insert.bindValue(0, projectId);
        insert.bindValue(1, url);
        insert.bindValue(2, url);
        insert.bindValue(3, crc.ofString(url));
        insert.exec();
    }
    if (!transaction.commit())
        qFatal("The benchmark's rows could not be committed");
}

/// Rows of a project that is not crawled: URLs, and the same number of finished queue entries.
void fillOtherProject(int rows)
{
    const qint32 other = ProjectRows::newProject();
    fillTable(Connections::main(),
              QStringLiteral("INSERT INTO URLs (ProjectId, URL, FullURL, UrlHash, Crawl, Include, Priority, "
                             "Frequency) VALUES (?, ?, ?, ?, -1, -1, 0.5, 30)"),
              other,
              rows);
    fillTable(Connections::queue(),
              QStringLiteral("INSERT INTO CrawlerQueue (ProjectId, URL, FullURL, UrlHash, LinkFrom, "
                             "FullLinkFrom, DateAdded, ErrorCount, Priority, State) "
                             "VALUES (?, ?, ?, ?, '[URL-List]', '[URL-List]', 45000, 0, 100, 2)"),
              other,
              rows);
}

struct RunResult
{
    qint64 pages = 0;
    double seconds = 0;
    double cpuMsPerPage = 0;
    double userMsPerPage = 0;
    double mainThreadMsPerPage = 0; // the event loop's thread: parse, store, queue
    double mainThreadUserMsPerPage = 0;
    double peakMegabytes = 0; // of the process so far
};

/// One crawl in a fresh program folder; `otherRows` rows of another project are stored first.
RunResult crawlOnce(const QString& home, const QString& mainUrl, int otherRows)
{
    qputenv("QUARRIMONDEL_HOME", home.toUtf8());
    Settings::read();
    Settings::current().DatabaseFileNow = Connections::defaultDbFile();
    Settings::current().NumberCrawlers = kWorkers;
    Settings::current().AverageWait = 0;
    if (!SchemaUpgrade::testVersion(Connections::dbFile(true), Connections::dbFile(false))) {
        std::fprintf(stderr, "no database\n");
        return {};
    }
    StartupRepair::run();
    CrawlerQueue::remove(0, QString());
    if (otherRows > 0) {
        std::printf("  storing %d URLs and queue entries of another project ...\n", otherRows);
        std::fflush(stdout);
        fillOtherProject(otherRows);
    }
    const qint32 projectId = ProjectRows::newProject();
    Connections::execute(
        QStringLiteral("UPDATE Projects SET MainUrl = ?, ExtentionList = 'htm,html' WHERE ProjectId = ?"),
        {mainUrl, projectId});

    CrawlerPool::init();
    QEventLoop loop;
    QTimer endCheck;
    // Counting the open entries is a query: ask only once every worker is idle.
    // A crawl switched off (a store that failed, a database grown too large) or one that never ends
    // ends the run too, with a message instead of figures.
    bool stalled = false;
    QElapsedTimer running;
    running.start();
    QObject::connect(&endCheck, &QTimer::timeout, [&] {
        if (!CrawlerPool::anyBusy() && CrawlDriver::hasEnded(CrawlDriver::currentActivity(projectId))) {
            loop.quit();
        } else if (!CrawlDriver::isRunning() || running.elapsed() > kLongestCrawlMs) {
            stalled = true;
            loop.quit();
        }
    });

    QElapsedTimer wall;
    wall.start();
    const CpuTime cpuStart = cpuTime();
    CrawlDriver::startProject(projectId, true);
    CrawlDriver::run();
    endCheck.start(100);
    loop.exec();
    const CpuTime cpuEnd = cpuTime();
    const double user = cpuEnd.user - cpuStart.user;
    const double cpu = user + cpuEnd.system - cpuStart.system;
    const double mainThreadUser = cpuEnd.mainThreadUser - cpuStart.mainThreadUser;
    const double mainThread = mainThreadUser + cpuEnd.mainThreadSystem - cpuStart.mainThreadSystem;
    const double wallSeconds = double(wall.elapsed()) / 1000.0;
    CrawlDriver::pause();
    CrawlerPool::unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (stalled) {
        std::fprintf(
            stderr, "the crawl stopped before its end (see the debug log in %s)\n", qPrintable(home));
        return {};
    }

    RunResult result;
    result.pages = SqlValues::nzLong(Connections::scalar(
        Connections::main(), QStringLiteral("SELECT COUNT(*) FROM URLs WHERE ProjectId = ?"), {projectId}));
    result.seconds = wallSeconds;
    result.cpuMsPerPage = result.pages > 0 ? cpu * 1000.0 / double(result.pages) : 0;
    result.userMsPerPage = result.pages > 0 ? user * 1000.0 / double(result.pages) : 0;
    result.mainThreadMsPerPage = result.pages > 0 ? mainThread * 1000.0 / double(result.pages) : 0;
    result.mainThreadUserMsPerPage = result.pages > 0 ? mainThreadUser * 1000.0 / double(result.pages) : 0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    result.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
    Connections::close();
    return result;
}

void print(const char* label, const RunResult& r)
{
    const double ceiling = kWorkers * 1000.0 / 200.0;
    const double rate = r.seconds > 0 ? double(r.pages) / r.seconds : 0;
    std::printf(
        "%s: %lld pages in %.1f s = %.1f pages/s (%.0f%% of the %.0f pages/s ceiling), CPU %.3f "
        "ms/page (user %.3f; main thread %.3f, user %.3f), peak memory %.0f MB; targets: at least 95%% "
        "of the ceiling, at most 0.6 ms/page (0.4 hoped for)\n",
        label,
        static_cast<long long>(r.pages),
        r.seconds,
        rate,
        100.0 * rate / ceiling,
        ceiling,
        r.cpuMsPerPage,
        r.userMsPerPage,
        r.mainThreadMsPerPage,
        r.mainThreadUserMsPerPage,
        r.peakMegabytes);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    SystemInfo::pinTimeZone();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int pages = args.size() > 1 ? args.at(1).toInt() : 5000;
    const int otherRows = args.size() > 2 ? args.at(2).toInt() : 1000000;
    QTemporaryDir work;
    const QString site = work.filePath(QStringLiteral("site"));
    QDir().mkpath(site);
    if (pages < 2 || !writeSite(site, pages)) {
        std::fprintf(stderr, "cannot write the site\n");
        return 1;
    }
    StaticSiteServer server;
    if (!server.start(site)) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 1;
    }
    std::printf(
        "Site: %d pages of about %d KB with %d links, served by Python's http.server (HTTP/1.1) on %s\n",
        pages,
        kPageBytes / 1024,
        kLinksPerPage,
        qPrintable(server.url(QStringLiteral("/"))));
    std::printf("Crawler: %d workers, AverageWait 0 (one page per worker every 200 ms at most)\n", kWorkers);
    std::fflush(stdout);

    const RunResult empty =
        crawlOnce(work.filePath(QStringLiteral("home-empty")), server.url(QStringLiteral("/")), 0);
    print("empty store          ", empty);
    if (otherRows > 0) {
        const RunResult full =
            crawlOnce(work.filePath(QStringLiteral("home-full")), server.url(QStringLiteral("/")), otherRows);
        print("store with other rows", full);
        if (empty.cpuMsPerPage > 0)
            std::printf("CPU per page with the other project's rows: %.2fx (target: at most 1.1x)\n",
                        full.cpuMsPerPage / empty.cpuMsPerPage);
    }
    return 0;
}
