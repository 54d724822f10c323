/*
 * Checks how ProjectRecord loads one Projects row, counts that project's URLs, reads its FTP
 * settings and flags, and builds its folder and file names. Each fixture test writes rows through
 * Connections::execute or the fixture's addProject, calls load, and compares the getters. A later
 * load replaces every value. An id without a row gives a no-project state, which differs from a
 * freshly constructed record. Folder names are cleaned or fall back to ProjectId_n, and a stored
 * ProjectPath or SitemapFile is resolved against AppPaths::dataDir.
 */
#include "store/ProjectRecord.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "StoreDataFixture.h"
#include "foundation/AppPaths.h"
#include "foundation/KeyedList.h"
#include "store/Connections.h"

using ProjectRecordTest = StoreDataTest;

TEST_F(ProjectRecordTest, LoadsEveryValueOfTheRow)
{
    // The boolean columns appear in several stored forms: -1 and 1 read as true, and 0 and NULL
    // read as false. FtpSettings is bound through the one parameter as tab-separated key=value
    // text.
    Connections::execute(
        QStringLiteral("INSERT INTO Projects (ProjectId, ProjectName, MainUrl, CaseSensitive, "
                       "ExtentionList, ExtentionCheckList, "
                       "RemoveSlash, FtpSettings, Sitemap_DateInclude, Sitemap_PriorityInclude, "
                       "Sitemap_FrequencyInclude, "
                       "Custom404, ActionError404, CrawlPriority, RemoveHtmlComments) "
                       "VALUES (7, 'Shop', 'http://shop.example/', -1, 'htm,php', 'pdf', 1, ?, "
                       "NULL, 1, 0, 'Oops', 2, 150, -1)"),
        {QStringLiteral("FtpOn=1\tFtpHost=ftp.example")});
    // Two URL rows belong to project 7 and one to project 8, so urlCount must count only the
    // loaded project's rows and give 2.
    Connections::execute(
        QStringLiteral("INSERT INTO URLs (ProjectId, FullURL) VALUES (7, 'a'), (7, 'b'), (8, 'c')"));

    ProjectRecord project;
    ASSERT_TRUE(project.load(7));
    EXPECT_EQ(project.projectId(), 7);
    EXPECT_EQ(project.projectName(), QStringLiteral("Shop"));
    EXPECT_EQ(project.mainUrl(), QStringLiteral("http://shop.example/"));
    // CaseSensitive was stored as -1 and still reads as true.
    EXPECT_TRUE(project.caseSensitive());
    EXPECT_EQ(project.extensionCrawlList(), QStringLiteral("htm,php"));
    EXPECT_EQ(project.extensionCheckList(), QStringLiteral("pdf"));
    EXPECT_TRUE(project.removeSlash());         // an integer 1 reads like a Yes/No True
    EXPECT_FALSE(project.sitemapDateInclude()); // Null
    EXPECT_TRUE(project.sitemapPriorityInclude());
    EXPECT_FALSE(project.sitemapFrequencyInclude());
    EXPECT_EQ(project.custom404(), QStringLiteral("Oops"));
    EXPECT_EQ(project.actionError404(), 2);
    EXPECT_EQ(project.crawlPriority(), 150);
    EXPECT_TRUE(project.removeHtmlComments());
    EXPECT_EQ(project.urlCount(), 2);

    // ftpSettings splits the stored text into keys, so looking up FtpHost gives ftp.example.
    KeyedList ftp = project.ftpSettings();
    EXPECT_EQ(ftp.item(QStringLiteral("FtpHost")).toString(), QStringLiteral("ftp.example"));
    // The stored text holds FtpOn=1, which is the value ftpIsOn accepts, as the flag test below
    // shows.
    EXPECT_TRUE(ProjectRecord::ftpIsOn(ftp));
    // Each call gives a fresh collection.
    ftp.add(QStringLiteral("FtpHost"), QStringLiteral("changed"));
    // Changing the collection returned earlier leaves what the record itself holds untouched.
    EXPECT_EQ(project.ftpSettings().item(QStringLiteral("FtpHost")).toString(),
              QStringLiteral("ftp.example"));
}

