/*
 * Tests the duplicate content report, which lists pages of one project that share a content hash
 * and size in groups and can switch off all but the first included page of each group. Each case
 * is loaded through addPages into an emptied URLs table. The list is then built once with Keep,
 * which must leave the Include/Crawl flags untouched, and once with SwitchOff, which must return
 * the same text. flags snapshots those flags for the comparison. The second test drives the Ask
 * path through the recording prompter and checks the StatDup.txt file it writes.
 */
#include "generators/DuplicateContentReport.h"

#include <gtest/gtest.h>

#include "ReportFixture.h"
#include "store/Connections.h"
#include "store/ProjectRecord.h"

namespace {

// One page row. A null title pointer is stored as Null, and the hash and size may be Null as well.
struct Page
{
    const char* url;
    QVariant hash;
    QVariant size;
    int include;
    const char* title;
};

struct Case
{
    const char* name;
    std::vector<Page> pages;
    /// The listed groups, rows as the report shows them.
    const char* list;
    /// The pages that Yes switches off.
    std::vector<const char*> switchedOff;
};

class DuplicateContentReportTest : public ReportTest
{
protected:
    // Each call adds a new project and returns its id. The URL column gets the lowercased FullURL.
    qint32 addPages(const std::vector<Page>& pages)
    {
        const qint32 id = addSite(QStringLiteral("http://d.example/"));
        for (const Page& page : pages) {
            const QString url = QString::fromUtf8(page.url);
            insert(QStringLiteral("URLs"),
                   {{QStringLiteral("ProjectId"), id},
                    {QStringLiteral("FullURL"), url},
                    {QStringLiteral("URL"), url.toLower()},
                    {QStringLiteral("Include"), page.include},
                    {QStringLiteral("Crawl"), -1},
                    {QStringLiteral("PageHash"), page.hash},
                    {QStringLiteral("PageSize"), page.size},
                    {QStringLiteral("Title"),
                     page.title ? QVariant(QString::fromUtf8(page.title)) : QVariant()}});
        }
        return id;
    }

    /// Every page as "url:Include/Crawl", by URL.
    static QString flags()
    {
        QStringList rows;
        StoreStatement statement(
            Connections::main(),
            QStringLiteral("SELECT FullURL, Include, Crawl FROM [TAB]URLs ORDER BY FullURL"));
        while (statement.next())
            rows << QStringLiteral("%1:%2/%3")
                        .arg(statement.value(0).toString())
                        .arg(statement.value(1).toInt())
                        .arg(statement.value(2).toInt());
        return rows.join(QLatin1Char(' '));
    }
};

// In the first case the 8/100 page has no partner and is not listed. Groups are separated by a
// blank line, and rows sort by lowercased URL, so B falls between a and c. A Null title prints as
// empty parentheses. In the second case the excluded page a is still listed and still gets Crawl
// 0, while b, the first included page, stays on. A group with only one included page, or pages
// whose hash is 0 or Null, lists nothing.
const Case kCases[] = {
    {"three equal included pages",
     {{"http://d.example/c", 7, 100, -1, "C"},
      {"http://d.example/a", 7, 100, -1, "A"},
      {"http://d.example/B", 7, 100, -1, nullptr},
      {"http://d.example/other", 8, 100, -1, "Other"},
      {"http://d.example/x2", -5, 10, -1, "X"},
      {"http://d.example/x1", -5, 10, -1, "X"}},
     "http://d.example/x1   (X)\r\nhttp://d.example/x2   (X)\r\n\r\n"
     "http://d.example/a   (A)\r\nhttp://d.example/B   ()\r\nhttp://d.example/c   (C)",
     {"http://d.example/x2", "http://d.example/B", "http://d.example/c"}},
    {"an excluded page sorting first",
     {{"http://d.example/a", 7, 100, 0, "A"},
      {"http://d.example/b", 7, 100, -1, "B"},
      {"http://d.example/c", 7, 100, -1, "C"}},
     "http://d.example/a   (A)\r\nhttp://d.example/b   (B)\r\nhttp://d.example/c   (C)",
     {"http://d.example/a", "http://d.example/c"}},
    {"one included and one excluded page",
     {{"http://d.example/a", 7, 100, -1, "A"}, {"http://d.example/b", 7, 100, 0, "B"}},
     "",
     {}},
    {"pages without content",
     {{"http://d.example/a", 0, QVariant(), -1, "A"},
      {"http://d.example/b", 0, 0, -1, "B"},
      {"http://d.example/c", QVariant(), QVariant(), -1, "C"},
      {"http://d.example/d", QVariant(), QVariant(), -1, "D"}},
     "",
     {}},
};

TEST_F(DuplicateContentReportTest, GroupsAreListedAsTheyWereAndYesLeavesOnlyTheFirstIncludedPageOfEach)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the previous case's rows are removed first.
        Connections::execute(QStringLiteral("DELETE FROM [TAB]URLs"));
        const qint32 id = addPages(c.pages);
        ProjectRecord project;
        ASSERT_TRUE(project.load(id));
        // The report is the heading, then the groups, then three line breaks, even when no group
        // is listed.
        const QString expected = QStringLiteral("Pages with the same content (one group per content):\r\n")
                                 + QString::fromUtf8(c.list) + QStringLiteral("\r\n\r\n\r\n");

