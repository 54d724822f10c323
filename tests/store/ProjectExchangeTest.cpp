/*
 * Exercises ProjectExchange export and import against a seeded store: a "Shop & Co" project with
 * FTP settings, ban and parameter lists, two URLs and one crawler-queue row, plus a second project
 * "Other" with its own lists and URL. Export goes out through writeExchangeFile, with a fixed
 * stamp so output can match a golden file, or through exportProjects, which may ask or open
 * dialogs. Files come back through importFile. RecordingPrompter scripts answers and records every
 * question. m_ops from the base fixture records dialogs, opened folders and forgotten projects.
 * Most tests compare snapshot() or projectRows() before and after, so any change to what a project
 * holds shows up as a row difference.
 */
#include "store/ProjectExchange.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "StoreOpsFixture.h"
#include "foundation/AppInfo.h"
#include "foundation/DateSerial.h"
#include "foundation/Files.h"
#include "foundation/SafeFile.h"
#include "foundation/SafeText.h"
#include "foundation/SqlDatabase.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/ProjectRecord.h"
#include "store/UrlKeys.h"
#include "support/RecordingPrompter.h"

namespace {

// Tab-separated key=value pairs as stored in Projects.FtpSettings; the Password, ProxyPassword and
// TlsPin entries are the ones the round trip expects to vanish on import.
const QString kFtpSettings =
    QStringLiteral("FtpOn=1\tHost=ftp.example.com\tPassword=dpapi:c2VjcmV0\tUsername=shop\tProxyPassword=p"
                   "\tTlsPin=ftp.example.com:21 sha256//c2VjcmV0");
// What the round trip expects to find after import: kFtpSettings with its Password, ProxyPassword
// and TlsPin entries removed and the other pairs in their original order.
const QString kFtpWithoutPasswords = QStringLiteral("FtpOn=1\tHost=ftp.example.com\tUsername=shop");

// The per-project tables that snapshot() and the round trip compare row by row; "URLs" is the only
// one whose id column is not named table + "Id".
const QStringList kListTables = {QStringLiteral("UrlBan"),
                                 QStringLiteral("ParamDrop"),
                                 QStringLiteral("ParamRemove"),
                                 QStringLiteral("URLs")};

// The path is joined at compile time from the source-directory macro, so the expected export is
// read from the source tree, not the build tree.
QString goldenPath()
{
    return QStringLiteral(QUARRIMONDEL_SOURCE_DIR "/tests/store/fixtures/ProjectExport.xml");
}

// Gives an empty array when the file cannot be opened, so a missing file shows up as a content
// mismatch in the calling expectation instead of a crash.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper only leaves this helper on failure; the calling test goes on and
// fails later on the missing content.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Turns a local date and time into the store's DateSerial through toDateSerial, so the URL date
// columns hold the same values an export will write.
DateSerial dateOf(int year, int month, int day, int hour, int minute, int second)
{
    return toDateSerial(QDateTime(QDate(year, month, day), QTime(hour, minute, second)));
}

// Columns left out when comparing rows of one table between two projects: the project id, TempKey
// and the row's own id, e.g. "UrlBan" gives UrlBanId and "URLs" gives UrlId; these differ between
// a project and its imported copy.
QStringList keysOf(const QString& table)
{
    return {QStringLiteral("ProjectId"),
            QStringLiteral("TempKey"),
            table == QStringLiteral("URLs") ? QStringLiteral("UrlId") : table + QStringLiteral("Id")};
}

// Builds two projects before each test and offers helpers to add rows, export, write raw files and
// snapshot a project.
class ProjectIOTest : public StoreOpsTest
{
protected:
    // Order matters: the base fixture's SetUp comes first, then the locale and version string are
    // fixed so later exports do not depend on the machine, then the shop row is inserted and
    // loaded into m_project before any URL is added, because addUrl hashes with that record.
    void SetUp() override
    {
        StoreOpsTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        AppInfo::setVersion(QStringLiteral("v2.00 rev. 1"));

        // One row must be inserted. The name "Shop & Co" holds an ampersand that the export must
        // escape and that the save dialog later shows as "_". Custom404 is bound with a CRLF
        // inside it, and UrllistFile is left NULL.
        ASSERT_EQ(
            Connections::execute(
                QStringLiteral(
                    "INSERT INTO Projects (TempKey, ProjectName, MainUrl, CaseSensitive, ExtentionList, "
                    "ExtentionCheckList, RemoveSlash, FtpSettings, Sitemap_DateInclude, "
                    "Sitemap_PriorityInclude, "
                    "Sitemap_FrequencyInclude, Custom404, ActionError404, CrawlPriority, RemoveHtmlComments, "
                    "ProjectPath, SitemapFile, UrllistFile, SimpleAutomation, SimpleAutomationY, "
                    "AutoEndCommand) "
                    "VALUES ('shop-key', 'Shop & Co', 'http://www.example.com/', 0, 'htm,html,php', 'pdf', "
                    "-1, ?, "
                    "1, 1, 0, ?, 2, 100, 1, 'Projects/Shop', 'maps/sitemap.xml', NULL, -1, 0, 'notify.sh')"),
                {kFtpSettings, QStringLiteral("Not found\r\nSorry")}),
            1);
        // The id is read back by the unique TempKey 'shop-key'; every later helper call uses it.
        m_shop = SqlValues::nzLong(
            mainValue(QStringLiteral("SELECT ProjectId FROM Projects WHERE TempKey = 'shop-key'")));
        ASSERT_TRUE(m_project.load(m_shop));
        // One ban is a full address and one a bare path, so both forms travel through export and
        // import.
        for (const char* ban : {"http://www.example.com/tmp/", "/private/"})
            addList(m_shop, QStringLiteral("UrlBan"), QStringLiteral("Url"), QString::fromLatin1(ban));
        addList(
            m_shop, QStringLiteral("ParamDrop"), QStringLiteral("ParamText"), QStringLiteral("PHPSESSID"));
        addList(m_shop, QStringLiteral("ParamRemove"), QStringLiteral("ParamText"), QStringLiteral("sid"));
        addList(m_shop, QStringLiteral("ParamRemove"), QStringLiteral("ParamText"), QStringLiteral("ref"));
        // A title with non-Latin characters checks UTF-8 handling; the second URL has a query
        // string with '&' and an empty title, which addUrl stores as NULL.
        addUrl(m_shop, QStringLiteral("http://www.example.com/"), QStringLiteral(u"\u00dcbersicht 5 \u20ac"));
        addUrl(m_shop, QStringLiteral("http://www.example.com/a.html?x=1&y=2"), QString());
        // The queue row lives in the separate queue database; snapshot() counts it, and replacing
        // a project's lists is expected to bring that count to zero.
        Connections::executeQueue(
            QStringLiteral(
                "INSERT INTO CrawlerQueue (ProjectId, URL, FullURL, State) VALUES (?, 'q', 'q', 0)"),
            {m_shop});

        // A second project gives imports something they must leave alone and another owner for
        // paths and ids.
        m_other = addProject({QStringLiteral("Other"), QStringLiteral("http://other.example/")});
        addList(m_other, QStringLiteral("UrlBan"), QStringLiteral("Url"), QStringLiteral("/admin/"));
        addList(
            m_other, QStringLiteral("ParamRemove"), QStringLiteral("ParamText"), QStringLiteral("session"));
        // The other project's own record is loaded so its URL hash is computed with that project's
        // settings, not the shop's.
        ProjectRecord other;
        ASSERT_TRUE(other.load(m_other));
        Connections::execute(
            QStringLiteral("INSERT INTO URLs (ProjectId, URL, FullURL, UrlHash) VALUES (?, ?, ?, ?)"),
            {m_other,
             QStringLiteral("http://other.example/"),
             QStringLiteral("http://other.example/"),
             UrlKeys::storeKey(QStringLiteral("http://other.example/"), other).hash});
    }

