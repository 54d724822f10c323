/*
 * Checks the report text helpers of ReportPieces and the general statistics report. indent, and
 * rowFormat with fill, are tested on tables. StatisticsReport::write is run for an empty project
 * against a literal text, for a project with data against a golden file in the source tree, for a
 * queue of over a million rows, and for an unknown project id. A last test feeds line breaks
 * through every stored text into four reports and checks that none of them starts a line.
 */
#include "generators/StatisticsReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "GeneratorsTestSupport.h"
#include "ReportFixture.h"
#include "generators/DuplicateContentReport.h"
#include "generators/ReportPieces.h"
#include "generators/SpeedReport.h"
#include "store/Connections.h"
#include "store/ProjectRecord.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The fixtures folder is found through the source-folder macro set at build time, so the result
// does not depend on the working folder.
QString golden(const char* name)
{
    return QString::fromUtf8(readFile(
        QStringLiteral(QUARRIMONDEL_SOURCE_DIR "/tests/generators/fixtures/reports/") + QLatin1String(name)));
}

TEST(ReportPiecesTest, IndentTurnsEveryLineBreakIntoCrLf)
{
    struct Case
    {
        const char* in;
        int blanks;
        const char* out;
    };

    // CR, LF and CR LF each count as one break, and each becomes CR LF followed by the indent. A
    // break at the end still gets an indent after it, empty input stays empty, and 0 blanks only
    // changes the breaks.
    const Case kCases[] = {{"", 4, ""},
                           {"a", 4, "    a"},
                           {"a\rb\nc\r\nd", 4, "    a\r\n    b\r\n    c\r\n    d"},
                           {"a\r\n", 4, "    a\r\n    "},
                           {"a\nb", 0, "a\r\nb"},
                           {"a\n\nb", 2, "  a\r\n  \r\n  b"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ReportPieces::indent(QString::fromUtf8(c.in), c.blanks), QString::fromUtf8(c.out));
    }
}

// Row texts come from translations and row values from the web: neither may be read as a placeholder of
// the other, and an apostrophe of a translation shows as a backtick.
TEST(ReportPiecesTest, RowTextsFillEachPlaceholderOnceFromValuesTakenAsTheyAre)
{
    struct Case
    {
        const char* text;
        QStringList values;
        const char* out;
    };

    // The apostrophe of "it's" becomes a backtick. A missing second value leaves %2% empty. A
    // value holding %2% is put in as it is and not filled again. A stray % after a placeholder,
    // "100%", and %12% with one value given are all left alone.
    const Case kCases[] = {
        {"%1% it's \"found\" on %2%", {QStringLiteral("u"), QStringLiteral("p")}, "u it`s \"found\" on p"},
        {"(%1% days) %2%", {QStringLiteral("5")}, "(5 days) "},
        {"%1% / %2%", {QStringLiteral("a%2%b"), QStringLiteral("x' OR '1'='1")}, "a%2%b / x' OR '1'='1"},
        {"100% sure %1%% %12%", {QStringLiteral("7")}, "100% sure 7% %12%"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReportPieces::fill(ReportPieces::rowFormat(QString::fromUtf8(c.text)), c.values),
                  QString::fromUtf8(c.out));
    }
}

class StatisticsReportTest : public ReportTest
{};

TEST_F(StatisticsReportTest, EmptyCaseSensitiveProjectGivesCountsOfZeroAndOnlyLineBreaks)
{
    // The true makes the site case-sensitive, which the Main URL line reports.
    const qint32 id = addSite(QStringLiteral("http://www.example.com/"), true);
    const WriteResult result = StatisticsReport::write(id);
    ASSERT_TRUE(result.ok()) << result.detail.toStdString();
    ProjectRecord project;
    ASSERT_TRUE(project.load(id));
    // Exactly one file is written, and it is the project's stat file.
    EXPECT_EQ(result.files, QStringList{project.statFileName()});
    // With no rows, every count is 0 and each list keeps its heading and blank lines but has no
    // entries.
    EXPECT_EQ(fileText(project.statFileName()),
              QStringLiteral("Statistics of project Site    as of 14/12/2026 10:30\r\n\r\n"
                             "Main URL: http://www.example.com/  (URLs are case-sensitive)\r\n\r\n"
                             "URLs of the project: 0\r\n"
                             "URLs included in the sitemap: 0\r\n"
                             "URLs to crawl: 0\r\n"
                             "Crawler queue: 0 URLs waiting\r\n"
                             "Aborted queue entries: 0\r\n"
                             "\r\n"
                             "The 20 oldest pages:\r\n"
                             "\r\n\r\n"
                             "Ban list:\r\n\r\n\r\n"
                             "Texts dropped from URLs:\r\n\r\n\r\n"
                             "Parameters removed from URLs:\r\n\r\n\r\n"
                             "\r\n--- end of report ---\r\n\r\n"));
}

