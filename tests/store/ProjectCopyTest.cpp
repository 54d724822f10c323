/*
 * Tests ProjectCopy::run, which copies a project row under a new id with " (copy)" added to its
 * name. It also copies the project's rows in UrlBan, ParamDrop, ParamRemove and URLs, but not its
 * crawler queue. The fixture fills one project with known values on the main connection and adds
 * one queue row on the queue connection. Each test copies that project and compares rows with the
 * key columns left out, and RecordingPrompter captures the reported failures.
 */
#include "store/ProjectCopy.h"

#include <QSet>

#include <gtest/gtest.h>

#include "StoreOpsFixture.h"
#include "foundation/SqlDatabase.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "support/RecordingPrompter.h"

namespace {

// Tables whose rows belong to a project by ProjectId and must appear again under the copy.
const QStringList kListTables = {QStringLiteral("UrlBan"),
                                 QStringLiteral("ParamDrop"),
                                 QStringLiteral("ParamRemove"),
                                 QStringLiteral("URLs")};

class ProjectDupTest : public StoreOpsTest
{
protected:
    void SetUp() override
    {
        StoreOpsTest::SetUp();
        // One project with a value in every listed column, so any column the copy drops or alters
        // shows up in the comparison.
        ASSERT_EQ(
            Connections::execute(QStringLiteral(
                "INSERT INTO Projects (TempKey, ProjectName, MainUrl, CaseSensitive, ExtentionList, "
                "ExtentionCheckList, RemoveSlash, FtpSettings, Sitemap_DateInclude, Sitemap_PriorityInclude, "
                "Sitemap_FrequencyInclude, Custom404, ActionError404, CrawlPriority, RemoveHtmlComments, "
                "ProjectPath, SitemapFile, UrllistFile, SimpleAutomation, SimpleAutomationY, AutoEndCommand) "
                "VALUES ('key-a', 'A', 'http://a.example/', -1, 'htm,php', 'pdf', -1, "
                "'FtpOn=1\tHost=ftp.a.example', "
                "1, 0, 1, 'Not found', 2, 90, 1, 'Projects/A', 'maps/sitemap.xml', 'list.txt', -1, 1, "
                "'notify.sh')")),
            1);
        m_source = SqlValues::nzLong(
            mainValue(QStringLiteral("SELECT ProjectId FROM Projects WHERE TempKey = 'key-a'")));
        // "/tmp/" goes in twice so the copy can be checked to keep duplicates rather than merge
        // them.
        for (const char* ban : {"/tmp/", "/tmp/", "/cgi-bin/"})
            addRow(QStringLiteral("INSERT INTO UrlBan (ProjectId, TempKey, Url) VALUES (?, 'b', ?)"),
                   QString::fromLatin1(ban));
        addRow(QStringLiteral("INSERT INTO ParamDrop (ProjectId, TempKey, ParamText) VALUES (?, 'd', ?)"),
               QStringLiteral("PHPSESSID"));
        addRow(QStringLiteral("INSERT INTO ParamRemove (ProjectId, TempKey, ParamText) VALUES (?, 'r', ?)"),
               QStringLiteral("sid"));
        for (const char* url :
             {"http://a.example/", "http://a.example/bad.html", "http://a.example/b.html"}) {
            addRow(
                QStringLiteral(
                    "INSERT INTO URLs (ProjectId, TempKey, Manual, URL, FullURL, UrlHash, SourceURL, "
                    "FullSourceUrl, "
                    "Crawl, Include, Priority, Frequency, PageHash, PageSize, TimeDownloadSecs, "
                    "TimeParseSecs, "
                    "DateLastChange, CurrentDate, DateLastCrawl, RobotsTag, Description, Keywords, Title) "
                    "VALUES (?, 'u', 0, ?, ?, -77, '[Main URL]', '[Main URL]', -1, 0, 0.5, 30, -123, 2048, "
                    "0.25, 0.01, 39444.5, 39444.5, 39445.75, 'noindex', 'Desc', 'kw', 'Title')"),
                QString::fromLatin1(url));
        }
        // A queue row for the source project, which the copy must not carry over.
        Connections::executeQueue(
            QStringLiteral(
                "INSERT INTO CrawlerQueue (ProjectId, URL, FullURL, State) VALUES (?, 'x', 'x', 0)"),
            {m_source});
    }

    // Binds the source id and then the text once or twice, trimmed to the number of ? marks. The
    // UrlBan insert has two marks, giving {id, "/tmp/"}; the URLs insert has three, so URL and
    // FullURL get the same text.
    void addRow(const QString& sql, const QString& text)
    {
        ASSERT_EQ(
            Connections::execute(sql, QVariantList{m_source, text, text}.mid(0, sql.count(QLatin1Char('?')))),
            1);
    }

    // Columns left out of comparisons: the owning project, the temp key and the row's own id. The
    // id is UrlId for URLs and the table name plus Id elsewhere, such as UrlBanId.
    static QStringList keysOf(const QString& table)
    {
        return {QStringLiteral("ProjectId"),
                QStringLiteral("TempKey"),
                table == QStringLiteral("URLs") ? QStringLiteral("UrlId") : table + QStringLiteral("Id")};
    }