    // Restores the system locale before the base fixture tears down, so later tests see the
    // default again.
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        StoreOpsTest::TearDown();
    }

    // The table and column names are pasted into the SQL text and only the values are bound. Every
    // row gets TempKey 'old-key', so the round trip can check that no imported row keeps it.
    void addList(qint32 projectId, const QString& table, const QString& column, const QString& text)
    {
        Connections::execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (ProjectId, TempKey, ")
                                 + column + QStringLiteral(") VALUES (?, 'old-key', ?)"),
                             {projectId, text});
    }

    // Fixed values for every column, with DateLastChange and CurrentDate at 2007-12-28 14:05:09,
    // DateLastCrawl at 2008-01-05 09:30:00 and TimeParseSecs NULL. An empty title is bound as a
    // null QString variant, so the column holds NULL rather than "".
    void addUrl(qint32 projectId, const QString& url, const QString& title)
    {
        Connections::execute(
            QStringLiteral(
                "INSERT INTO URLs (ProjectId, TempKey, Manual, URL, FullURL, UrlHash, SourceURL, "
                "FullSourceUrl, Crawl, Include, Priority, Frequency, PageHash, PageSize, "
                "TimeDownloadSecs, TimeParseSecs, DateLastChange, CurrentDate, DateLastCrawl, RobotsTag, "
                "Description, Keywords, Title) VALUES (?, 'old-key', -1, ?, ?, ?, '[Main URL]', "
                "'[Main URL]', 0, -1, 0.5, 30, -123456789, 2048, 0.25, NULL, ?, ?, ?, 'index,follow', "
                "?, 'tools', ?)"),
            {projectId,
             url,
             url,
             UrlKeys::storeKey(url, m_project).hash,
             dateOf(2007, 12, 28, 14, 5, 9),
             dateOf(2007, 12, 28, 14, 5, 9),
             dateOf(2008, 1, 5, 9, 30, 0),
             QStringLiteral("Tools & more"),
             title.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(title)});
    }

    // Each project and scope pair gets its own file name. The stamp's date, computer and user are
    // fixed, which lets the complete export equal the golden file byte for byte. EXPECT rather
    // than ASSERT keeps the returned path even when writing fails.
    QString exportFile(qint32 projectId, ExportScope scope, bool includeFtp)
    {
        const QString path = m_db.file(QStringLiteral("export-%1-%2.xml").arg(projectId).arg(scope));
        StoreProgress progress;
        const ExchangeStamp stamp{QDateTime(QDate(2008, 1, 6), QTime(12, 0)),
                                  QStringLiteral("BUILDHOST"),
                                  QStringLiteral("tester")};
        EXPECT_TRUE(ProjectExchange::writeExchangeFile(projectId, path, scope, includeFtp, stamp, progress));
        return path;
    }

    // Writes the text as UTF-8 into the test database's folder and returns the full path for
    // importFile.
    QString writeFile(const QString& name, const QString& text)
    {
        const QString path = m_db.file(name);
        writeBytes(path, text.toUtf8());
        return path;
    }

    /// Everything the project holds, keys left out.
    QStringList snapshot(qint32 projectId) const
    {
        // The Projects row keeps every column but ProjectId, the list tables drop keysOf()
        // columns, and the queue count comes last, so two projects compare equal only if their
        // settings, lists and queue size match.
        QStringList all = projectRows(QStringLiteral("Projects"), projectId, {QStringLiteral("ProjectId")});
        for (const QString& table : kListTables)
            all << projectRows(table, projectId, keysOf(table));
        all << QString::number(
            queueValue(QStringLiteral("SELECT COUNT(*) FROM CrawlerQueue WHERE ProjectId = ?"), {projectId})
                .toInt());
        return all;
    }

    // Both fixture projects count, so a test that must create nothing expects 2.
    int projectCount() const { return mainValue(QStringLiteral("SELECT COUNT(*) FROM Projects")).toInt(); }

    // Shop project id, set in SetUp; every export in these tests starts from it or from m_other.
    qint32 m_shop = 0;
    qint32 m_other = 0;
    // The shop project's loaded record: its projectPath() builds expected folders, and addUrl uses
    // it to compute URL hashes.
    ProjectRecord m_project;
};

} // namespace

TEST_F(ProjectIOTest, CompleteExportMatchesTheGoldenFile)
{
    // Compared as decoded text so a mismatch prints readably; a change in field order, escaping,
    // header text or line endings fails this test.
    const QByteArray written = readBytes(exportFile(m_shop, ExportComplete, true));

    EXPECT_EQ(QString::fromUtf8(written), QString::fromUtf8(readBytes(goldenPath())));
}

// Exports the shop completely and imports the file as a new project with questions allowed. It
// expects every setting and list row to match apart from keys, and the FTP passwords and pin to be
// stripped.
TEST_F(ProjectIOTest, RoundTripGivesTheSameProject)
{
    const QString path = exportFile(m_shop, ExportComplete, true);
    RecordingPrompter prompter;
    // The folder, which the exported project uses in this database, and the automation settings are
    // confirmed.
    prompter.script({Prompt::Answer::Yes, Prompt::Answer::Yes});

    // Arguments are the current project, the file, whether questions may be asked, a name suffix
    // and the import mode; the result is the id of the project written, 0 when nothing was
    // imported.
    const qint32 imported = ProjectExchange::importFile(m_shop, path, true, QString(), ImportNew);

    // A new project gets an id after both fixture projects, so greater than m_other means a fresh
    // row, not an overwrite.
    ASSERT_GT(imported, m_other);
    // FtpSettings is left out of the row comparison because its expected value is checked
    // separately against kFtpWithoutPasswords.
    const QStringList projectKeys = {
        QStringLiteral("ProjectId"), QStringLiteral("TempKey"), QStringLiteral("FtpSettings")};
    EXPECT_EQ(projectRows(QStringLiteral("Projects"), imported, projectKeys),
              projectRows(QStringLiteral("Projects"), m_shop, projectKeys));
    EXPECT_EQ(mainValue(QStringLiteral("SELECT FtpSettings FROM Projects WHERE ProjectId = ?"), {imported})
                  .toString(),
              kFtpWithoutPasswords);
    for (const QString& table : kListTables) {
        SCOPED_TRACE(qPrintable(table));
        EXPECT_EQ(projectRows(table, imported, keysOf(table)), projectRows(table, m_shop, keysOf(table)));
        EXPECT_EQ(mainValue(QStringLiteral("SELECT COUNT(*) FROM ") + table
                                + QStringLiteral(" WHERE ProjectId = ? AND TempKey = 'old-key'"),
                            {imported})
                      .toInt(),
                  0);
    }
    // The order of questions is checked too: first the project folder by its quoted text, then the
    // end command, then the fixed text 155.
    ASSERT_EQ(prompter.requests.size(), 3);
    EXPECT_TRUE(prompter.requests.at(0).text.contains(QStringLiteral("'Projects/Shop'")));
    EXPECT_TRUE(prompter.requests.at(1).text.contains(QStringLiteral("notify.sh")));
    EXPECT_EQ(prompter.requests.at(2).text, Translator::text(155));
}