TEST_F(ProjectRecordTest, ReloadingReplacesEveryValue)
{
    TestProject a;
    a.name = QStringLiteral("A");
    const qint32 idA = addProject(a);
    // This UPDATE has no WHERE clause, but only project A exists at this point, so only A gets the
    // check list and the case flag.
    Connections::execute(
        QStringLiteral("UPDATE Projects SET ExtentionCheckList = 'pdf', CaseSensitive = -1"));
    TestProject b;
    b.name = QStringLiteral("B");
    const qint32 idB = addProject(b);

    ProjectRecord project;
    ASSERT_TRUE(project.load(idA));
    ASSERT_TRUE(project.load(idB));
    // B's empty check list and false case flag show that load resets values and does not keep A's.
    EXPECT_EQ(project.extensionCheckList(), QString());
    EXPECT_FALSE(project.caseSensitive());

    // A number without a row: the no-project state, nothing of B left.
    EXPECT_FALSE(project.load(4711));
    // The no-project state has kNoProjectId, the marker text as URL and name, both sitemap date
    // and comment removal true, priority 0, and FTP off.
    EXPECT_EQ(project.projectId(), ProjectRecord::kNoProjectId);
    EXPECT_EQ(project.mainUrl(), QStringLiteral("x-no-project-x"));
    EXPECT_EQ(project.projectName(), QStringLiteral("x-no-project-x"));
    EXPECT_TRUE(project.sitemapDateInclude());
    EXPECT_TRUE(project.removeHtmlComments());
    EXPECT_EQ(project.crawlPriority(), 0);
    EXPECT_FALSE(ProjectRecord::ftpIsOn(project.ftpSettings()));

    // A new object holds nothing.
    const ProjectRecord fresh;
    // A default-constructed record has id 0 and an empty URL, unlike the state left by a load that
    // failed.
    EXPECT_EQ(fresh.projectId(), 0);
    EXPECT_EQ(fresh.mainUrl(), QString());
}

