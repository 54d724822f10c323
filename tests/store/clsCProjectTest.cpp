/*
 * Tests of clsCProject against a project database prepared by the StoreDataTest fixture. Each test
 * writes rows with CrawlDb_Execute or addProject, loads them through GetProject and checks the
 * getters. The record is expected to read integer and Yes/No columns alike as booleans, to keep
 * nothing of an earlier load once a later load replaces it or finds no row, and to load from a
 * table that lacks a column. Further tests check how a project name becomes a folder under
 * AppPaths::projectsDir(), and how stored relative, absolute and backslash paths are resolved
 * against AppPaths::dataDir().
 */
#include "store/clsCProject.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "StoreDataFixture.h"
#include "foundation/AppPaths.h"
#include "foundation/clsXCollection.h"
#include "store/CrawlDb.h"
#include "store/StoreServices.h"

using ProjectRecord = StoreDataTest;

TEST_F(ProjectRecord, LoadsEveryValueOfTheRow)
{
    // The FtpSettings text goes in as a bound parameter, a tab-separated list of key=value items.
    // CaseSensitive -1 and RemoveSlash 1 test both encodings of true, and Sitemap_DateInclude is
    // NULL.
    CrawlDb_Execute(QStringLiteral("INSERT INTO Projects (ProjectId, ProjectName, MainUrl, CaseSensitive, "
                                   "ExtentionList, ExtentionCheckList, "
                                   "RemoveSlash, FtpSettings, Sitemap_DateInclude, Sitemap_PriorityInclude, "
                                   "Sitemap_FrequencyInclude, "
                                   "Custom404, ActionError404, CrawlPriority, RemoveHtmlComments) "
                                   "VALUES (7, 'Shop', 'http://shop.example/', -1, 'htm,php', 'pdf', 1, ?, "
                                   "NULL, 1, 0, 'Oops', 2, 150, -1)"),
                    {QStringLiteral("FtpOn=1\tFtpHost=ftp.example")});
    // Two URL rows belong to project 7 and one to project 8, so Count_Items_URL must count only
    // the loaded project's rows and report 2.
    CrawlDb_Execute(
        QStringLiteral("INSERT INTO URLs (ProjectId, FullURL) VALUES (7, 'a'), (7, 'b'), (8, 'c')"));

    clsCProject project;
    // ASSERT rather than EXPECT, because every later check reads the loaded record.
    ASSERT_TRUE(project.GetProject(7));
    EXPECT_EQ(project.ProjectId(), 7);
    EXPECT_EQ(project.ProjectName(), QStringLiteral("Shop"));
    EXPECT_EQ(project.MainUrl(), QStringLiteral("http://shop.example/"));
    EXPECT_TRUE(project.CaseSensitive());
    EXPECT_EQ(project.ExtentionCrawlList(), QStringLiteral("htm,php"));
    EXPECT_EQ(project.ExtentionCheckList(), QStringLiteral("pdf"));
    EXPECT_TRUE(project.RemoveSlash());          // an integer 1 reads like a Yes/No True
    EXPECT_FALSE(project.Sitemap_DateInclude()); // Null
    EXPECT_TRUE(project.Sitemap_PriorityInclude());
    EXPECT_FALSE(project.Sitemap_FrequencyInclude());
    EXPECT_EQ(project.Custom404(), QStringLiteral("Oops"));
    EXPECT_EQ(project.ActionError404(), 2);
    EXPECT_EQ(project.CrawlPriority(), 150);
    EXPECT_TRUE(project.RemoveHtmlComments());
    EXPECT_EQ(project.Count_Items_URL(), 2);

    // FtpSettings_Get parses the stored text into key/value items, and FtpOn=1 makes
    // FtpSettings_IsOn true.
    clsXCollection ftp = project.FtpSettings_Get();
    EXPECT_EQ(ftp.Item(QStringLiteral("FtpHost")).toString(), QStringLiteral("ftp.example"));
    EXPECT_TRUE(FtpSettings_IsOn(ftp));
    // Each call gives a fresh collection.
    ftp.Add(QStringLiteral("FtpHost"), QStringLiteral("changed"));
    // If the getter handed out a shared collection, the Add above would show here as 'changed'.
    EXPECT_EQ(project.FtpSettings_Get().Item(QStringLiteral("FtpHost")).toString(),
              QStringLiteral("ftp.example"));
}