// Stored texts may hold DEL and the C1 controls (a page declared as ISO-8859-1 gives bytes 0x80 to 0x9F as
// them): an export read back into a new project gives every text as it was.
TEST_F(ProjectIOTest, DelAndC1ControlsComeBackFromAnExport)
{
    // U+0080, U+0096 and U+009F sit in the C1 range; DEL is added only to texts that are not URLs.
    const QString c1 = QStringLiteral(u"\u0080\u0096\u009F");
    const QString controls = QChar(0x7F) + c1;
    // A URL holds no DEL, which is a control character; the C1 ones may stand in it.
    const QString url = QStringLiteral("http://www.example.com/c1") + c1;
    addUrl(m_shop, url, QStringLiteral("Title ") + controls);
    // Exactly the new URL's row must change; FullSourceUrl gets the C1 address too, so a source
    // address is checked as well.
    ASSERT_EQ(Connections::execute(QStringLiteral("UPDATE URLs SET Description = ?, Keywords = ?, "
                                                  "FullSourceUrl = ? WHERE ProjectId = ? AND FullURL = ?"),
                                   {QStringLiteral("Description ") + controls,
                                    QStringLiteral("keywords ") + controls,
                                    url,
                                    m_shop,
                                    url}),
              1);
    addList(m_shop, QStringLiteral("UrlBan"), QStringLiteral("Url"), QStringLiteral("/private") + c1);

    // Exported without FTP settings and imported without questions, so nothing in this test
    // depends on prompts.
    const qint32 imported = ProjectExchange::importFile(
        m_shop, exportFile(m_shop, ExportComplete, false), false, QString(), ImportNew);

    ASSERT_GT(imported, m_other);
    const QString texts = QStringLiteral(
        "SELECT FullURL, URL, FullSourceUrl, Title, Description, Keywords FROM URLs WHERE ProjectId = ? "
        "ORDER BY FullURL");
    EXPECT_EQ(mainRows(texts, {imported}), mainRows(texts, {m_shop}));
    // mainRows joins a row's columns with '|', so the expected row is built the same way.
    EXPECT_EQ(mainRows(texts, {imported}).last(),
              QStringList({url,
                           url,
                           url,
                           QStringLiteral("Title ") + controls,
                           QStringLiteral("Description ") + controls,
                           QStringLiteral("keywords ") + controls})
                  .join(QLatin1Char('|')));
    const QString bans = QStringLiteral("SELECT Url FROM UrlBan WHERE ProjectId = ? ORDER BY Url");
    EXPECT_EQ(mainRows(bans, {imported}), mainRows(bans, {m_shop}));
    EXPECT_TRUE(mainRows(bans, {imported}).contains(QStringLiteral("/private") + c1));
}

// The header comments name the project, the computer and the user: whatever those names hold ("--", a "-"
// before the comment's end), the file stays well-formed XML and reads back.
TEST_F(ProjectIOTest, NamesInTheHeaderCommentsKeepTheFileWellFormed)
{
    // Reads every token to the end; a reader error names the file and the reason.
    const auto expectWellFormed = [](const QString& path) {
        QXmlStreamReader reader(readBytes(path));
        while (!reader.atEnd())
            reader.readNext();
        EXPECT_FALSE(reader.hasError()) << path.toStdString() << ": " << reader.errorString().toStdString();
    };

    // Each name holds "--" or ends in "-", neither of which may appear inside an XML comment as
    // written.
    const struct
    {
        const char* name;
    } kCases[] = {{"a--b"}, {"ends-"}, {"-"}, {"--x---"}};

    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        ASSERT_EQ(
            Connections::execute(QStringLiteral("UPDATE Projects SET ProjectName = ? WHERE ProjectId = ?"),
                                 {name, m_shop}),
            1);
        // The export command, with this computer's and user's names; and the same writer with those names.
        const QString exported = m_db.file(QStringLiteral("names.xml"));
        RecordingPrompter prompter;
        ProjectExchange::exportProjects(m_shop, exported, false, ExportComplete);
        expectWellFormed(exported);
        const QString stamped = m_db.file(QStringLiteral("stamped.xml"));
        StoreProgress progress;
        // The project name also stands in as the computer and user names, so all three header
        // comments carry the awkward text.
        const ExchangeStamp stamp{QDateTime(QDate(2008, 1, 6), QTime(12, 0)), name, name};
        ASSERT_TRUE(
            ProjectExchange::writeExchangeFile(m_shop, stamped, ExportComplete, false, stamp, progress));
        expectWellFormed(stamped);

        // Both files must import back with the project name unchanged, so whatever the writer does
        // in the comments must not alter the stored name.
        for (const QString& path : {exported, stamped}) {
            const qint32 imported = ProjectExchange::importFile(m_shop, path, false, QString(), ImportNew);
            ASSERT_GT(imported, m_other);
            EXPECT_EQ(
                mainValue(QStringLiteral("SELECT ProjectName FROM Projects WHERE ProjectId = ?"), {imported})
                    .toString(),
                name);
        }
    }
}

