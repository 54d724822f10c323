/*
 * Checks the four lists of SpeedReport: largest pages, slowest downloads, lowest throughput and
 * slowest parsing, each built from a project's URLs rows through the ReportTest helpers. Each test
 * stores rows with addPage, loads the project and compares the text. The checks cover which rows
 * each list takes, their order and tie-break, the cap of 30 rows, and the locale's decimal
 * separator in the written file.
 */
#include "generators/SpeedReport.h"

#include <QLocale>

#include <gtest/gtest.h>

#include "ReportFixture.h"
#include "store/ProjectRecord.h"

namespace {

class SpeedReportTest : public ReportTest
{
protected:
    // Stores an included page (Include -1) whose URL key is the lower-case FullURL; a null
    // QVariant leaves that figure missing.
    void addPage(
        qint32 id, const QString& url, const QVariant& size, const QVariant& download, const QVariant& parse)
    {
        insert(QStringLiteral("URLs"),
               {{QStringLiteral("ProjectId"), id},
                {QStringLiteral("FullURL"), url},
                {QStringLiteral("URL"), url.toLower()},
                {QStringLiteral("Include"), -1},
                {QStringLiteral("PageSize"), size},
                {QStringLiteral("TimeDownloadSecs"), download},
                {QStringLiteral("TimeParseSecs"), parse}});
    }

    // Uses EXPECT instead of ASSERT, since gtest's ASSERT macros only work in functions returning
    // void.
    QString lists(qint32 id)
    {
        ProjectRecord project;
        EXPECT_TRUE(project.load(id));
        return SpeedReport::speedLists(project);
    }
};

TEST_F(SpeedReportTest, EachListTakesItsQualifyingPagesInItsOrderWithTiesByUrl)
{
    const qint32 id = addSite(QStringLiteral("http://s.example/"));
    const QVariant null;
    addPage(id, QStringLiteral("http://s.example/b"), 2048, 2.0, 0.25);
    addPage(id, QStringLiteral("http://s.example/A"), 2048, 0.5, null); // ties with b on size, first by URL
    addPage(id, QStringLiteral("http://s.example/zero-time"), 10240, 0.0, 0.05);
    addPage(id, QStringLiteral("http://s.example/zero-size"), 0, 1.0, null);
    addPage(id, QStringLiteral("http://s.example/no-size"), null, 3.0, null);
    insert(QStringLiteral("URLs"),
           {{QStringLiteral("ProjectId"), id},
            {QStringLiteral("FullURL"), QStringLiteral("http://s.example/excluded")},
            {QStringLiteral("Include"), 0},
            {QStringLiteral("PageSize"), 99999},
            {QStringLiteral("TimeDownloadSecs"), 99.0},
            {QStringLiteral("TimeParseSecs"), 99.0}});

    // Each list drops the pages its figure cannot use. no-size is missing from the largest list,
    // but zero-size stays at 0.0 KB. Throughput is KB over download seconds: b gives 2 / 2.0 = 1.0
    // KB/s and A gives 2 / 0.5 = 4.0, while zero-time, zero-size and no-size get none. Parse times
    // 0.25 and 0.05 show rounded to 0.3 and 0.1. The excluded row appears in no list.
    EXPECT_EQ(lists(id),
              QStringLiteral("The 30 largest pages:\r\n"
                             "    http://s.example/zero-time   10.0 KB\r\n"
                             "    http://s.example/A   2.0 KB\r\n"
                             "    http://s.example/b   2.0 KB\r\n"
                             "    http://s.example/zero-size   0.0 KB\r\n"
                             "\r\n"
                             "The 30 slowest downloads:\r\n"
                             "    http://s.example/no-size   3.0 s\r\n"
                             "    http://s.example/b   2.0 s\r\n"
                             "    http://s.example/zero-size   1.0 s\r\n"
                             "    http://s.example/A   0.5 s\r\n"
                             "    http://s.example/zero-time   0.0 s\r\n"
                             "\r\n"
                             "The 30 pages with the lowest throughput:\r\n"
                             "    http://s.example/b   1.0 KB/s\r\n"
                             "    http://s.example/A   4.0 KB/s\r\n"
                             "\r\n"
                             "The 30 slowest pages to parse:\r\n"
                             "    http://s.example/b   0.3 s\r\n"
                             "    http://s.example/zero-time   0.1 s\r\n"
                             "\r\n"
                             "\r\n"));
}

TEST_F(SpeedReportTest, ListsStopAtThirtyRows)
{
    const qint32 id = addSite(QStringLiteral("http://s.example/"));
    // Page n has n KB, n / 10 s of download and n / 100 s of parsing, so the size, download and
    // parse lists start with p35. Throughput is 10 KB/s for every page, so only the URL orders
    // that list.
    for (int n = 1; n <= 35; ++n)
        addPage(id,
                QStringLiteral("http://s.example/p%1").arg(n, 2, 10, QLatin1Char('0')),
                n * 1024,
                n / 10.0,
                n / 100.0);
    const QStringList lines = lists(id).split(QStringLiteral("\r\n"));
    // Four headings, 30 rows each, the blank line after each list and the last line break.
    ASSERT_EQ(lines.size(), 4 * 32 + 2);
    // Entry 0 is the first heading. Entry 1 holds the largest page and entry 30 the thirtieth,
    // p06, since p35 down to p06 are 30 pages; p01 to p05 are cut.
    EXPECT_EQ(lines[1], QStringLiteral("    http://s.example/p35   35.0 KB"));
    EXPECT_EQ(lines[30], QStringLiteral("    http://s.example/p06   6.0 KB"));
    EXPECT_EQ(lines[32], QStringLiteral("The 30 slowest downloads:"));
}

TEST_F(SpeedReportTest, FiguresUseTheLocalesDecimalSeparator)
{
    // German formatting uses a decimal comma, and its short date is day.month.year, as the heading
    // shows.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const qint32 id = addSite(QStringLiteral("http://s.example/"));
    // 5420 × 1024 + 307 bytes is 5420.30 KB, written with one decimal as 5420,3; the 1.25 s
    // download shows as 1,3.
    addPage(id, QStringLiteral("http://s.example/big"), 5420 * 1024 + 307, 1.25, QVariant());
    const WriteResult result = SpeedReport::write(id);
    ASSERT_TRUE(result.ok());
    const QString text = fileText(result.files.value(0));
    EXPECT_TRUE(text.contains(QStringLiteral("    http://s.example/big   5420,3 KB\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("    http://s.example/big   1,3 s\r\n")));
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Statistics of project Site    as of 14.12.26 10:30\r\n\r\n")));
    // The lists are followed by the report's closing line, and the file is named StatSpeed.txt.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n\r\n\r\n--- end of report ---\r\n\r\n")));
    EXPECT_TRUE(result.files.value(0).endsWith(QStringLiteral("/StatSpeed.txt")));
}

} // namespace
