/*
 * Checks TemplateExport, which fills a template's head, data and foot blocks with project fields
 * and one data block per URL row. It honours opt- options read from the template, writes the
 * target file and, on request, a gzip copy. The test class stores a project with four rows and
 * exports through exportWith, comparing the file text. Further tests cover many rows read in
 * blocks, a database held in memory, failures that must leave no file, the row reader's order, the
 * shipped templates against golden files, and hostile row data checked with xmllint and Python's
 * csv module.
 */
#include "generators/TemplateExport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "GeneratorsTestSupport.h"
#include "ProjectDbFixture.h"
#include "foundation/AppInfo.h"
#include "foundation/AppPaths.h"
#include "generators/SitemapWriter.h"
#include "generators/UrlListWriter.h"
#include "store/Connections.h"
#include "store/ProjectRecord.h"
#include "support/ReadOnlyMount.h"
#include "support/ZoneAndClock.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// A project of four URLs with titles, dates and priorities, exported through templates.
class TemplateExportTest : public ProjectDbTest
{
protected:
    // The version is set so [PrgVersion] gives the same text on every run.
    void SetUp() override
    {
        ProjectDbTest::SetUp();
        AppInfo::setVersion(u"v2.00 rev. 1"_s);
        m_project = addProject(u"https://www.example.com/"_s);
        // Inserted out of key order; the key (URL) orders the data rows.
        addRow(u"https://www.example.com/b.html"_s, u"B & \u00e9"_s, 0.5, 39087.5, -1, -1);
        addRow(u"https://www.example.com/"_s, u"Home <1>"_s, 1.0, 39088.25, -1, -1);
        // This row has no change date and Crawl 0, so it drops out under opt-onlycrawl.
        addRow(u"https://www.example.com/a?x=1&y=2"_s, u"A \"quoted\""_s, 0.8, QVariant(), -1, 0);
        // With Include 0, this is the one row that opt-onlyinclude drops.
        addRow(u"https://www.example.com/hidden.html"_s, u"Hidden"_s, 0.9, 39000.0, 0, 0);
    }

    // Every row gets crawl date 39087.75, Frequency 7, PageSize 1500, "About " plus the title as
    // its description, and its lower-case URL as the key.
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

    // The options are parsed from the same template text with EN as the language; urlCount matches
    // the four rows stored in SetUp.
    WriteResult
    exportWith(const QString& templateText, const QString& target, const QString& projectName = u"Site"_s)
    {
        TemplateExportJob job;
        job.targetPath = target;
        job.templateText = templateText;
        job.options = TemplateExport::readOptions(templateText, u"EN"_s);
        job.projectId = m_project;
        job.projectName = projectName;
        job.mainUrl = u"https://www.example.com/"_s;
        job.urlCount = 4;
        NoWriteProgress progress;
        return TemplateExport::write(job, progress);
    }

    // A failed export is recorded, yet the text of whatever file exists is still returned, so the
    // comparison shows it.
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
    // The head's [Title] comes from the row of highest priority, Home at 1.0. [MainUrl] is filled
    // in the head but stays literal in data, and the foot repeats the head's row fields.
    const QString text = exported(u"<head>[ProjectName] [MainUrl] [ProjectId] [Title]\n</head>"
                                  "<data>[RelURL]|[Title]|[MainUrl]\n</data>"
                                  "<foot>[Now :iso8601d] [PrgVersion] [Title]</foot>"_s);

    // Data rows follow the key order (home, a?, b, hidden), not insertion order. [RelURL] is the
    // URL without the main URL, so it is empty for the home page. Without options, even the
    // excluded Hidden row is written.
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