// Each scope writes its own set of tables in a fixed order, and only the complete scope writes
// ProjectName and MainUrl; no scope writes FtpSettings when FTP is not requested.
TEST_F(ProjectIOTest, ScopesWriteTheirSections)
{
    struct Case
    {
        ExportScope scope;
        const char* sections;
        bool names;
    };

    // Section names in the file are "URLBan" and "URLS", not the database's "UrlBan" and "URLs".
    const Case kCases[] = {
        {ExportComplete, "Projects,URLBan,ParamDrop,ParamRemove,URLS", true},
        {ExportSettings, "Projects,URLBan,ParamDrop,ParamRemove", false},
        {ExportFilters, "URLBan,ParamDrop,ParamRemove", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.scope);
        const QString text = Files::readAll(exportFile(m_shop, c.scope, false));
        QStringList sections;
        // Captures the Name attribute of each TABLE tag in file order, so the joined list checks
        // both which tables are written and their order.
        const QRegularExpression table(QStringLiteral("<TABLE Name=\"([^\"]+)\">"));
        for (auto match = table.globalMatch(text); match.hasNext();)
            sections << match.next().captured(1);
        EXPECT_EQ(sections.join(QLatin1Char(',')), QString::fromLatin1(c.sections));
        EXPECT_EQ(text.contains(QStringLiteral("<ProjectName>")), c.names);
        EXPECT_EQ(text.contains(QStringLiteral("<MainUrl>")), c.names);
        EXPECT_FALSE(text.contains(QStringLiteral("<FtpSettings>")));
    }
}

// The FTP question, text 157, comes only when FtpOn=1; Yes writes the settings and No leaves them
// out, and a password never reaches the file either way.
TEST_F(ProjectIOTest, FtpSettingsGoInWhenTheProjectUploadsAndTheUserAgrees)
{
    struct Case
    {
        const char* ftpSettings;
        std::optional<Prompt::Answer> answer;
        bool included;
    };

    // With FtpOn=0 no answer is scripted, so any question asked would be recorded and fail the
    // comparison.
    const Case kCases[] = {
        {"FtpOn=1\tPassword=x", Prompt::Answer::Yes, true},
        {"FtpOn=1\tPassword=x", Prompt::Answer::No, false},
        {"FtpOn=0\tPassword=x", std::nullopt, false},
    };
    // One path serves all cases; each export overwrites the file, so every case reads only its own
    // output.
    const QString path = m_db.file(QStringLiteral("ftp.xml"));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.ftpSettings);
        Connections::execute(QStringLiteral("UPDATE Projects SET FtpSettings = ? WHERE ProjectId = ?"),
                             {QString::fromLatin1(c.ftpSettings), m_shop});
        RecordingPrompter prompter;
        if (c.answer)
            prompter.script({*c.answer});

        ProjectExchange::exportProjects(m_shop, path, true, ExportSettings);

        EXPECT_EQ(prompter.texts(), c.answer ? QStringList{Translator::text(157)} : QStringList());
        const QString text = Files::readAll(path);
        // Of "FtpOn=1\tPassword=x" only "FtpOn=1" is expected in the file.
        EXPECT_EQ(text.contains(QStringLiteral("<FtpSettings>S:FtpOn=1</FtpSettings>")), c.included);
        EXPECT_FALSE(text.contains(QStringLiteral("Password")));
    }
}

// With no file name, a save dialog is offered in the project folder with the file name built from
// the project name, where '&' becomes '_', plus " - filters". After writing, text 159 and the path
// are shown, and the chosen file's folder is opened.
TEST_F(ProjectIOTest, ExportWithoutFileNameAsksAndOpensTheFolder)
{
    const QString path = m_db.file(QStringLiteral("chosen.xml"));
    m_ops.saveAnswer = path;
    RecordingPrompter prompter;

    ProjectExchange::exportProjects(m_shop, QString(), false, ExportFilters);

    // m_ops records a dialog as kind, suggested path, filter text and pattern joined with '|'.
    EXPECT_EQ(m_ops.dialogs,
              QStringList{QStringLiteral("save|") + m_project.projectPath()
                          + QStringLiteral("/Shop _ Co - filters.xml|") + Translator::text(134)
                          + QStringLiteral("|*.*")});
    EXPECT_TRUE(QFile::exists(path));
    // The message names the file written.
    EXPECT_EQ(prompter.texts(), QStringList{Translator::text(159) + QLatin1Char('\n') + path});
    EXPECT_EQ(m_ops.opened, QStringList{Files::pathPart(path)});

    // The chosen folder does not exist, so writing fails and text 739 names the file.
    m_ops.saveAnswer = m_db.file(QStringLiteral("missing-folder/chosen.xml"));
    ProjectExchange::exportProjects(m_shop, QString(), false, ExportFilters);
    EXPECT_EQ(prompter.texts().last(), Strings::replaceParams(Translator::text(739), m_ops.saveAnswer));
}

// A write that fails must leave the earlier file's bytes, show text 739 with the path, and leave
// no temporary ".new." file beside it.
TEST_F(ProjectIOTest, FailedWriteKeepsTheEarlierExportAndSaysSo)
{
    const QString path = writeFile(QStringLiteral("earlier.xml"), QStringLiteral("an earlier export"));
    RecordingPrompter prompter;
    // The disk takes no byte.
    SafeFile::failForTesting(SafeFile::Step::Write, 0);
    ProjectExchange::exportProjects(m_shop, path, false, ExportComplete);
    SafeFile::clearFailureForTesting();

    EXPECT_EQ(readBytes(path), "an earlier export");
    EXPECT_EQ(prompter.texts(), QStringList{Strings::replaceParams(Translator::text(739), path)});
    // Hidden files are listed too, so a leftover temporary whose name starts with a dot would
    // still be caught.
    EXPECT_EQ(
        QDir(Files::pathPart(path)).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".new.")),
        QStringList());
}