        const QString before = flags();
        EXPECT_EQ(DuplicateContentReport::duplicateList(project, DuplicateSwitchOff::Keep), expected);
        EXPECT_EQ(flags(), before);

        EXPECT_EQ(DuplicateContentReport::duplicateList(project, DuplicateSwitchOff::SwitchOff), expected);
        for (const Page& page : c.pages) {
            const QString url = QString::fromUtf8(page.url);
            SCOPED_TRACE(url.toStdString());
            // A page is expected off only if its URL is in switchedOff. Off pages get Include 0
            // and Crawl 0, and the rest keep their Include and Crawl -1.
            const bool off = std::find_if(c.switchedOff.begin(),
                                          c.switchedOff.end(),
                                          [&](const char* u) { return url == QLatin1String(u); })
                             != c.switchedOff.end();
            EXPECT_EQ(urlValue(url, QStringLiteral("Include")).toInt(), off ? 0 : page.include);
            EXPECT_EQ(urlValue(url, QStringLiteral("Crawl")).toInt(), off ? 0 : -1);
        }
    }
    // Keep and SwitchOff decide without asking.
    EXPECT_TRUE(m_prompter.requests.isEmpty());
}

TEST_F(DuplicateContentReportTest, AskingTakesTheAnswerAndTheReportIsWrittenEitherWay)
{
    const qint32 id = addPages(kCases[0].pages);
    const QString before = flags();
    // No keeps every flag, yet the report file is still written.
    m_prompter.script({Prompt::Answer::No});
    const WriteResult kept = DuplicateContentReport::write(id, DuplicateSwitchOff::Ask);
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(flags(), before);
    const QString report = fileText(kept.files.value(0));
    EXPECT_TRUE(kept.files.value(0).endsWith(QStringLiteral("/StatDup.txt")));

    m_prompter.script({Prompt::Answer::Yes});
    ASSERT_TRUE(DuplicateContentReport::write(id, DuplicateSwitchOff::Ask).ok());
    // The Yes run writes the same text to the same path, so switching pages off after listing them
    // does not change the report.
    EXPECT_EQ(fileText(kept.files.value(0)), report);
    EXPECT_NE(flags(), before);

    // Each Ask run asks one question.
    ASSERT_EQ(m_prompter.requests.size(), 2);
    EXPECT_EQ(m_prompter.requests[0].text, QStringLiteral("Disable any duplicate content automatically?"));
    EXPECT_EQ(m_prompter.requests[0].buttons, Prompt::Buttons::YesNo);
    EXPECT_EQ(m_prompter.requests[0].icon, Prompt::Icon::Question);
}

} // namespace