TEST_F(StatisticsReportTest, GeneralReportOfAProjectWithDataMatchesTheGoldenFile)
{
    const qint32 id = addSite(QStringLiteral("http://www.example.com/"));
    // A second project owns rows of its own, which must not reach this project's counts or lists.
    const qint32 other = addSite(QStringLiteral("http://other.example.org/"), false, QStringLiteral("Other"));
    // 24 included pages a day apart (two of them on the same day), one without a date, and pages that the
    // oldest list leaves out: excluded ones and another project's.
    for (int n = 1; n <= 24; ++n) {
        // Zero-padded numbers keep text order equal to number order.
        const QString url =
            QStringLiteral("http://www.example.com/page%1.html").arg(n, 2, 10, QLatin1Char('0'));
        // Crawl alternates with n, -1 for odd pages; page 24 takes the date of page 23.
        insert(QStringLiteral("URLs"),
               {{QStringLiteral("ProjectId"), id},
                {QStringLiteral("FullURL"), url},
                {QStringLiteral("URL"), url.toLower()},
                {QStringLiteral("Include"), -1},
                {QStringLiteral("Crawl"), n % 2 ? -1 : 0},
                {QStringLiteral("CurrentDate"), daysBeforeNow(n == 24 ? 23 : n)}});
    }
    // This page has no CurrentDate, so the oldest list must cope with a missing date.
    insert(QStringLiteral("URLs"),
           {{QStringLiteral("ProjectId"), id},
            {QStringLiteral("FullURL"), QStringLiteral("http://www.example.com/undated.html")},
            {QStringLiteral("URL"), QStringLiteral("http://www.example.com/undated.html")},
            {QStringLiteral("Include"), -1}});
    // The page is excluded and far older than the included pages, so it would lead the oldest list
    // if that list did not drop excluded pages.
    insert(QStringLiteral("URLs"),
           {{QStringLiteral("ProjectId"), id},
            {QStringLiteral("FullURL"), QStringLiteral("http://www.example.com/old-excluded.html")},
            {QStringLiteral("Include"), 0},
            {QStringLiteral("Crawl"), -1},
            {QStringLiteral("CurrentDate"), daysBeforeNow(900)}});
    insert(QStringLiteral("URLs"),
           {{QStringLiteral("ProjectId"), other},
            {QStringLiteral("FullURL"), QStringLiteral("http://other.example.org/")},
            {QStringLiteral("Include"), -1},
            {QStringLiteral("CurrentDate"), daysBeforeNow(999)}});
    // Queue: one waiting entry, two aborted ones (one with quotes and a placeholder in its URL), and
    // another project's.
    const auto queued = [&](qint32 project, const QString& url, int state, const QString& from) {
        insert(QStringLiteral("CrawlerQueue"),
               {{QStringLiteral("ProjectId"), project},
                {QStringLiteral("FullURL"), url},
                {QStringLiteral("URL"), url.toLower()},
                {QStringLiteral("State"), state},
                {QStringLiteral("FullLinkFrom"), from}},
               true);
    };
    queued(id,
           QStringLiteral("http://www.example.com/waiting.html"),
           0,
           QStringLiteral("http://www.example.com/"));
    // The quotes, apostrophe and %2%-like text in the URL, and the SQL-looking text of the source
    // link, must come out verbatim in the golden file.
    queued(id,
           QStringLiteral("http://www.example.com/it's-\"100%2%\".html"),
           3,
           QStringLiteral("http://www.example.com/' OR '1'='1"));
    queued(
        id, QStringLiteral("http://www.example.com/gone.html"), 3, QStringLiteral("http://www.example.com/"));
    queued(other,
           QStringLiteral("http://other.example.org/gone.html"),
           3,
           QStringLiteral("http://other.example.org/"));
    // Two ban entries belong to this project and one to the other project; only the first two
    // belong in the ban list.
    insert(QStringLiteral("UrlBan"),
           {{QStringLiteral("ProjectId"), id},
            {QStringLiteral("Url"), QStringLiteral("http://www.example.com/private/")}});
    insert(QStringLiteral("UrlBan"),
           {{QStringLiteral("ProjectId"), id}, {QStringLiteral("Url"), QStringLiteral("*.pdf")}});
    insert(QStringLiteral("UrlBan"),
           {{QStringLiteral("ProjectId"), other}, {QStringLiteral("Url"), QStringLiteral("/other/")}});
    insert(QStringLiteral("ParamDrop"),
           {{QStringLiteral("ProjectId"), id}, {QStringLiteral("ParamText"), QStringLiteral("sessionid=")}});
    insert(QStringLiteral("ParamRemove"),
           {{QStringLiteral("ProjectId"), id}, {QStringLiteral("ParamText"), QStringLiteral("utm_source")}});
    insert(QStringLiteral("ParamRemove"),
           {{QStringLiteral("ProjectId"), id}, {QStringLiteral("ParamText"), QStringLiteral("ref")}});

    ProjectRecord project;
    ASSERT_TRUE(project.load(id));
    // The site's robots.txt copy with CR, LF and CR LF line breaks and a final one.
    const QString robots = project.robotsFileName();
    // The robots copy mixes CR, LF and CR LF breaks and ends with one.
    writeFile(robots, "User-agent: *\rDisallow: /a\nDisallow: /b\r\n");
    QFile copy(robots);
    ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
    // The modification time is set so that any time the report shows for the robots copy matches
    // the golden file on every run.
    ASSERT_TRUE(
        copy.setFileTime(QDateTime(QDate(2026, 12, 1), QTime(8, 5)), QFileDevice::FileModificationTime));
    copy.close();

    ASSERT_TRUE(StatisticsReport::write(id).ok());
    // The golden file holds the whole expected text, so any change to layout, order or filtering
    // has to be made there too.
    EXPECT_EQ(fileText(project.statFileName()), golden("general.txt"));
}