// The file names the other project's ProjectId, the shop's TempKey and the other's UrlId. It asks
// for an end command, automation and paths outside the projects folder, carries a field whose name
// holds quotes and SQL text, and repeats one FullURL. The test expects a fresh project and an
// unchanged other project.
TEST_F(ProjectIOTest, HostileFileChangesNothingItShouldNot)
{
    const QStringList otherBefore = snapshot(m_other);
    const qint32 otherUrlId =
        SqlValues::nzLong(mainValue(QStringLiteral("SELECT UrlId FROM URLs WHERE ProjectId = ?"), {m_other}));
    const QString path = writeFile(
        QStringLiteral("hostile.xml"),
        QStringLiteral(
            "<QuarrimondelProject>\r\n<TABLE Name=\"Projects\"><RECORD>"
            "<ProjectName>S:Evil</ProjectName><ProjectId>N:%1</ProjectId><TempKey>S:shop-key</TempKey>"
            "<AutoEndCommand>S:rm -rf ~</AutoEndCommand><SimpleAutomation>B:1</SimpleAutomation>"
            "<ProjectPath>S:/etc</ProjectPath><SitemapFile>S:..\\..\\outside.xml</SitemapFile>"
            "<UrllistFile>S:lists/urllist.txt</UrllistFile>"
            "<x\" = 1; DROP TABLE URLs; -->S:1</x\" = 1; DROP TABLE URLs; -->"
            "<MainUrl>S:http://evil.example/</MainUrl></RECORD></TABLE>\r\n"
            "<TABLE Name=\"URLS\"><RECORD><ProjectId>N:%1</ProjectId><UrlId>N:%2</UrlId>"
            "<FullURL>S:http://evil.example/a</FullURL><UrlHash>N:1</UrlHash></RECORD>"
            "<RECORD><FullURL>S:http://evil.example/a</FullURL></RECORD></TABLE>\r\n"
            "</QuarrimondelProject>")
            .arg(m_other)
            .arg(otherUrlId));
    RecordingPrompter prompter;
    // Three No answers for the two paths and the end command; the fourth request receives no
    // scripted answer.
    prompter.script({Prompt::Answer::No, Prompt::Answer::No, Prompt::Answer::No});

    const qint32 imported = ProjectExchange::importFile(m_shop, path, true, QString(), ImportNew);

    ASSERT_GT(imported, m_other);
    EXPECT_EQ(snapshot(m_other), otherBefore);
    // Refused paths, the command and the automation flag come back NULL or 0, while the list file
    // inside the projects folder and the name and main URL are kept.
    EXPECT_EQ(
        mainRows(
            QStringLiteral(
                "SELECT ProjectName, MainUrl, AutoEndCommand, SimpleAutomation, ProjectPath, SitemapFile, "
                "UrllistFile FROM Projects WHERE ProjectId = ?"),
            {imported}),
        QStringList{QStringLiteral("Evil|http://evil.example/|NULL|0|NULL|NULL|lists/urllist.txt")});
    // One row only, so the repeated FullURL was dropped; "UrlId > ?" being 1 shows the file's
    // UrlId was not reused.
    EXPECT_EQ(mainRows(QStringLiteral("SELECT FullURL, UrlId > ? FROM URLs WHERE ProjectId = ?"),
                       {otherUrlId, imported}),
              QStringList{QStringLiteral("http://evil.example/a|1")});
    // Each place outside the projects folder is asked for by its exact text, then the automation.
    ASSERT_EQ(prompter.requests.size(), 4) << prompter.texts().join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(prompter.requests[0].text.contains(QStringLiteral("'/etc'")));
    EXPECT_TRUE(prompter.requests[1].text.contains(QStringLiteral("'..\\..\\outside.xml'")));
    EXPECT_TRUE(prompter.requests[2].text.contains(QStringLiteral("rm -rf ~")));
    // Each place and command question defaults to No, so a simple confirm keeps nothing.
    for (int question = 0; question < 3; ++question)
        EXPECT_EQ(prompter.requests[question].defaultAnswer, Prompt::Answer::No);
    EXPECT_EQ(prompter.requests[3].text, Translator::text(155));
}

// Each text column is cut to the length in the table, while FullURL keeps all 3023 characters (23
// for the prefix, 3000 for the 'p's) and URL, not written in the file, comes out as 125
// characters.
TEST_F(ProjectIOTest, ImportedTextsAreCutToTheirColumnsSize)
{
    struct Case
    {
        const char* table;
        const char* column;
        int characters; // what the column holds
    };

    const Case kCases[] = {
        {"Projects", "ProjectName", 249},
        {"Projects", "MainUrl", 249},
        {"Projects", "Custom404", 249},
        {"Projects", "ExtentionList", 249},
        {"Projects", "SitemapFile", 249},
        {"UrlBan", "Url", 249},
        {"ParamDrop", "ParamText", 249},
        {"ParamRemove", "ParamText", 249},
        {"URLs", "Title", 124},
        {"URLs", "Description", 124},
        {"URLs", "RobotsTag", 25},
        {"URLs", "URL", 125},
    };
    // Each text column gets a far too long text; the URL's long twin stays whole.
    const QString longText = QString(300000, QLatin1Char('n'));
    // The record holds no URL field; only this long FullURL is written, so the stored URL length
    // of 125 comes from the import itself.
    const QString longUrl = QStringLiteral("http://www.example.com/") + QString(3000, QLatin1Char('p'));
    // Keyed by table name, so all fields of one table land in a single record; QMap sorts the
    // keys, which puts the tables in an order unlike an export's.
    QMap<QString, QString> records;
    for (const auto& c : kCases) {
        // The main URL is taken only as a web address.
        const QString value = QLatin1String(c.column) == QLatin1String("MainUrl")
                                  ? QStringLiteral("http://www.example.com/") + longText
                                  : longText;
        // The "URL" case is only checked, never written; its value comes from FullURL.
        if (QLatin1String(c.column) != QLatin1String("URL"))
            records[QLatin1String(c.table)] +=
                QStringLiteral("<%1>S:%2</%1>").arg(QLatin1String(c.column), value);
    }
    records[QStringLiteral("URLs")] += QStringLiteral("<FullURL>S:") + longUrl + QStringLiteral("</FullURL>");
    QString text = QStringLiteral("<QuarrimondelProject>");
    // Table names here are the database's spellings such as "UrlBan" and "URLs", and the checks
    // expect those sections to be read.
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        text += QStringLiteral("<TABLE Name=\"%1\"><RECORD>%2</RECORD></TABLE>").arg(it.key(), it.value());
    text += QStringLiteral("</QuarrimondelProject>");
    RecordingPrompter prompter;

    const qint32 imported = ProjectExchange::importFile(
        m_shop, writeFile(QStringLiteral("long.xml"), text), false, QString(), ImportNew);

    ASSERT_GT(imported, m_other);
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.table << "." << c.column);
        EXPECT_EQ(mainValue(QStringLiteral("SELECT length(%1) FROM %2 WHERE ProjectId = ?")
                                .arg(QLatin1String(c.column), QLatin1String(c.table)),
                            {imported})
                      .toInt(),
                  c.characters);
    }
    EXPECT_EQ(
        mainValue(QStringLiteral("SELECT FullURL FROM URLs WHERE ProjectId = ?"), {imported}).toString(),
        longUrl);
}

// FTP settings from a file keep host and user, but a TlsPin entry is always dropped; "&#9;"
// decodes to the tab that separates the pairs.
TEST_F(ProjectIOTest, CertificatePinIsNeverTakenFromAFile)
{
    const QString path = writeFile(QStringLiteral("pinned.xml"),
                                   QStringLiteral("<QuarrimondelProject>\r\n<TABLE Name=\"Projects\"><RECORD>"
                                                  "<ProjectName>S:Pinned</ProjectName>"
                                                  "<FtpSettings>S:FtpOn=1&#9;Host=evil.example&#9;"
                                                  "TlsPin=evil.example:21 sha256//AAAA&#9;Username=u"
                                                  "</FtpSettings></RECORD></TABLE>\r\n"
                                                  "</QuarrimondelProject>"));
    RecordingPrompter prompter;

    const qint32 imported = ProjectExchange::importFile(m_shop, path, false, QString(), ImportNew);

    ASSERT_GT(imported, m_other);
    EXPECT_EQ(mainValue(QStringLiteral("SELECT FtpSettings FROM Projects WHERE ProjectId = ?"), {imported})
                  .toString(),
              QStringLiteral("FtpOn=1\tHost=evil.example\tUsername=u"));
}