/// FtpOn keeps the export's rule ("1" only); the publishing flags take any number other than 0.
TEST(ProjectRecordFtp, FlagsReadNumbersOtherThanZero)
{
    // Each case stores one value under both the FTP-on key and the gzip key; flag is what ftpFlag
    // must give, and on is what ftpIsOn must give.
    struct Case
    {
        const char* value;
        bool flag;
        bool on;
    };

    // The values "2" and "-1" count as a set flag but not as FTP on; the empty text and "x" read
    // like 0.
    const Case kCases[] = {{"1", true, true},
                           {"2", true, false},
                           {"-1", true, false},
                           {"0", false, false},
                           {"", false, false},
                           {"x", false, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        KeyedList ftp;
        ftp.add(QStringLiteral("ftpon"), QString::fromLatin1(c.value));
        ftp.add(QStringLiteral("FtpGZ"), QString::fromLatin1(c.value));
        EXPECT_EQ(ProjectRecord::ftpFlag(ftp, ProjectRecord::kFtpGzKey), c.flag);
        EXPECT_EQ(ProjectRecord::ftpFlag(ftp, ProjectRecord::kFtpOnKey), c.flag);
        EXPECT_EQ(ProjectRecord::ftpIsOn(ftp), c.on);
        // The XML key is never added, so a key that is absent reads as false.
        EXPECT_FALSE(ProjectRecord::ftpFlag(ftp, ProjectRecord::kFtpXmlKey));
    }
}

/// A file whose table lacks a column the record reads still loads; the missing value reads as Null. A
/// change of the row shows at the next load.
TEST_F(ProjectRecordTest, LoadsFromATableWithoutOneOfItsColumns)
{
    TestProject shop;
    shop.crawlPriority = 120;
    const qint32 id = addProject(shop);
    ProjectRecord project;
    ASSERT_TRUE(project.load(id));
    EXPECT_EQ(project.crawlPriority(), 120);

    // The assertion requires execute to return a count of zero or more for the ALTER statement.
    ASSERT_GE(Connections::execute(QStringLiteral("ALTER TABLE Projects DROP COLUMN CrawlPriority")), 0);
    Connections::execute(QStringLiteral("UPDATE Projects SET ProjectName = 'Renamed' WHERE ProjectId = ?"),
                         {id});
    ASSERT_TRUE(project.load(id));
    EXPECT_EQ(project.projectName(), QStringLiteral("Renamed"));
    EXPECT_EQ(project.mainUrl(), shop.mainUrl);
    // The column is gone, so crawlPriority reads Null as 0. The new name shows that the same load
    // read the row afresh.
    EXPECT_EQ(project.crawlPriority(), 0);
    // The id after the only row has no row, so load fails.
    EXPECT_FALSE(project.load(id + 1));
}

TEST(ProjectFolderName, CleansTheNameAndStaysInsideProjects)
{
    struct Case
    {
        const char* name;
        qint32 projectId;
        const char* folder;
    };

    // Spaces, colons, slashes and the other listed characters each become "_": ": " gives two
    // underscores in My_Site__A_B. Empty, "." and ".." fall back to ProjectId_ plus the id.
    // "../../etc" keeps its dots but loses its slashes, so it stays a single name. The dot in
    // "Shop.de" is kept.
    const Case kCases[] = {
        {"My Site: A/B", 3, "My_Site__A_B"},
        {"", 12, "ProjectId_12"},
        {"..", 5, "ProjectId_5"},
        {".", 6, "ProjectId_6"},
        {"../../etc", 7, ".._.._etc"},
        {"a\\b,c;d*e?f|g<h>i", 8, "a_b_c_d_e_f_g_h_i"},
        {"Shop.de", 9, "Shop.de"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProjectRecord::folderName(QString::fromUtf8(c.name), c.projectId),
                  QString::fromUtf8(c.folder));
    }
}

TEST_F(ProjectRecordTest, FolderAndFileNames)
{
    TestProject named;
    named.name = QStringLiteral("My Site: A/B");
    ProjectRecord project;
    ASSERT_TRUE(project.load(addProject(named)));

    const QString folder = AppPaths::projectsDir() + QStringLiteral("/My_Site__A_B");
    // projectPath(true) gives the path without creating the folder; the plain call that follows
    // creates it, as the exists and isDir checks show.
    EXPECT_EQ(project.projectPath(true), folder);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(project.projectPath(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Each file name is joined onto that same project folder.
    EXPECT_EQ(project.sitemapFile(), folder + QStringLiteral("/sitemap.xml"));
    EXPECT_EQ(project.urllistFile(), folder + QStringLiteral("/urllist.txt"));
    EXPECT_EQ(project.statFileName(), folder + QStringLiteral("/Last_Stats.txt"));
    EXPECT_EQ(project.robotsFileName(), folder + QStringLiteral("/Robots.txt"));
    EXPECT_EQ(project.abortedFileName(), folder + QStringLiteral("/Aborted.txt"));
    EXPECT_EQ(project.generalFileName(QStringLiteral("x.txt")), folder + QStringLiteral("/x.txt"));

    TestProject dots;
    dots.name = QStringLiteral("..");
    const qint32 dotsId = addProject(dots);
    // A project named ".." gets the ProjectId_ fallback with its own new id.
    ASSERT_TRUE(project.load(dotsId));
    EXPECT_EQ(project.projectPath(),
              AppPaths::projectsDir() + QStringLiteral("/ProjectId_") + QString::number(dotsId));
}

TEST_F(ProjectRecordTest, StoredPathsAreResolved)
{
    const QString elsewhere = QDir::cleanPath(m_db.file(QStringLiteral("Sites/Shop")));

    struct Case
    {
        QString projectPath;
        QString sitemapFile;
        QString folder;
        QString sitemap;
    };

    // Case one: an absolute path keeps its place without the trailing slash, and an empty
    // SitemapFile becomes sitemap.xml inside it. Case two: a relative path is joined onto dataDir,
    // and a relative sitemap is joined onto the folder. Case three: backslashes turn into slashes,
    // and an absolute sitemap path is kept as it is.
    const Case kCases[] = {
        {elsewhere + QStringLiteral("/"), QString(), elsewhere, elsewhere + QStringLiteral("/sitemap.xml")},
        {QStringLiteral("Sites/Shop"),
         QStringLiteral("maps/sitemap.xml"),
         AppPaths::dataDir() + QStringLiteral("/Sites/Shop"),
         AppPaths::dataDir() + QStringLiteral("/Sites/Shop/maps/sitemap.xml")},
        {QStringLiteral("Sites\\Shop\\"),
         QStringLiteral("/web/sitemap.xml"),
         AppPaths::dataDir() + QStringLiteral("/Sites/Shop"),
         QStringLiteral("/web/sitemap.xml")},
    };
    const qint32 projectId = addProject();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.projectPath.toStdString());
        Connections::execute(
            QStringLiteral("UPDATE Projects SET ProjectPath = ?, SitemapFile = ? WHERE ProjectId = ?"),
            {c.projectPath, c.sitemapFile, projectId});
        // A new record for each case, so no value carries over from the previous case.
        ProjectRecord project;
        ASSERT_TRUE(project.load(projectId));
        EXPECT_EQ(project.projectPath(true), c.folder);
        EXPECT_EQ(project.sitemapFile(), c.sitemap);
    }
}
