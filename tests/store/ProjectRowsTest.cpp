#include "store/ProjectRows.h"

#include <gtest/gtest.h>

#include "StoreDataFixture.h"
#include "foundation/modXDAO.h"
#include "store/CrawlDb.h"

using ProjectRows = StoreDataTest;

TEST_F(ProjectRows, NewProjectsGetTheirDefaults)
{
    const qint32 first = Project_New();
    const qint32 second = Project_New();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);

    QSqlQuery row = CrawlDb_Query(
        g_objDbMain(),
        QStringLiteral("SELECT ProjectName, MainUrl, CaseSensitive, ExtentionList, RemoveSlash, "
                       "FtpSettings, Sitemap_DateInclude, Sitemap_PriorityInclude, "
                       "Sitemap_FrequencyInclude, Custom404, TempKey FROM Projects "
                       "WHERE ProjectId = ?"),
        {second});
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString(), QStringLiteral("Project ") + QString::number(second));
    EXPECT_EQ(row.value(1).toString(), QStringLiteral("http://....."));
    EXPECT_EQ(row.value(2).toInt(), 0);
    EXPECT_EQ(row.value(3).toString(), QStringLiteral("htm,html"));
    EXPECT_EQ(row.value(4).toInt(), 0);
    EXPECT_TRUE(row.value(5).toString().isEmpty() && !row.value(5).isNull());
    EXPECT_EQ(row.value(6).toInt(), 1);
    EXPECT_EQ(row.value(7).toInt(), 1);
    EXPECT_EQ(row.value(8).toInt(), 1);
    EXPECT_TRUE(row.value(9).toString().isEmpty() && !row.value(9).isNull());
    EXPECT_NE(
        row.value(10).toString(),
        mainValue(QStringLiteral("SELECT TempKey FROM Projects WHERE ProjectId = ?"), {first}).toString());
}

TEST_F(ProjectRows, NewProjectWithoutDatabaseIsZero)
{
    CrawlDb_Close();
    EXPECT_EQ(Project_New(), 0);
}

TEST_F(ProjectRows, ColumnReaders)
{
    struct Case
    {
        const char* stored;
        bool caseSensitive;
    };

    const Case kCases[] = {{"-1", true}, {"1", true}, {"0", false}, {"NULL", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored);
        const qint32 projectId = addProject();
        CrawlDb_Execute(QStringLiteral("UPDATE Projects SET CaseSensitive = ") + QLatin1String(c.stored)
                            + QStringLiteral(", ExtentionList = NULL WHERE ProjectId = ?"),
                        {projectId});
        EXPECT_EQ(Project_GetCaseSensitive(projectId), c.caseSensitive);
        EXPECT_EQ(Project_GetExtentionList(projectId), QString());
    }

    const qint32 projectId = addProject();
    CrawlDb_Execute(QStringLiteral("UPDATE Projects SET ExtentionList = 'htm,php' WHERE ProjectId = ?"),
                    {projectId});
    EXPECT_EQ(Project_GetExtentionList(projectId), QStringLiteral("htm,php"));
    EXPECT_EQ(Project_GetExtentionList(4711), QString());
    EXPECT_FALSE(Project_GetCaseSensitive(4711));
}

TEST_F(ProjectRows, FilterListsKeepOrderAndDuplicatesButNotEmptyRows)
{
    const qint32 projectId = addProject();
    const qint32 other = addProject();
    CrawlDb_Execute(
        QStringLiteral("INSERT INTO UrlBan (ProjectId, Url) VALUES (?, '/b'), (?, ''), (?, NULL), "
                       "(?, '/a'), (?, '/b'), (?, '/other')"),
        {projectId, projectId, projectId, projectId, projectId, other});
    CrawlDb_Execute(
        QStringLiteral("INSERT INTO ParamDrop (ProjectId, ParamText) VALUES (?, 'sid='), (?, '')"),
        {projectId, projectId});
    CrawlDb_Execute(
        QStringLiteral("INSERT INTO ParamRemove (ProjectId, ParamText) VALUES (?, 'utm'), (?, 'ref')"),
        {projectId, projectId});

    EXPECT_EQ(Project_GetBanUrls(projectId).Texts(),
              (QStringList{QStringLiteral("/b"), QStringLiteral("/a"), QStringLiteral("/b")}));
    EXPECT_EQ(Project_GetParamDrop(projectId).Texts(), QStringList{QStringLiteral("sid=")});
    EXPECT_EQ(Project_GetParamRemove(projectId).Texts(),
              (QStringList{QStringLiteral("utm"), QStringLiteral("ref")}));

    const qint32 empty = addProject();
    EXPECT_EQ(Project_GetBanUrls(empty).Count(), 0);
    EXPECT_EQ(Project_GetParamDrop(empty).Count(), 0);
    EXPECT_EQ(Project_GetParamRemove(empty).Count(), 0);
}