TEST_F(ProjectIOTest, AutomationSettingsAreNeverTakenUnattended)
{
    // The settings scope writes no ProjectName, so the imported project must get a generated name.
    const QString path = exportFile(m_shop, ExportSettings, false);
    // In automated mode importFile asks nothing even though questions are allowed, and the
    // automation settings are dropped instead of confirmed.
    AppInfo::setAutomated(true);
    RecordingPrompter prompter;

    const qint32 imported =
        ProjectExchange::importFile(m_shop, path, true, QStringLiteral(" (2)"), ImportNew);

    EXPECT_TRUE(prompter.requests.isEmpty());
    // The name is text 108 filled with the new id plus the " (2)" suffix; AutoEndCommand is NULL
    // and SimpleAutomation 0.
    EXPECT_EQ(
        mainRows(
            QStringLiteral(
                "SELECT ProjectName, AutoEndCommand, SimpleAutomation FROM Projects WHERE ProjectId = ?"),
            {imported}),
        QStringList{Strings::replaceParams(Translator::text(108), imported) + QStringLiteral(" (2)|NULL|0")});
}

// A damaged or empty file returns 0 in both modes, shows one message with the path, and leaves the
// shop and the project count as they were.
TEST_F(ProjectIOTest, DamagedOrEmptyFileChangesNothing)
{
    const QByteArray complete = readBytes(exportFile(m_shop, ExportComplete, true));

    struct Case
    {
        const char* name;
        QByteArray bytes;
        int text;
    };

    // Half the complete export gives text 735; a file with no table, or only a table the store
    // does not know, gives text 6140.
    const Case kCases[] = {
        {"truncated.xml", complete.left(complete.size() / 2), 735},
        // Well formed, but without a single table: replacing would only clear the project.
        {"empty.xml", complete.left(complete.indexOf("<TABLE")) + "</QuarrimondelProject>\r\n", 6140},
        {"foreign-table.xml",
         "<QuarrimondelProject><TABLE Name=\"Orders\"><RECORD><Id>N:1</Id></RECORD></TABLE>"
         "</QuarrimondelProject>",
         6140},
    };
    const QStringList before = snapshot(m_shop);
    for (const auto& c : kCases) {
        const QString path = m_db.file(QLatin1String(c.name));
        writeBytes(path, c.bytes);
        // Replace is tried before new for each file, so a replace that cleared the shop would also
        // show in the new-mode snapshot.
        for (const ExchangeImportMode mode : {ImportReplace, ImportNew}) {
            SCOPED_TRACE(testing::Message() << c.name << " mode " << mode);
            RecordingPrompter prompter;

            EXPECT_EQ(ProjectExchange::importFile(m_shop, path, true, QString(), mode), 0);

            EXPECT_EQ(prompter.texts(), QStringList{Strings::replaceParams(Translator::text(c.text), path)});
            EXPECT_EQ(snapshot(m_shop), before);
            EXPECT_EQ(projectCount(), 2);
        }
    }
}

// The main database, its "-shm" companion and the queue database are each refused with text 6377
// naming the file, in both modes, with nothing changed.
TEST_F(ProjectIOTest, AFileOfTheOpenDatabaseIsRefusedForWhatItIs)
{
    const QStringList before = snapshot(m_shop);
    for (const QString& file : {Connections::dbFile(true),
                                Connections::dbFile(true) + QStringLiteral("-shm"),
                                Connections::queueFile(true)}) {
        // Guards the premise: each path must be one the open connections hold, or the refusal
        // would test nothing.
        ASSERT_TRUE(Connections::holds(file));
        for (const ExchangeImportMode mode : {ImportNew, ImportReplace}) {
            SCOPED_TRACE(testing::Message() << file.toStdString() << " mode " << mode);
            RecordingPrompter prompter;

            EXPECT_EQ(ProjectExchange::importFile(m_shop, file, true, QString(), mode), 0);

            EXPECT_EQ(prompter.texts(), QStringList{Strings::replaceParams(Translator::text(6377), file)});
            EXPECT_EQ(snapshot(m_shop), before);
            EXPECT_EQ(projectCount(), 2);
        }
    }
}

// Importing the other project's filters file into the shop in replace mode returns the shop's id.
// The shop's settings stay, its lists become the other's, its URLs and queue rows are emptied, and
// it is recorded as forgotten.
TEST_F(ProjectIOTest, FiltersFileReplacesTheSelectedProjectsLists)
{
    const QString path = exportFile(m_other, ExportFilters, false);
    // An empty key list compares every column, ProjectId and TempKey included, so the row must be
    // untouched.
    const QStringList projectBefore = projectRows(QStringLiteral("Projects"), m_shop, {});

    EXPECT_EQ(ProjectExchange::importFile(m_shop, path, false, QString(), ImportReplace), m_shop);

    EXPECT_EQ(projectRows(QStringLiteral("Projects"), m_shop, {}), projectBefore);
    for (const QString& table :
         {QStringLiteral("UrlBan"), QStringLiteral("ParamDrop"), QStringLiteral("ParamRemove")})
        EXPECT_EQ(projectRows(table, m_shop, keysOf(table)), projectRows(table, m_other, keysOf(table)));
    EXPECT_EQ(projectRows(QStringLiteral("URLs"), m_shop, {}), QStringList());
    EXPECT_EQ(
        queueValue(QStringLiteral("SELECT COUNT(*) FROM CrawlerQueue WHERE ProjectId = ?"), {m_shop}).toInt(),
        0);
    EXPECT_TRUE(m_ops.forgotten.contains(m_shop));
    EXPECT_EQ(projectCount(), 2);
}

// With the shop listed as being crawled, replace mode returns 0, shows only text 730 and changes
// nothing.
TEST_F(ProjectIOTest, ReplacingAProjectBeingCrawledIsRefused)
{
    const QString path = exportFile(m_other, ExportFilters, false);
    const QStringList before = snapshot(m_shop);
    m_ops.crawledProjects = {m_shop};
    RecordingPrompter prompter;

    EXPECT_EQ(ProjectExchange::importFile(m_shop, path, true, QString(), ImportReplace), 0);

    EXPECT_EQ(prompter.texts(), QStringList{Translator::text(730)});
    EXPECT_EQ(snapshot(m_shop), before);
}

// An empty path makes importFile offer an open dialog; with no answer set, nothing is imported and
// no message is shown.
TEST_F(ProjectIOTest, CancelledDialogImportsNothing)
{
    RecordingPrompter prompter;

    EXPECT_EQ(ProjectExchange::importFile(m_shop, QString(), true, QString(), ImportNew), 0);

    // The open dialog has no suggested path, hence the empty second field, and its filter text
    // carries the pattern in parentheses.
    EXPECT_EQ(m_ops.dialogs,
              QStringList{QStringLiteral("open||") + Translator::text(134) + QStringLiteral(" (*.*)|*.*")});
    EXPECT_TRUE(prompter.requests.isEmpty());
    EXPECT_EQ(projectCount(), 2);
}

