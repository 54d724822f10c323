#include "generators/TemplateExport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "GeneratorsTestSupport.h"
#include "ProjectDbFixture.h"
#include "foundation/AppInfo.h"
#include "foundation/AppPaths.h"
#include "store/Connections.h"
#include "support/ReadOnlyMount.h"
#include "support/ZoneAndClock.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// A project of four URLs with titles, dates and priorities, exported through templates.
class TemplateExportTest : public ProjectDbTest
{
protected:
    void SetUp() override
    {
        ProjectDbTest::SetUp();
        AppInfo::setVersion(u"v2.00 rev. 1"_s);
        m_project = addProject(u"https://www.example.com/"_s);
        // Inserted out of key order; the key (URL) orders the data rows.
        addRow(u"https://www.example.com/b.html"_s, u"B & \u00e9"_s, 0.5, 39087.5, -1, -1);
        addRow(u"https://www.example.com/"_s, u"Home <1>"_s, 1.0, 39088.25, -1, -1);
        addRow(u"https://www.example.com/a?x=1&y=2"_s, u"A \"quoted\""_s, 0.8, QVariant(), -1, 0);
        addRow(u"https://www.example.com/hidden.html"_s, u"Hidden"_s, 0.9, 39000.0, 0, 0);
    }

    void addRow(const QString& url,
                const QString& title,
                double priority,
                const QVariant& changed,
                int include,
                int crawl)
    {
        ASSERT_EQ(Connections::execute(u"INSERT INTO [TAB]URLs (ProjectId, URL, FullURL, Title, Description, "
                                       "Priority, DateLastChange, DateLastCrawl, Include, Crawl, Frequency, "
                                       "PageSize) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                                       {m_project,
                                        url.toLower(),
                                        url,
                                        title,
                                        u"About "_s + title,
                                        priority,
                                        changed,
                                        39087.75,
                                        include,
                                        crawl,
                                        7,
                                        1500}),
                  1);
    }

    WriteResult exportWith(const QString& templateText, const QString& target)
    {
        TemplateExportJob job;
        job.targetPath = target;
        job.templateText = templateText;
        job.options = TemplateExport::readOptions(templateText, u"EN"_s);
        job.projectId = m_project;
        job.projectName = u"Site"_s;
        job.mainUrl = u"https://www.example.com/"_s;
        job.urlCount = 4;
        NoWriteProgress progress;
        return TemplateExport::write(job, progress);
    }

    QString exported(const QString& templateText)
    {
        const WriteResult result = exportWith(templateText, output(u"out.txt"_s));
        EXPECT_TRUE(result.ok()) << qPrintable(result.detail);
        return QString::fromUtf8(readFile(output(u"out.txt"_s)));
    }

    qint32 m_project = 0;
};

TEST_F(TemplateExportTest, HeadByPriorityRowsByUrlKeyFootWithProjectFields)
{
    const ZoneAndClock zone("UTC0", QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    const QString text = exported(u"<head>[ProjectName] [MainUrl] [ProjectId] [Title]\n</head>"
                                  "<data>[RelURL]|[Title]|[MainUrl]\n</data>"
                                  "<foot>[Now :iso8601d] [PrgVersion] [Title]</foot>"_s);

    EXPECT_EQ(text,
              u"Site https://www.example.com/ %1 Home <1>\n"
              "|Home <1>|[MainUrl]\n"
              "a?x=1&y=2|A \"quoted\"|[MainUrl]\n"
              "b.html|B & \u00e9|[MainUrl]\n"
              "hidden.html|Hidden|[MainUrl]\n"
              "2026-12-14 v2.00 rev. 1 Home <1>"_s.arg(m_project));
}

TEST_F(TemplateExportTest, BlocksAndSelectionOptions)
{
    struct Case
    {
        const char* name;
        QString templateText;
        QString out;
    };

    const Case kCases[] = {
        {"empty comment-form head falls back to the tag form",
         u"<!--head--><!--/head--><head>H</head><data>.</data><foot>F</foot>"_s,
         u"H....F"_s},
        {"no data block", u"<head>H</head><foot>F</foot>"_s, u"HF"_s},
        {"no block at all", u"just text [URL]"_s, u""_s},
        {"only included",
         u"<opt-onlyinclude>1</opt-onlyinclude><data>[Title];</data>"_s,
         u"Home <1>;A \"quoted\";B & \u00e9;"_s},
        {"only included and crawled",
         u"<opt-onlyinclude>1</opt-onlyinclude><opt-onlycrawl>1</opt-onlycrawl><data>[Title];</data>"_s,
         u"Home <1>;B & \u00e9;"_s},
        {"html option",
         u"<opt-html-encode> 1 </opt-html-encode><data>[Title];</data><head>[Title]|</head>"_s,
         u"Home &lt;1&gt;|Home &lt;1&gt;;A &quot;quoted&quot;;B &amp; &#233;;Hidden;"_s},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exported(c.templateText), c.out);
    }
}

TEST_F(TemplateExportTest, NoSelectedRowsLeavesRowPlaceholdersInHeadAndFoot)
{
    Connections::execute(u"UPDATE [TAB]URLs SET Crawl = 0"_s);
    EXPECT_EQ(exported(u"<opt-onlycrawl>1</opt-onlycrawl><head>[ProjectName] [Title]|</head>"
                       "<data>[URL]</data><foot>|[URL]</foot>"_s),
              u"Site [Title]||[URL]"_s);
}