    // TempKey values of one table for one project, as a set, so repeated keys count once.
    QSet<QString> tempKeys(const QString& table, qint32 projectId) const
    {
        const QStringList keys =
            mainRows(QStringLiteral("SELECT TempKey FROM ") + table + QStringLiteral(" WHERE ProjectId = ?"),
                     {projectId});
        return QSet<QString>(keys.begin(), keys.end());
    }

    // Id of the fixture's project, read back after its insert.
    qint32 m_source = 0;
};

} // namespace

TEST_F(ProjectDupTest, CopyHoldsEveryColumnButTheKeys)
{
    const qint32 copy = ProjectCopy::run(m_source);

    // A new project id comes after the source's.
    ASSERT_GT(copy, m_source);
    const QStringList projectKeys = {
        QStringLiteral("ProjectId"), QStringLiteral("TempKey"), QStringLiteral("ProjectName")};
    EXPECT_EQ(projectRows(QStringLiteral("Projects"), copy, projectKeys),
              projectRows(QStringLiteral("Projects"), m_source, projectKeys));
    EXPECT_EQ(
        mainValue(QStringLiteral("SELECT ProjectName FROM Projects WHERE ProjectId = ?"), {copy}).toString(),
        QStringLiteral("A (copy)"));
    for (const QString& table : kListTables) {
        SCOPED_TRACE(qPrintable(table));
        EXPECT_EQ(projectRows(table, copy, keysOf(table)), projectRows(table, m_source, keysOf(table)));
    }
    EXPECT_EQ(projectRows(QStringLiteral("UrlBan"), copy, keysOf(QStringLiteral("UrlBan"))).size(),
              3); // duplicates kept
    EXPECT_EQ(
        queueValue(QStringLiteral("SELECT COUNT(*) FROM CrawlerQueue WHERE ProjectId = ?"), {copy}).toInt(),
        0);

    // A copy of a copy takes the next id and gets a second " (copy)".
    EXPECT_EQ(ProjectCopy::run(copy), copy + 1);
    EXPECT_EQ(mainValue(QStringLiteral("SELECT ProjectName FROM Projects WHERE ProjectId = ?"), {copy + 1})
                  .toString(),
              QStringLiteral("A (copy) (copy)"));
}

TEST_F(ProjectDupTest, EveryCopiedRowHasAFreshTempKey)
{
    const qint32 copy = ProjectCopy::run(m_source);

    for (const QString& table : kListTables + QStringList{QStringLiteral("Projects")}) {
        SCOPED_TRACE(qPrintable(table));
        const QSet<QString> keys = tempKeys(table, copy);
        // Neither the text NULL nor an empty key may appear, and no key may repeat one of the
        // source's.
        EXPECT_FALSE(keys.contains(QStringLiteral("NULL")));
        EXPECT_FALSE(keys.contains(QString()));
        EXPECT_FALSE(keys.intersects(tempKeys(table, m_source)));
    }
}

TEST_F(ProjectDupTest, NoRowsWithoutANewProject)
{
    // The trigger makes every project insert fail, so the copy cannot begin.
    Connections::execute(QStringLiteral(
        "CREATE TRIGGER refuse_projects BEFORE INSERT ON Projects BEGIN SELECT RAISE(ABORT, 'full'); END"));
    RecordingPrompter prompter;

    // run returns 0 when the project row cannot be made, shows one prompt with text 741 and leaves
    // no list rows under any other project.
    EXPECT_EQ(ProjectCopy::run(m_source), 0);

    EXPECT_EQ(prompter.texts(), QStringList{Translator::text(741)});
    EXPECT_EQ(mainValue(QStringLiteral("SELECT COUNT(*) FROM Projects")).toInt(), 1);
    for (const QString& table : kListTables)
        EXPECT_EQ(mainValue(QStringLiteral("SELECT COUNT(*) FROM ") + table
                                + QStringLiteral(" WHERE ProjectId <> ?"),
                            {m_source})
                      .toInt(),
                  0);
}

TEST_F(ProjectDupTest, ARefusedRowIsReportedAndTheCopyGoesOn)
{
    // Only the URL containing "bad" is refused; the other URLs must still be copied.
    Connections::execute(
        QStringLiteral("CREATE TRIGGER refuse_bad BEFORE INSERT ON URLs WHEN NEW.FullURL LIKE '%bad%' "
                       "BEGIN SELECT RAISE(ABORT, 'bad row refused'); END"));
    RecordingPrompter prompter;

    const qint32 copy = ProjectCopy::run(m_source);

    // The message raised by the trigger reaches the prompt unchanged and with no icon.
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("bad row refused")});
    EXPECT_EQ(prompter.requests.first().icon, Prompt::Icon::None);
    EXPECT_EQ(
        mainRows(QStringLiteral("SELECT FullURL FROM URLs WHERE ProjectId = ? ORDER BY FullURL"), {copy}),
        QStringList({QStringLiteral("http://a.example/"), QStringLiteral("http://a.example/b.html")}));
}