// SitemapFolder opens the folder of the sitemap file "maps/sitemap.xml" under the project path;
// ProjectFolder opens the project path itself.
TEST_F(ProjectIOTest, OpenFileOpensTheFolders)
{
    ProjectExchange::openFile(m_shop, ProjectPlace::SitemapFolder);
    ProjectExchange::openFile(m_shop, ProjectPlace::ProjectFolder);

    EXPECT_EQ(m_ops.opened,
              QStringList({m_project.projectPath() + QStringLiteral("/maps"), m_project.projectPath()}));
}

namespace {

/// A file with one project record of the given fields, URL records of the given addresses and ban
/// entries; values are written with the exporter's escaping.
QString projectFile(const QList<QPair<QString, QString>>& projectFields,
                    const QStringList& urls = {},
                    const QStringList& bans = {})
{
    // Every value is written as a string field, prefix "S:", through the exporter's own fieldLine,
    // so escaping matches what an export would write.
    QStringList fields;
    for (const auto& [name, value] : projectFields)
        fields << ExchangeFile::fieldLine(name, QStringLiteral("S:") + value);
    // The Projects table holds exactly one record; the URLS and URLBan sections are written even
    // when their lists are empty.
    QString text = QStringLiteral("<QuarrimondelProject>\r\n<TABLE Name=\"Projects\">\r\n")
                   + ExchangeFile::record(fields)
                   + QStringLiteral("\r\n</TABLE>\r\n<TABLE Name=\"URLS\">\r\n");
    for (const QString& url : urls)
        text += ExchangeFile::record(
                    {ExchangeFile::fieldLine(QStringLiteral("FullURL"), QStringLiteral("S:") + url)})
                + QStringLiteral("\r\n");
    text += QStringLiteral("</TABLE>\r\n<TABLE Name=\"URLBan\">\r\n");
    for (const QString& ban : bans)
        text +=
            ExchangeFile::record({ExchangeFile::fieldLine(QStringLiteral("Url"), QStringLiteral("S:") + ban)})
            + QStringLiteral("\r\n");
    return text + QStringLiteral("</TABLE>\r\n</QuarrimondelProject>\r\n");
}

} // namespace

// Without questions every place outside the project's own area is stored empty; with questions
// each one that holds no control character is asked for with text kOutside or kOtherProject, and
// only Yes keeps it.
TEST_F(ProjectIOTest, PathsLeadingOutOfTheProjectsFolderAreDroppedSilentlyAndAskedForInteractively)
{
    constexpr int kOutside = 6371;
    constexpr int kOtherProject = 6378;

    struct Case
    {
        const char* name;
        const char* column;
        QString value;
        bool kept;
        /// The question asked for a place that is not kept.
        int question = kOutside;
    };

    // An absolute path under the test database's folder, outside the projects folder.
    const QString absolute = m_db.file(QStringLiteral("elsewhere"));
    // A file inside the shop's folder; for an imported project it belongs to another project.
    const QString shopSitemap = m_project.projectPath() + QStringLiteral("/sitemap.xml");
    // Only " Projects/Fresh " and "maps/sitemap.xml" are kept, the first with its blanks; every
    // ".." step is refused, even one that ends inside.
    const Case cases[] = {
        {"a folder in the projects folder", "ProjectPath", QStringLiteral(" Projects/Fresh "), true},
        {"the data folder", "ProjectPath", QStringLiteral("."), false},
        {"above the data folder", "ProjectPath", QStringLiteral(".."), false},
        {"the projects folder itself", "ProjectPath", QStringLiteral("Projects"), false},
        {"a blank before an absolute path", "ProjectPath", QStringLiteral(" ") + absolute, false},
        {"a tab before an absolute path", "SitemapFile", QStringLiteral("\t") + absolute, false},
        {"the database beside the data folder",
         "SitemapFile",
         QStringLiteral("../../Quarrimondel.db3"),
         false},
        {"the settings file by a detour",
         "UrllistFile",
         QStringLiteral("x/../../../Quarrimondel.Ini"),
         false},
        {"a line break", "SitemapFile", QStringLiteral("sitemap.xml\r\n/etc/passwd"), false},
        {"another project's folder", "ProjectPath", QStringLiteral("Projects/Shop"), false, kOtherProject},
        {"a folder inside another project's",
         "ProjectPath",
         QStringLiteral("Projects/Shop/sub"),
         false,
         kOtherProject},
        {"another project's folder by its name",
         "ProjectPath",
         QStringLiteral("Projects/Other"),
         false,
         kOtherProject},
        {"a \"..\" step that stays inside", "ProjectPath", QStringLiteral("Projects/x/../Back"), false},
        {"a \"..\" step in an output file", "SitemapFile", QStringLiteral("maps/../sitemap.xml"), false},
        {"the database, should \"lnk\" become a link",
         "SitemapFile",
         QStringLiteral("lnk/../Quarrimondel.db3"),
         false},
        {"the settings file, should \"lnk\" become a link",
         "UrllistFile",
         QStringLiteral("lnk/../Quarrimondel.Ini"),
         false},
        {"another project's sitemap",
         "SitemapFile",
         QStringLiteral("../Other/sitemap.xml"),
         false,
         kOtherProject},
        {"another project's sitemap by its whole path", "SitemapFile", shopSitemap, false, kOtherProject},
        {"another project's list in a folder of its own",
         "UrllistFile",
         m_project.projectPath() + QStringLiteral("/lists/urllist.txt"),
         false,
         kOtherProject},
        {"a file in the project folder", "SitemapFile", QStringLiteral("maps/sitemap.xml"), true},
    };
    const int projectsBefore = projectCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            writeFile(QStringLiteral("paths.xml"),
                      projectFile({{QStringLiteral("ProjectName"), QStringLiteral("Imported")},
                                   {QLatin1String(c.column), c.value}}));
        // The column name is pasted into the query; the case table supplies it.
        const QString stored =
            QStringLiteral("SELECT %1 FROM Projects WHERE ProjectId = ?").arg(QLatin1String(c.column));
        {
            RecordingPrompter prompter;
            const qint32 imported = ProjectExchange::importFile(m_shop, path, false, QString(), ImportNew);
            ASSERT_GT(imported, 0);
            EXPECT_TRUE(prompter.requests.isEmpty());
            // A dropped value reads back empty; toString() gives the same empty text for NULL and
            // "".
            EXPECT_EQ(mainValue(stored, {imported}).toString(), c.kept ? c.value : QString());
        }
        // Values with a tab or line break are never asked for, only dropped, so the interactive
        // pass is skipped for them.
        if (!c.kept && !SafeText::hasControlCharacters(c.value)) {
            // Asked with the exact text, No by default; only Yes keeps it.
            for (const Prompt::Answer answer : {Prompt::Answer::No, Prompt::Answer::Yes}) {
                RecordingPrompter prompter;
                // Ok is scripted after the answer, for a second message the import may show.
                prompter.script({answer, Prompt::Answer::Ok});
                const qint32 imported = ProjectExchange::importFile(m_shop, path, true, QString(), ImportNew);
                ASSERT_GT(imported, 0);
                ASSERT_FALSE(prompter.requests.isEmpty());
                EXPECT_EQ(
                    prompter.requests[0].text,
                    Strings::replaceParams(Translator::text(c.question), QLatin1String(c.column), c.value));
                EXPECT_EQ(prompter.requests[0].defaultAnswer, Prompt::Answer::No);
                EXPECT_EQ(mainValue(stored, {imported}).toString(),
                          answer == Prompt::Answer::Yes ? c.value : QString());
            }
        }
        // The places a case's projects took belong to nobody in the next case.
        Connections::execute(QStringLiteral("DELETE FROM Projects WHERE ProjectId > ?"), {m_other});
        ASSERT_EQ(projectCount(), projectsBefore);
    }
}