    // An empty comment-form block counts as absent, so "H....F" gets one dot for each of the four
    // rows. A template without any block gives an empty file. The head is written first even where
    // the template places it after data. opt-html-encode accepts a 1 with blanks around it, also
    // encodes the head, and turns é into &#233;.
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

TEST_F(TemplateExportTest, EveryRowFieldReachesTheDataBlock)
{
    const ZoneAndClock zone("UTC0", QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    // Fills the columns SetUp leaves empty, only on b.html, so the home row shows them empty.
    ASSERT_EQ(Connections::execute(
                  u"UPDATE [TAB]URLs SET Keywords = 'k', FullSourceUrl = ?, RobotsTag = 'noindex', "
                  "Manual = -1 WHERE FullURL = ?"_s,
                  {u"https://www.example.com/src"_s, u"https://www.example.com/b.html"_s}),
              1);

    // Only the crawled rows, home and b.html, appear. DateLastChange 39088.25 is 6 January 2007
    // and 39087.5 is 5 January, and crawl date 39087.75 gives 2007-01-05 on both. With :decimal,
    // priority 1.0 prints as 1 and 0.5 as 0.5. Stored -1 flags print as 1, and an unset Manual
    // prints as 0.
    EXPECT_EQ(
        exported(u"<opt-onlycrawl>1</opt-onlycrawl><data>[URL]|[RelURL]|[Description]|[Keywords]|"
                 "[SourceURL]|[Title]|[Robots]|[DateLastChange :iso8601d]|[PageSize :decimal]|"
                 "[DateLastCrawl :iso8601d]|[Priority :decimal]|[Frequency]|[Manual]|[Include]|[Crawl]\n"
                 "</data>"_s),
        u"https://www.example.com/||About Home <1>|||Home <1>||2007-01-06|1500|2007-01-05|1|7|0|1|1\n"
        "https://www.example.com/b.html|b.html|About B & \u00e9|k|https://www.example.com/src|B & \u00e9|"
        "noindex|2007-01-05|1500|2007-01-05|0.5|7|1|1|1\n"_s);
}

TEST_F(TemplateExportTest, ManyBlocksOfRowsComeOutInKeyOrder)
{
    Connections::execute(u"DELETE FROM [TAB]URLs"_s);
    // More blocks than are filled at once; keys in another order than the rows were stored; every 1000th
    // URL is no web address and every 7th row is not included.
    constexpr int kRows = 11000;
    // Row i of the recursive insert gets key k and URL number 11001 − i, so keys run opposite to
    // storage order. Each i divisible by 1000 gets a javascript: URL, and each i divisible by 7
    // gets Include 0.
    ASSERT_EQ(
        Connections::execute(
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO [TAB]URLs (ProjectId, URL, FullURL, Include) SELECT ?, printf('k%05d', ? - i), "
            "CASE WHEN i % 1000 = 0 THEN 'javascript:' || i ELSE printf('https://x/%05d', ? - i) END, "
            "CASE WHEN i % 7 = 0 THEN 0 ELSE -1 END FROM n"_s,
            {kRows, m_project, kRows + 1, kRows + 1}),
        kRows);

    for (const bool onlyIncluded : {false, true}) {
        SCOPED_TRACE(onlyIncluded);
        const QString option = onlyIncluded ? u"<opt-onlyinclude>1</opt-onlyinclude>"_s : QString();
        const WriteResult result = exportWith(option + u"<data>[URL]\n</data>"_s, output(u"out.txt"_s));

        ASSERT_TRUE(result.ok()) << qPrintable(result.detail);
        QString expected;
        qint64 written = 0;
        qint64 skipped = 0;
        for (int key = 1; key <= kRows; ++key) {
            const int stored = kRows + 1 - key;
            if (onlyIncluded && stored % 7 == 0)
                continue;
            if (stored % 1000 == 0) {
                ++skipped;
                continue;
            }
            ++written;
            expected += u"https://x/%1\n"_s.arg(key, 5, 10, QLatin1Char('0'));
        }
        EXPECT_EQ(result.urlsWritten, written);
        EXPECT_EQ(result.urlsSkipped, skipped);
        EXPECT_EQ(QString::fromUtf8(readFile(output(u"out.txt"_s))), expected);
    }
}

TEST_F(TemplateExportTest, ADatabaseInMemoryGivesTheSameExport)
{
    // Such a database cannot be opened again by the filling threads: its rows are read on this thread.
    const QString templateText =
        u"<opt-html-encode>1</opt-html-encode><opt-onlyinclude>1</opt-onlyinclude>"
        "<head>[Title]|</head><data>[URL] [Title] [DateLastChange :iso8601];</data>"_s;
    // The export from the database file is the reference the in-memory copy must match exactly.
    const QString fromFile = exported(templateText);
    ASSERT_FALSE(fromFile.isEmpty());
    {
        // A connection name of its own keeps the default connection used by the other steps
        // untouched.
        QSqlDatabase memory = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"template-memory"_s);
        memory.setDatabaseName(u":memory:"_s);
        ASSERT_TRUE(memory.open());
        QSqlQuery copy(memory);
        // Attaching the file database to the memory one lets plain SQL copy its schema and rows.
        ASSERT_TRUE(copy.exec(u"ATTACH DATABASE '%1' AS f"_s.arg(Connections::main().databaseName())));
        // Takes the table and its declared indexes; automatic indexes have no sql and are left
        // out, as there is no statement to run for them.
        ASSERT_TRUE(
            copy.exec(u"SELECT sql FROM f.sqlite_master WHERE tbl_name = 'URLs' AND sql IS NOT NULL"_s));
        QStringList schema;
        while (copy.next())
            schema << copy.value(0).toString();
        ASSERT_FALSE(schema.isEmpty());
        for (const QString& statement : schema)
            ASSERT_TRUE(copy.exec(statement)) << qPrintable(statement);
        ASSERT_TRUE(copy.exec(u"INSERT INTO main.URLs SELECT * FROM f.URLs"_s));
        ASSERT_TRUE(copy.exec(u"DETACH DATABASE f"_s));

        TemplateExportJob job;
        job.targetPath = output(u"memory.txt"_s);
        job.templateText = templateText;
        job.options = TemplateExport::readOptions(templateText, u"EN"_s);
        job.projectId = m_project;
        job.mainUrl = u"https://www.example.com/"_s;
        // job.db points the export at this connection instead of the project database.
        job.db = memory;
        NoWriteProgress progress;
        const WriteResult result = TemplateExport::write(job, progress);
        EXPECT_TRUE(result.ok()) << qPrintable(result.detail);
        EXPECT_EQ(QString::fromUtf8(readFile(output(u"memory.txt"_s))), fromFile);
    }
    // The closing brace above has already destroyed memory and the query on it; Qt's
    // removeDatabase expects no QSqlDatabase object of that name to remain.
    QSqlDatabase::removeDatabase(u"template-memory"_s);
}

TEST_F(TemplateExportTest, NoSelectedRowsLeavesRowPlaceholdersInHeadAndFoot)
{
    // Setting every row to Crawl 0 makes opt-onlycrawl select none.
    Connections::execute(u"UPDATE [TAB]URLs SET Crawl = 0"_s);
    // With no row, [Title] in the head and [URL] in the foot stay literal, while the project field
    // [ProjectName] is still filled.
    EXPECT_EQ(exported(u"<opt-onlycrawl>1</opt-onlycrawl><head>[ProjectName] [Title]|</head>"
                       "<data>[URL]</data><foot>|[URL]</foot>"_s),
              u"Site [Title]||[URL]"_s);
}

TEST_F(TemplateExportTest, GzipCopyOnlyWhenTheOptionIsOne)
{
    // The casts give every element the type const char*, so the braced list can hold nullptr,
    // which stands for a template without the gz option.
    for (const char* option : {static_cast<const char*>("1"), "yes", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(option ? option : "(missing)");
        // The folder is emptied on each pass, so the entry list shows only this pass's files.
        QDir(m_out.path()).removeRecursively();
        QDir().mkpath(m_out.path());
        QString text = u"<data>[URL]\r\n</data>"_s;
        if (option)
            text += u"<!--opt-gz-->%1<!--/opt-gz-->"_s.arg(QLatin1String(option));
        const WriteResult result = exportWith(text, output(u"out.txt"_s));
        ASSERT_TRUE(result.ok()) << qPrintable(result.detail);
        // Only the text 1 turns the copy on; "yes" and a missing option write the plain file
        // alone.
        if (option && QByteArray(option) == "1") {
            EXPECT_EQ(folderEntries(m_out.path()), QStringList({u"out.txt"_s, u"out.txt.gz"_s}));
            // The gzip copy unpacks to the same bytes as the plain file, and both paths are
            // reported, plain first.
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
    // ReadOnlyMount keeps the folder read-only while the object lives; where that is impossible,
    // the test is skipped instead of failing.
    const ReadOnlyMount readOnly(folder);
    if (!readOnly.isActive())
        GTEST_SKIP() << "cannot mount read-only here: " << qPrintable(readOnly.problem());

    const WriteResult result =
        exportWith(u"<!--opt-gz-->1<!--/opt-gz--><data>[URL]</data>"_s, folder + u"/out.txt"_s);

    // Both the plain file and the gzip copy are asked for, and neither may exist afterwards, not
    // even in part.
    EXPECT_EQ(result.status, WriteStatus::WriteFailed);
    EXPECT_FALSE(result.detail.isEmpty());
    EXPECT_TRUE(folderEntries(folder).isEmpty());
}

TEST_F(TemplateExportTest, TheProgramsOwnFilesAreNeverATarget)
{
    // A template's file name or a project folder may point at the database or its queue; neither changes.
    for (const QString& own : {m_db.mainPath(), m_db.queuePath(), u" "_s + m_db.mainPath()}) {
        SCOPED_TRACE(own.toStdString());
        const QString path = own.trimmed();
        const QByteArray before = readFile(path);

        const WriteResult result = exportWith(u"<!--opt-gz-->1<!--/opt-gz--><data>[URL]</data>"_s, own);

        EXPECT_EQ(result.status, WriteStatus::WriteFailed);
        // The database file keeps its bytes, and no .gz copy appears next to it.
        EXPECT_EQ(readFile(path), before);
        EXPECT_FALSE(QFile::exists(path + u".gz"_s));
    }
}

TEST_F(TemplateExportTest, UnreadableRowsLeaveNoFile)
{
    // After the rename no URLs table exists, so reading rows fails; execute reports at least zero
    // for the ALTER itself.
    ASSERT_GE(Connections::execute(u"ALTER TABLE [TAB]URLs RENAME TO Gone"_s), 0);

    const WriteResult result = exportWith(u"<head>H</head><data>[URL]</data>"_s, output(u"out.txt"_s));

    EXPECT_EQ(result.status, WriteStatus::ReadFailed);
    EXPECT_FALSE(result.detail.isEmpty());
    // The head block alone could have been written, yet the folder stays empty when the rows
    // cannot be read.
    EXPECT_TRUE(folderEntries(m_out.path()).isEmpty());
}

TEST_F(TemplateExportTest, RowsAreReadInBlocksAcrossEqualAndNullKeys)
{
    Connections::execute(u"DELETE FROM [TAB]URLs"_s);
    // Keys that differ only in case compare equal; a Null key sorts first.
    for (const char* url : {"http://x/B", "http://x/a", "http://x/b", "http://x/c", "http://x/A"})
        Connections::execute(u"INSERT INTO [TAB]URLs (ProjectId, URL, FullURL) VALUES (?, ?, ?)"_s,
                             {m_project, QString::fromUtf8(url), QString::fromUtf8(url)});
    // This row has a Null key, which the expected order puts first.
    Connections::execute(u"INSERT INTO [TAB]URLs (ProjectId, URL, FullURL) VALUES (?, NULL, 'none')"_s,
                         {m_project});

    for (int blockSize : {1, 2, 100}) {
        SCOPED_TRACE(blockSize);
        // Block sizes 1 and 2 put block edges between equal keys, where the reader must neither
        // lose nor repeat a row; 100 reads all six rows at once.
        TemplateRowReader reader({m_project, false, false, {}}, {}, blockSize);
        QStringList urls;
        TemplateRow row;
        while (reader.next(row))
            urls << row.FullURL.toString();
        EXPECT_TRUE(reader.error().isEmpty());
        // Equal keys keep the order in which their rows were inserted: a before A, and B before b.
        EXPECT_EQ(urls.join(u' '), u"none http://x/a http://x/A http://x/B http://x/b http://x/c"_s);
    }
}

/// Runs xmllint on a file; the empty text when it is well-formed XML, else its report.
QString xmlErrors(const QString& file)
{
    QProcess xmllint;
    // --noout prints nothing on success, and --nonet keeps xmllint from fetching anything over the
    // network.
    xmllint.start(u"xmllint"_s, {u"--noout"_s, u"--nonet"_s, file});
    // A timeout is returned as text, so the comparison with an empty text fails and shows the
    // reason.
    if (!xmllint.waitForFinished(60000))
        return u"xmllint did not run: "_s + xmllint.errorString();
    if (xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0)
        return {};
    return QString::fromUtf8(xmllint.readAllStandardError());
}

TEST_F(TemplateExportTest, ShippedTemplatesGiveTheGoldenFiles)
{
    // A CET zone with summer-time rules and a set clock make the dates and times in the outputs
    // repeatable.
    const ZoneAndClock zone("CET-1CEST,M3.5.0,M10.5.0/3", QDateTime(QDate(2026, 12, 14), QTime(11, 30)));
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The guard puts the previous Qt locale back when the test ends, even after a failed ASSERT.
    const auto restore = qScopeGuard([&previous] { QLocale::setDefault(previous); });
    const QString shipped = QStringLiteral(QUARRIMONDEL_SOURCE_DIR "/templates");
    const QString golden = QStringLiteral(QUARRIMONDEL_SOURCE_DIR "/tests/generators/fixtures/templates");
    const QStringList names = QDir(shipped).entryList(QDir::Files, QDir::Name);
    // Exactly these four templates are shipped, sorted by name; a new one needs a golden file and
    // an entry here.
    ASSERT_EQ(names, QStringList({u"feed.rss"_s, u"links.html"_s, u"urls-dates.txt"_s, u"urls.csv"_s}));
    for (const QString& name : names) {
        SCOPED_TRACE(qPrintable(name));
        const QString text = QString::fromUtf8(readFile(shipped + u'/' + name));
        const TemplateOptions options = TemplateExport::readOptions(text, u"EN"_s);
        EXPECT_FALSE(options.description.isEmpty());
        // The target name is the one TemplateExport proposes from the options and the template's
        // name.
        const QString target = output(TemplateExport::proposedFileName(options, name));
        const WriteResult result = exportWith(text, target);
        ASSERT_TRUE(result.ok()) << qPrintable(result.detail);
        // With QUARRIMONDEL_UPDATE_GOLDEN set, this output overwrites the golden file before the
        // comparison, so such a run only records the new text.
        if (qEnvironmentVariableIsSet("QUARRIMONDEL_UPDATE_GOLDEN"))
            writeFile(golden + u'/' + name, readFile(target));
        EXPECT_EQ(readFile(target), readFile(golden + u'/' + name));
        if (name.endsWith(u".rss"_s)) {
            // RSS output must also be well-formed XML; a missing xmllint fails the test rather
            // than skipping it.
            ASSERT_FALSE(QStandardPaths::findExecutable(u"xmllint"_s).isEmpty()) << "xmllint is missing";
            EXPECT_EQ(xmlErrors(target), QString());
        }
    }
}

/// The rows of a CSV file as Python's csv module reads them; each row a list of its fields.
QList<QStringList> csvRows(const QString& file)
{
    QProcess python;
    // strict=True makes the reader raise on malformed quoting, so a field the export quoted badly
    // fails the script instead of being read wrongly.
    python.start(u"/usr/bin/python3"_s,
                 {u"-c"_s,
                  u"import csv, json, sys\n"
                  "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                  "    print(json.dumps(list(csv.reader(f, strict=True))))"_s,
                  file});
    QList<QStringList> rows;
    // A timeout, crash or csv error gives a failure and an empty row list.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "csv could not read " << qPrintable(file) << ": "
                      << python.readAllStandardError().constData();
        return rows;
    }
    // The JSON array of rows becomes a list of string lists, one per CSV record, with its fields
    // already unquoted.
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue& field : row.toArray())
            fields << field.toString();
        rows << fields;
    }
    return rows;
}

TEST_F(TemplateExportTest, DataNeverChangesTheStructureOfTheShippedOutputs)
{
    const QString good = u"https://www.example.com/"_s;

    struct Case
    {
        const char* name;
        QString url;
        QString title;
        QString description;
        /// The URL is no web address: the row is left out.
        bool skipped;
    };

    // The cases cover a script tag in a title and a description naming [Title], which must not be
    // filled again. Others are an unclosed [ in a value, a URL and title that together spell
    // [Title], line breaks with NUL, C1 and control characters, and CSV delimiters in a URL. The
    // last three URLs are no web address and are skipped.
    const Case kCases[] = {
        {"description naming the title under /h",
         u"https://www.example.com/p"_s,
         u"<script>alert(1)</script>"_s,
         u"Nice [Title] page"_s,
         false},
        {"unclosed placeholder in a value", u"https://www.example.com/p"_s, u"T"_s, u"Open [Title"_s, false},
        {"URL ending in a placeholder", u"https://www.example.com/a[Title"_s, u"T]"_s, u"[URL]"_s, false},
        {"line breaks and controls in texts",
         u"https://www.example.com/p"_s,
         u"x\r\n<item>injected\u0001\u2028"_s,
         u"a\u0000b\u0085c"_s,
         false},
        {"comma and quotes in the URL", u"https://www.example.com/a,b\"c"_s, u"T"_s, u"D"_s, false},
        {"javascript URL", u"javascript:alert(1)"_s, u"T"_s, u"D"_s, true},
        {"CR LF in the URL", u"https://www.example.com/x\r\nhttps://evil.example/"_s, u"T"_s, u"D"_s, true},
        {"NUL in the URL", u"https://www.example.com/\u0000x"_s, u"T"_s, u"D"_s, true},
    };
    const ZoneAndClock zone("UTC0", QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    const QString shipped = QStringLiteral(QUARRIMONDEL_SOURCE_DIR "/templates/");
    ASSERT_FALSE(QStandardPaths::findExecutable(u"xmllint"_s).isEmpty()) << "xmllint is missing";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Connections::execute(u"DELETE FROM [TAB]URLs"_s);
        // Each case stores its own row beside a plain one, so at least one row always reaches the
        // output.
        for (const QString& url : {c.url, good})
            ASSERT_EQ(
                Connections::execute(u"INSERT INTO [TAB]URLs (ProjectId, URL, FullURL, Title, Description, "
                                     "Priority, Frequency, PageSize, Include) "
                                     "VALUES (?, ?, ?, ?, ?, 0.75, 7, 1433, -1)"_s,
                                     {m_project, url.toLower(), url, c.title, c.description}),
                1);
        // The plain URL is a prefix of every written case URL, so its key sorts first and the CSV
        // and text outputs list it first.
        QStringList written{good};
        if (!c.skipped)
            written.append(c.url);
        const qsizetype rows = written.size();

        for (const char* name : {"feed.rss", "links.html"}) {
            SCOPED_TRACE(name);
            const QString target = output(QString::fromLatin1(name));
            const WriteResult result =
                exportWith(QString::fromUtf8(readFile(shipped + QString::fromLatin1(name))), target);
            ASSERT_TRUE(result.ok()) << qPrintable(result.detail);
            // Only the three non-web URLs are skipped and counted; every other row is written.
            EXPECT_EQ(result.urlsSkipped, c.skipped ? 1 : 0);
            EXPECT_EQ(xmlErrors(target), QString());
            const QByteArray text = readFile(target);
            // There must be one item or li per written row: no value may open or close an element
            // of its own.
            EXPECT_EQ(countOf(text, name == QByteArray("feed.rss") ? "<item>" : "<li>"), rows);
            EXPECT_EQ(countOf(text, "<script"), 0);
            EXPECT_EQ(countOf(text, "javascript:"), 0);
        }

        const QString csv = output(u"urls.csv"_s);
        ASSERT_TRUE(exportWith(QString::fromUtf8(readFile(shipped + u"urls.csv"_s)), csv).ok());
        // A header row comes first, then six fields per written URL. The title is not among them,
        // Last change is empty because no date was stored, and the URL must read back unchanged
        // after quoting.
        QList<QStringList> expected{
            {u"URL"_s, u"Last change"_s, u"Priority"_s, u"Frequency"_s, u"Size"_s, u"Included"_s}};
        for (const QString& url : written)
            expected << QStringList{url, QString(), u"0.75"_s, u"7"_s, u"1433"_s, u"1"_s};
        EXPECT_EQ(csvRows(csv), expected);

        const QString txt = output(u"urls-dates.txt"_s);
        ASSERT_TRUE(exportWith(QString::fromUtf8(readFile(shipped + u"urls-dates.txt"_s)), txt).ok());
        // Each URL is followed by a tab and CR LF, with nothing from the title or description.
        EXPECT_EQ(QString::fromUtf8(readFile(txt)), written.join(u"\t\r\n"_s) + u"\t\r\n"_s);
    }
}

// Characters that reorder or hide text never reach an output raw or as a reference: in every URL output
// they are percent-encoded, and the HTML and XML outputs drop the C1 controls of other texts.
TEST_F(TemplateExportTest, BidirectionalAndC1CharactersReachNoOutput)
{
    struct Case
    {
        QString url;
        const char* shown; ///< the URL as every output writes it
    };

    // Each URL holds direction overrides, isolates, marks, C1 controls or the Arabic letter mark,
    // and its shown form is the UTF-8 percent-encoding of those characters.
    const Case kCases[] = {
        {u"https://www.example.com/evil\u202Elmth.exe"_s, "https://www.example.com/evil%E2%80%AElmth.exe"},
        {u"https://www.example.com/\u2066isolated\u2069.html"_s,
         "https://www.example.com/%E2%81%A6isolated%E2%81%A9.html"},
        {u"https://www.example.com/\u200Emarks\u200F\u202A\u202B\u202C\u202D\u2067\u2068"_s,
         "https://www.example.com/"
         "%E2%80%8Emarks%E2%80%8F%E2%80%AA%E2%80%AB%E2%80%AC%E2%80%AD%E2%81%A7%E2%81%A8"},
        {u"https://www.example.com/c1\u0080\u009F"_s, "https://www.example.com/c1%C2%80%C2%9F"},
        {u"https://www.example.com/\u061Carabic-mark"_s, "https://www.example.com/%D8%9Carabic-mark"},
    };
    // Besides the bidirectional characters, the list holds the C1 edges U+0080 and U+009F, NEL
    // U+0085 and DEL U+007F, which the row titles carry.
    const QStringList hidden{u"\u061C"_s,
                             u"\u200E"_s,
                             u"\u200F"_s,
                             u"\u202A"_s,
                             u"\u202B"_s,
                             u"\u202C"_s,
                             u"\u202D"_s,
                             u"\u202E"_s,
                             u"\u2066"_s,
                             u"\u2067"_s,
                             u"\u2068"_s,
                             u"\u2069"_s,
                             u"\u0080"_s,
                             u"\u0085"_s,
                             u"\u009F"_s,
                             u"\u007F"_s};
    Connections::execute(u"DELETE FROM [TAB]URLs"_s);
    for (const Case& c : kCases)
        addRow(c.url, u"Next\u0085line \u007F"_s, 0.5, 39087.5, -1, -1);
    ProjectRecord project;
    ASSERT_TRUE(project.load(m_project));

    QStringList outputs;
    const QString sitemap = output(u"sitemap.xml"_s);
    // The sitemap and URL list come from their own writers; the four templates follow, with a
    // project name holding NEL.
    ASSERT_TRUE(SitemapWriter::writeFiles(project, sitemap, project.mainUrl()).ok());
    outputs << sitemap;
    const QString urllist = output(u"urllist.txt"_s);
    ASSERT_TRUE(UrlListWriter::writeFile(project, urllist).ok());
    outputs << urllist;
    const QString shipped = QStringLiteral(QUARRIMONDEL_SOURCE_DIR "/templates/");
    for (const QString& name : {u"links.html"_s, u"feed.rss"_s, u"urls.csv"_s, u"urls-dates.txt"_s}) {
        const QString target = output(name);
        const WriteResult result =
            exportWith(QString::fromUtf8(readFile(shipped + name)), target, u"Si\u0085te"_s);
        ASSERT_TRUE(result.ok()) << qPrintable(result.detail);
        outputs << target;
    }
    ASSERT_FALSE(QStandardPaths::findExecutable(u"xmllint"_s).isEmpty()) << "xmllint is missing";
    for (const QString& file : std::as_const(outputs)) {
        SCOPED_TRACE(qPrintable(QFileInfo(file).fileName()));
        const QString text = QString::fromUtf8(readFile(file));
        for (const Case& c : kCases) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.shown))) << qPrintable(text);
        }
        for (const QString& character : hidden) {
            // The code is compared in decimal, so U+202E is searched for as &#8238; as well as
            // raw.
            const int code = character.at(0).unicode();
            EXPECT_FALSE(text.contains(character)) << code;
            EXPECT_FALSE(text.contains(u"&#%1;"_s.arg(code))) << code;
        }
        if (file.endsWith(u".rss"_s) || file.endsWith(u".html"_s) || file.endsWith(u".xml"_s)) {
            EXPECT_EQ(xmlErrors(file), QString());
        }
    }
    // NEL is dropped from the project name without a replacement, leaving Site in the title of
    // links.html.
    EXPECT_TRUE(QString::fromUtf8(readFile(output(u"links.html"_s))).contains(u"<title>Site</title>"_s));
    // In the RSS title both NEL and DEL vanish, leaving Nextline and the blank between them.
    EXPECT_TRUE(QString::fromUtf8(readFile(output(u"feed.rss"_s))).contains(u"<title>Nextline </title>"_s));
}

} // namespace
