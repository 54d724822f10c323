/*
 * Tests the report writer for aborted queue entries. It writes one file per clock minute into the
 * data folder, listing aborted entries by project with per-project and overall counts, and every
 * line ends in CR LF. WatchTestClock fixes the time, so the file name and the date line can be
 * predicted. The output is compared with a golden fixture whose {DATE} placeholder is filled with
 * the locale's short format. The tests also check the no-entries layout, that project settings are
 * not copied into the queue database, and that a second write in the same minute replaces the
 * file.
 */
#include "crawler/ui/WatchAbortReport.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include "WatchTestQueue.h"
#include "crawler/CrawlTestWorld.h"
#include "foundation/AppPaths.h"
#include "foundation/Files.h"
#include "store/Connections.h"
#include "store/CrawlerQueue.h"

namespace {

const QString kFixtures = QStringLiteral(QUARRIMONDEL_SOURCE_DIR "/tests/crawler_ui/fixtures/");

// The project is renamed after it is added, so the report shows the given name.
qint32 addNamedProject(CrawlTestWorld& world, const QString& name, const QString& mainUrl)
{
    const qint32 id = world.addProject(CrawlProject::at(mainUrl));
    Connections::execute(QStringLiteral("UPDATE Projects SET ProjectName = ? WHERE ProjectId = ?"),
                         {name, id});
    return id;
}

void addAborted(qint32 projectId, const char* url, const char* error, const char* linkFrom)
{
    WatchTestEntry entry{projectId, QString::fromLatin1(url), QueueState::Aborted, 0, 10};
    entry.errorText = QString::fromLatin1(error);
    entry.linkFrom = QString::fromLatin1(linkFrom);
    entry.add();
}

/// The report's lines; every line must end in CR LF.
QStringList reportLines(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(text.count(QLatin1Char('\n')), text.count(QStringLiteral("\r\n")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

// Uses the default QLocale short formats, so the expected line follows the same locale as the
// report on this machine.
QString dateLine(const QDateTime& when)
{
    const QLocale locale;
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(when.time(), QLocale::ShortFormat);
}

} // namespace

TEST(WatchAbortReport, ListsTheAbortedEntriesByProjectWithCounts)
{
    CrawlTestWorld world;
    WatchTestClock clock(QDateTime(QDate(2008, 1, 6), QTime(14, 5, 30)));
    const qint32 beta =
        addNamedProject(world, QStringLiteral("Beta news"), QStringLiteral("http://beta.example/"));
    const qint32 alpha =
        addNamedProject(world, QStringLiteral("Alpha shop"), QStringLiteral("http://alpha.example/"));
    // Alpha gets settings in the main database; the last check shows that none of them reach the
    // queue database copy.
    Connections::execute(QStringLiteral("UPDATE Projects SET FtpSettings = ? WHERE ProjectId = ?"),
                         {QStringLiteral("FtpOn=1\tFtpPassword=protected"), alpha});
    addAborted(beta, "http://beta.example/b", "HTTP-Error 404 Not Found", "http://beta.example/a");
    addAborted(alpha,
               "http://alpha.example/gone.html",
               "HTTP-Error 404 Not Found",
               "http://alpha.example/Broken.html");
    addAborted(beta, "http://beta.example/c", "HTTP-Error 403 Forbidden", "http://beta.example/a");
    addAborted(alpha,
               "http://alpha.example/Broken.html",
               "HTTP-Error 500 Internal Server Error",
               "http://alpha.example/");
    addAborted(beta, "http://beta.example/a", "Timeout", "[Main URL]");
    // A waiting alpha entry that must not appear among the aborted ones.
    WatchTestEntry{alpha, QStringLiteral("http://alpha.example/waiting")}.add();

    const QString path = WatchAbortReport::write();

    // The name carries the clock's date and its hour and minute; the seconds are dropped.
    EXPECT_EQ(path, AppPaths::dataDir() + QStringLiteral("/$Aborted_20080106-1405.TXT"));
    QString golden = Files::readAll(kFixtures + QStringLiteral("AbortReport_TwoProjects.txt"));
    // The fixture holds CR LF lines and a {DATE} placeholder, so it is normalised to LF and
    // compared with the joined lines plus a final LF.
    golden.replace(QStringLiteral("{DATE}"), dateLine(clock.now()));
    golden.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(reportLines(path).join(QLatin1Char('\n')) + QLatin1Char('\n'), golden);

    // The queue database keeps the names of the projects, nothing of their settings.
    EXPECT_EQ(world.queueColumn(QStringLiteral("SELECT ProjectName || '|' || IFNULL(FtpSettings, '-') "
                                               "FROM Projects ORDER BY ProjectId")),
              (QStringList{QStringLiteral("Beta news|-"), QStringLiteral("Alpha shop|-")}));
}

TEST(WatchAbortReport, WithoutAbortedEntriesShowsZeroCounts)
{
    CrawlTestWorld world;
    WatchTestClock clock(QDateTime(QDate(2008, 1, 6), QTime(14, 5, 30)));
    addNamedProject(world, QStringLiteral("Alpha shop"), QStringLiteral("http://alpha.example/"));

    const QString path = WatchAbortReport::write();

    // Both rule lines are 40 characters long.
    const QString dashes(40, QLatin1Char('-'));
    const QString equals(40, QLatin1Char('='));
    // With no aborted entries, the report still has a section for the project with count 0, then
    // the overall 0 and the closing line.
    EXPECT_EQ(reportLines(path),
              (QStringList{QStringLiteral("Quarrimondel - aborted URLs"),
                           dateLine(clock.now()),
                           QStringLiteral(" "),
                           dashes,
                           QStringLiteral("Aborted URLs of this project: 0"),
                           equals,
                           QStringLiteral("Aborted URLs in all projects: 0"),
                           equals,
                           QStringLiteral("End of the list.")}));
}

TEST(WatchAbortReport, ASecondReportInTheSameMinuteReplacesTheFirst)
{
    CrawlTestWorld world;
    // The clock starts 1 s into the minute, and advancing 50 s reaches 51 s, still within the same
    // minute.
    WatchTestClock clock(QDateTime(QDate(2008, 1, 6), QTime(14, 5, 1)));
    const QString first = WatchAbortReport::write();
    const qint32 id =
        addNamedProject(world, QStringLiteral("Alpha shop"), QStringLiteral("http://alpha.example/"));
    addAborted(id, "http://alpha.example/x", "Timeout", "[Main URL]");
    clock.advance(50);

    // The same path comes back, and the file now shows the second write's count of 1, so the first
    // report was overwritten.
    EXPECT_EQ(WatchAbortReport::write(), first);
    EXPECT_TRUE(reportLines(first).contains(QStringLiteral("Aborted URLs in all projects: 1")));
}