TEST_F(ProjectRecord, ReloadingReplacesEveryValue)
{
    // The UPDATE has no WHERE, but only A exists when it runs, so only A gets ExtentionCheckList
    // 'pdf' and CaseSensitive -1. B is added afterwards with what addProject writes.
    TestProject a;
    a.name = QStringLiteral("A");
    const qint32 idA = addProject(a);
    CrawlDb_Execute(QStringLiteral("UPDATE Projects SET ExtentionCheckList = 'pdf', CaseSensitive = -1"));
    TestProject b;
    b.name = QStringLiteral("B");
    const qint32 idB = addProject(b);

    clsCProject project;
    ASSERT_TRUE(project.GetProject(idA));
    // Loading B over A must clear A's values, so B's check list reads empty and CaseSensitive
    // reads false.
    ASSERT_TRUE(project.GetProject(idB));
    EXPECT_EQ(project.ExtentionCheckList(), QString());
    EXPECT_FALSE(project.CaseSensitive());

    // A number without a row: the no-project state, nothing of B left.
    EXPECT_FALSE(project.GetProject(4711));
    // After a failed load the record holds the no-project values: kNoProjectId, the
    // 'x-no-project-x' text in MainUrl and ProjectName, some booleans on, priority 0 and FTP off.
    EXPECT_EQ(project.ProjectId(), clsCProject::kNoProjectId);
    EXPECT_EQ(project.MainUrl(), QStringLiteral("x-no-project-x"));
    EXPECT_EQ(project.ProjectName(), QStringLiteral("x-no-project-x"));
    EXPECT_TRUE(project.Sitemap_DateInclude());
    EXPECT_TRUE(project.RemoveHtmlComments());
    EXPECT_EQ(project.CrawlPriority(), 0);
    EXPECT_FALSE(FtpSettings_IsOn(project.FtpSettings_Get()));

    // A new object holds nothing.
    const clsCProject fresh;
    // A default-constructed record differs from the no-project state: it holds id 0 and empty
    // text, not kNoProjectId and the marker text.
    EXPECT_EQ(fresh.ProjectId(), 0);
    EXPECT_EQ(fresh.MainUrl(), QString());
}

/// A file whose table lacks a column the record reads still loads; the missing value reads as Null. A
/// change of the row shows at the next load.
TEST_F(ProjectRecord, LoadsFromATableWithoutOneOfItsColumns)
{
    TestProject shop;
    shop.crawlPriority = 120;
    const qint32 id = addProject(shop);
    clsCProject project;
    ASSERT_TRUE(project.GetProject(id));
    EXPECT_EQ(project.CrawlPriority(), 120);

    // ASSERT_GE 0 stops the test if the DROP COLUMN fails, since the checks below need the column
    // to be gone.
    ASSERT_GE(CrawlDb_Execute(QStringLiteral("ALTER TABLE Projects DROP COLUMN CrawlPriority")), 0);
    // The rename after the drop shows that the next GetProject reads the row again rather than
    // keeping the first load.
    CrawlDb_Execute(QStringLiteral("UPDATE Projects SET ProjectName = 'Renamed' WHERE ProjectId = ?"), {id});
    ASSERT_TRUE(project.GetProject(id));
    EXPECT_EQ(project.ProjectName(), QStringLiteral("Renamed"));
    EXPECT_EQ(project.MainUrl(), shop.mainUrl);
    // The dropped CrawlPriority reads as Null, which gives 0 instead of the 120 loaded before.
    EXPECT_EQ(project.CrawlPriority(), 0);
    // Only one project was added, so id + 1 has no row and the load fails.
    EXPECT_FALSE(project.GetProject(id + 1));
}