TEST_F(StatisticsReportTest, LargeCountsArePlainWholeNumbers)
{
    const qint32 id = addSite(QStringLiteral("http://www.example.com/"));
    // Without its indexes the queue takes the rows in a fraction of the time.
    for (const char* index : {"CrawlerQueue_ProjectHash", "CrawlerQueue_Next", "CrawlerQueue_Last"})
        ASSERT_EQ(Connections::executeQueue(QStringLiteral("DROP INDEX ") + QLatin1String(index)), 0);
    // The recursive CTE counts x from 1 to 1234567 and inserts one waiting row (State 0) per
    // number in a single statement; executeQueue returns the number of inserted rows.
    ASSERT_EQ(Connections::executeQueue(
                  QStringLiteral(
                      "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1234567) "
                      "INSERT INTO [TAB]CrawlerQueue (ProjectId, State) SELECT ?, 0 FROM n"),
                  {id}),
              1234567);
    ProjectRecord project;
    ASSERT_TRUE(project.load(id));
    // The count prints as 1234567, with no group separators or exponent.
    EXPECT_TRUE(StatisticsReport::generalLists(project).contains(
        QStringLiteral("\r\nCrawler queue: 1234567 URLs waiting\r\n")));
}

TEST_F(StatisticsReportTest, AnUnknownProjectWritesNothing)
{
    // With no project of that id, the status is ReadFailed rather than an empty report.
    EXPECT_EQ(StatisticsReport::write(4711).status, WriteStatus::ReadFailed);
}

// Stored texts come from the web: a line break in them must not start a line of its own in a report.
TEST_F(ReportTest, StoredTextsStayOnTheirLineInEveryReport)
{
    // The text holds CR LF, the Unicode line separator U+2028 and a bare LF, each followed by the
    // marker word.
    const QString evil = u"\r\nINJECTED\u2028INJECTED\nINJECTED"_s;
    // The site's main URL and name carry the breaks, as do the page URLs, titles, ban entry and
    // queue URLs below.
    const qint32 id = addSite(u"http://www.example.com/"_s + evil, false, u"Site"_s + evil);
    for (const QString& page : {u"a"_s, u"b"_s})
        insert(u"URLs"_s,
               {{u"ProjectId"_s, id},
                {u"FullURL"_s, u"http://www.example.com/"_s + page + evil},
                {u"URL"_s, u"http://www.example.com/"_s + page},
                {u"Title"_s, u"Title"_s + evil},
                {u"Include"_s, -1},
                {u"PageHash"_s, 77},
                {u"PageSize"_s, 100},
                {u"TimeDownloadSecs"_s, 0.5},
                {u"TimeParseSecs"_s, 0.5},
                {u"CurrentDate"_s, daysBeforeNow(3)}});
    insert(u"UrlBan"_s, {{u"ProjectId"_s, id}, {u"Url"_s, u"/ban"_s + evil}});
    insert(u"CrawlerQueue"_s,
           {{u"ProjectId"_s, id},
            {u"FullURL"_s, u"http://www.example.com/q"_s + evil},
            {u"State"_s, 3},
            {u"FullLinkFrom"_s, u"http://www.example.com/"_s + evil}},
           true);
    ProjectRecord project;
    ASSERT_TRUE(project.load(id));

    // The texts are the head and project line, the general lists, the speed lists and the
    // duplicate list; pages a and b share PageHash 77, so the duplicate list has entries to show.
    const QString texts[] = {ReportPieces::head(project) + ReportPieces::projectLine(project),
                             StatisticsReport::generalLists(project),
                             SpeedReport::speedLists(project),
                             DuplicateContentReport::duplicateList(project, DuplicateSwitchOff::Keep)};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // The marker must still be present, so the check below cannot pass just because the text
        // was dropped.
        EXPECT_TRUE(text.contains(u"INJECTED"_s));
        // Splits on CR LF or on any single CR, LF or U+2028. After trimming, no line may begin
        // with the marker, as it would if a stored break had started a new line.
        for (const QString& line : text.split(QRegularExpression(u"\r\n|[\r\n\u2028]"_s)))
            EXPECT_FALSE(line.trimmed().startsWith(u"INJECTED"_s));
    }
}

} // namespace