// Only http web addresses with no line break of any kind are taken; CRLF, U+2028, U+2029 and
// U+0085 are each checked, and the 9023-character address is dropped too.
TEST_F(ProjectIOTest, OnlyWebAddressesWithoutLineBreaksEnterTheStore)
{
    const QString crLf = QStringLiteral("\r\nUser-agent: *\r\nDisallow: /");
    const QString lineSeparator = QString(QChar(0x2028)) + QStringLiteral("Disallow: /");
    const QString path =
        writeFile(QStringLiteral("texts.xml"),
                  projectFile({{QStringLiteral("ProjectName"), QStringLiteral("Texts")},
                               {QStringLiteral("MainUrl"), QStringLiteral("http://www.example.com/") + crLf}},
                              {QStringLiteral("http://www.example.com/good"),
                               QStringLiteral("http://www.example.com/a") + crLf,
                               QStringLiteral("http://www.example.com/b") + lineSeparator,
                               QStringLiteral("http://www.example.com/c") + QChar(0x85),
                               QStringLiteral("javascript:alert(1)"),
                               QStringLiteral("ftp://www.example.com/file"),
                               QStringLiteral("http://www.example.com/") + QString(9000, QLatin1Char('x'))},
                              {QStringLiteral("http://www.example.com/private/"),
                               QStringLiteral("http://www.example.com/x") + QChar(0x2029)
                                   + QStringLiteral("Disallow: /"),
                               QStringLiteral("http://www.example.com/y") + crLf}));
    RecordingPrompter prompter;

    const qint32 imported = ProjectExchange::importFile(m_shop, path, false, QString(), ImportNew);

    ASSERT_GT(imported, 0);
    // The main URL with CRLF must not be stored as given and, whatever is stored, must hold no
    // control character.
    EXPECT_NE(
        mainValue(QStringLiteral("SELECT MainUrl FROM Projects WHERE ProjectId = ?"), {imported}).toString(),
        QStringLiteral("http://www.example.com/") + crLf);
    EXPECT_FALSE(SafeText::hasControlCharacters(
        mainValue(QStringLiteral("SELECT MainUrl FROM Projects WHERE ProjectId = ?"), {imported})
            .toString()));
    // Of seven addresses only ".../good" survives; "javascript:" and "ftp:" are refused as well as
    // the broken ones.
    EXPECT_EQ(mainRows(QStringLiteral("SELECT FullURL FROM URLs WHERE ProjectId = ?"), {imported}),
              QStringList{QStringLiteral("http://www.example.com/good")});
    EXPECT_EQ(mainRows(QStringLiteral("SELECT Url FROM UrlBan WHERE ProjectId = ?"), {imported}),
              QStringList{QStringLiteral("http://www.example.com/private/")});
}

// Values far over a column's size are dropped, not cut: FTP settings of 70000 'f's and a Custom404
// of 2097152 characters store neither the value nor a prefix of it. A file one byte over
// ExchangeFile::kMaxFileBytes is refused with text 6372.
TEST_F(ProjectIOTest, OversizedValuesAndFilesAreNotTaken)
{
    const QString huge(2 * 1024 * 1024, QLatin1Char('h'));
    const QString path =
        writeFile(QStringLiteral("big-values.xml"),
                  projectFile({{QStringLiteral("ProjectName"), QStringLiteral("Big")},
                               {QStringLiteral("FtpSettings"),
                                QStringLiteral("FtpOn=1\tHost=") + QString(70000, QLatin1Char('f'))},
                               {QStringLiteral("Custom404"), huge}},
                              {QStringLiteral("http://www.example.com/") + huge,
                               QStringLiteral("http://www.example.com/ok")}));
    RecordingPrompter prompter;

    const qint32 imported = ProjectExchange::importFile(m_shop, path, false, QString(), ImportNew);

    ASSERT_GT(imported, 0);
    // "LIKE 'hhh%'" being 0 shows Custom404 was not even cut to size, unlike the 300000-character
    // texts in the truncation test.
    EXPECT_EQ(mainRows(QStringLiteral("SELECT ProjectName, FtpSettings LIKE '%fff%', Custom404 LIKE 'hhh%' "
                                      "FROM Projects WHERE ProjectId = ?"),
                       {imported}),
              QStringList{QStringLiteral("Big|0|0")});
    EXPECT_EQ(mainRows(QStringLiteral("SELECT FullURL FROM URLs WHERE ProjectId = ?"), {imported}),
              QStringList{QStringLiteral("http://www.example.com/ok")});

    // A file over the limit is refused before it is read (a sparse file takes no room).
    const QString tooLarge = m_db.file(QStringLiteral("too-large.xml"));
    writeBytes(tooLarge, "<QuarrimondelProject>");
    // Growing the file by resize leaves a sparse file, so the test needs no real disk space for
    // it.
    ASSERT_TRUE(QFile::resize(tooLarge, ExchangeFile::kMaxFileBytes + 1));
    const QStringList before = snapshot(m_shop);
    const int projects = projectCount();
    // Clears the first import's requests so only the refusal message is compared.
    prompter.requests.clear();

    EXPECT_EQ(ProjectExchange::importFile(m_shop, tooLarge, true, QString(), ImportReplace), 0);

    EXPECT_EQ(prompter.texts(),
              QStringList{Strings::replaceParams(Translator::text(6372), tooLarge, QStringLiteral("2048"))});
    EXPECT_EQ(snapshot(m_shop), before);
    EXPECT_EQ(projectCount(), projects);
}

// An export aimed at the open database file must leave its bytes untouched and show text 6375 with
// the path.
TEST_F(ProjectIOTest, AnExportNeverReplacesTheProgramsOwnFiles)
{
    const QString database = Connections::dbFile(true);
    const QByteArray before = readBytes(database);
    RecordingPrompter prompter;

    ProjectExchange::exportProjects(m_shop, database, false, ExportComplete);

    EXPECT_EQ(readBytes(database), before);
    EXPECT_EQ(prompter.texts(), QStringList{Strings::replaceParams(Translator::text(6375), database)});
}