// ProjectFolderName turns space, colon, slash, backslash, comma, semicolon, star, question mark,
// bar and angle brackets into underscores. An empty name, '.' or '..' falls back to 'ProjectId_'
// plus the id. '../../etc' stays inside the projects folder because its slashes become
// underscores, which gives '.._.._etc'. A dot inside a name, as in 'Shop.de', is kept.
TEST(ProjectFolderName, CleansTheNameAndStaysInsideProjects)
{
    struct Case
    {
        const char* name;
        qint32 projectId;
        const char* folder;
    };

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
        // SCOPED_TRACE puts the failing case's input name into the gtest message.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clsCProject::ProjectFolderName(QString::fromUtf8(c.name), c.projectId),
                  QString::fromUtf8(c.folder));
    }
}

TEST_F(ProjectRecord, FolderAndFileNames)
{
    TestProject named;
    named.name = QStringLiteral("My Site: A/B");
    clsCProject project;
    ASSERT_TRUE(project.GetProject(addProject(named)));

    const QString folder = AppPaths::projectsDir() + QStringLiteral("/My_Site__A_B");
    // ProjectPath(true) only computes the path, and the folder is still absent afterwards.
    // ProjectPath() with its default argument creates the folder.
    EXPECT_EQ(project.ProjectPath(true), folder);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(project.ProjectPath(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Each file name is a fixed name inside the project folder.
    EXPECT_EQ(project.SitemapFile(), folder + QStringLiteral("/sitemap.xml"));
    EXPECT_EQ(project.UrllistFile(), folder + QStringLiteral("/urllist.txt"));
    EXPECT_EQ(project.FileName_Stat(), folder + QStringLiteral("/Last_Stats.txt"));
    EXPECT_EQ(project.FileName_Robots(), folder + QStringLiteral("/Robots.txt"));
    EXPECT_EQ(project.FileName_Aborted(), folder + QStringLiteral("/Aborted.txt"));
    EXPECT_EQ(project.FileName_General(QStringLiteral("x.txt")), folder + QStringLiteral("/x.txt"));

    TestProject dots;
    dots.name = QStringLiteral("..");
    const qint32 dotsId = addProject(dots);
    // Reloading the same object with a '..' project switches its folder to the ProjectId_
    // fallback.
    ASSERT_TRUE(project.GetProject(dotsId));
    EXPECT_EQ(project.ProjectPath(),
              AppPaths::projectsDir() + QStringLiteral("/ProjectId_") + QString::number(dotsId));
}

TEST_F(ProjectRecord, StoredPathsAreResolved)
{
    // m_db.file gives a path beside the test database, used here as an absolute folder outside
    // dataDir.
    const QString elsewhere = QDir::cleanPath(m_db.file(QStringLiteral("Sites/Shop")));

    struct Case
    {
        QString projectPath;
        QString sitemapFile;
        QString folder;
        QString sitemap;
    };

    // An absolute ProjectPath loses its trailing slash, and an empty SitemapFile gives sitemap.xml
    // inside that folder. A relative ProjectPath resolves against dataDir, and a relative
    // SitemapFile against the project folder. Backslashes become slashes, and an absolute
    // SitemapFile is used as it stands.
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
    // One project is reused: each case rewrites its two paths and loads them into a fresh record.
    const qint32 projectId = addProject();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.projectPath.toStdString());
        CrawlDb_Execute(
            QStringLiteral("UPDATE Projects SET ProjectPath = ?, SitemapFile = ? WHERE ProjectId = ?"),
            {c.projectPath, c.sitemapFile, projectId});
        clsCProject project;
        ASSERT_TRUE(project.GetProject(projectId));
        EXPECT_EQ(project.ProjectPath(true), c.folder);
        EXPECT_EQ(project.SitemapFile(), c.sitemap);
    }
}