TEST_F(TemplateExportTest, GzipCopyOnlyWhenTheOptionIsOne)
{
    for (const char* option : {static_cast<const char*>("1"), "yes", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(option ? option : "(missing)");
        QDir(m_out.path()).removeRecursively();
        QDir().mkpath(m_out.path());
        QString text = u"<data>[URL]\r\n</data>"_s;
        if (option)
            text += u"<!--opt-gz-->%1<!--/opt-gz-->"_s.arg(QLatin1String(option));
        const WriteResult result = exportWith(text, output(u"out.txt"_s));
        ASSERT_TRUE(result.ok()) << qPrintable(result.detail);
        if (option && QByteArray(option) == "1") {
            EXPECT_EQ(folderEntries(m_out.path()), QStringList({u"out.txt"_s, u"out.txt.gz"_s}));
            EXPECT_EQ(gunzipFile(output(u"out.txt.gz"_s)), readFile(output(u"out.txt"_s)));
            EXPECT_EQ(result.files, QStringList({output(u"out.txt"_s), output(u"out.txt.gz"_s)}));
        } else {
            EXPECT_EQ(folderEntries(m_out.path()), QStringList({u"out.txt"_s}));
        }
    }
}

TEST_F(TemplateExportTest, AReadOnlyTargetFolderFailsWithoutAnyFile)
{
    const QString folder = output(u"media"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const ReadOnlyMount readOnly(folder);
    if (!readOnly.isActive())
        GTEST_SKIP() << "cannot mount read-only here: " << qPrintable(readOnly.problem());

    const WriteResult result =
        exportWith(u"<!--opt-gz-->1<!--/opt-gz--><data>[URL]</data>"_s, folder + u"/out.txt"_s);

    EXPECT_EQ(result.status, WriteStatus::WriteFailed);
    EXPECT_FALSE(result.detail.isEmpty());
    EXPECT_TRUE(folderEntries(folder).isEmpty());
}

TEST_F(TemplateExportTest, UnreadableRowsLeaveNoFile)
{
    ASSERT_GE(Connections::execute(u"ALTER TABLE [TAB]URLs RENAME TO Gone"_s), 0);

    const WriteResult result = exportWith(u"<head>H</head><data>[URL]</data>"_s, output(u"out.txt"_s));

    EXPECT_EQ(result.status, WriteStatus::ReadFailed);
    EXPECT_FALSE(result.detail.isEmpty());
    EXPECT_TRUE(folderEntries(m_out.path()).isEmpty());
}

TEST_F(TemplateExportTest, RowsAreReadInBlocksAcrossEqualAndNullKeys)
{
    Connections::execute(u"DELETE FROM [TAB]URLs"_s);
    // Keys that differ only in case compare equal; a Null key sorts first.
    for (const char* url : {"http://x/B", "http://x/a", "http://x/b", "http://x/c", "http://x/A"})
        Connections::execute(u"INSERT INTO [TAB]URLs (ProjectId, URL, FullURL) VALUES (?, ?, ?)"_s,
                             {m_project, QString::fromUtf8(url), QString::fromUtf8(url)});
    Connections::execute(u"INSERT INTO [TAB]URLs (ProjectId, URL, FullURL) VALUES (?, NULL, 'none')"_s,
                         {m_project});

    for (int blockSize : {1, 2, 100}) {
        SCOPED_TRACE(blockSize);
        TemplateRowReader reader({m_project, false, false}, {}, blockSize);
        QStringList urls;
        TemplateRow row;
        while (reader.next(row))
            urls << row.FullURL.toString();
        EXPECT_TRUE(reader.error().isEmpty());
        EXPECT_EQ(urls.join(u' '), u"none http://x/a http://x/A http://x/B http://x/b http://x/c"_s);
    }
}

/// Runs xmllint on a file; the empty text when it is well-formed XML, else its report.
QString xmlErrors(const QString& file)
{
    QProcess xmllint;
    xmllint.start(u"xmllint"_s, {u"--noout"_s, u"--nonet"_s, file});
    if (!xmllint.waitForFinished(60000))
        return u"xmllint did not run: "_s + xmllint.errorString();
    if (xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0)
        return {};
    return QString::fromUtf8(xmllint.readAllStandardError());
}

TEST_F(TemplateExportTest, ShippedTemplatesGiveTheGoldenFiles)
{
    const ZoneAndClock zone("CET-1CEST,M3.5.0,M10.5.0/3", QDateTime(QDate(2026, 12, 14), QTime(11, 30)));
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([&previous] { QLocale::setDefault(previous); });
    const QString shipped = QStringLiteral(QUARRIMONDEL_SOURCE_DIR "/templates");
    const QString golden = QStringLiteral(QUARRIMONDEL_SOURCE_DIR "/tests/generators/fixtures/templates");
    const QStringList names = QDir(shipped).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(names, QStringList({u"feed.rss"_s, u"links.html"_s, u"urls-dates.txt"_s, u"urls.csv"_s}));
    for (const QString& name : names) {
        SCOPED_TRACE(qPrintable(name));
        const QString text = QString::fromUtf8(readFile(shipped + u'/' + name));
        const TemplateOptions options = TemplateExport::readOptions(text, u"EN"_s);
        EXPECT_FALSE(options.description.isEmpty());
        const QString target = output(TemplateExport::proposedFileName(options, name));
        const WriteResult result = exportWith(text, target);
        ASSERT_TRUE(result.ok()) << qPrintable(result.detail);
        if (qEnvironmentVariableIsSet("QUARRIMONDEL_UPDATE_GOLDEN"))
            writeFile(golden + u'/' + name, readFile(target));
        EXPECT_EQ(readFile(target), readFile(golden + u'/' + name));
        if (name.endsWith(u".rss"_s)) {
            ASSERT_FALSE(QStandardPaths::findExecutable(u"xmllint"_s).isEmpty()) << "xmllint is missing";
            EXPECT_EQ(xmlErrors(target), QString());
        }
    }
}

} // namespace
