/*
 * Checks ProjectRows' static helpers, which work directly on the main database. newProject inserts
 * a Projects row with defaults and returns its id, or 0 when no database is open. caseSensitive
 * and extensionList each read one column for an id, giving false or an empty string for a Null
 * value or a missing row. banUrls, paramDrop and paramRemove collect the texts of one project's
 * UrlBan, ParamDrop and ParamRemove rows.
 */
#include "store/ProjectRows.h"

#include <gtest/gtest.h>

#include "StoreDataFixture.h"
#include "foundation/SqlDatabase.h"
#include "store/Connections.h"

using ProjectRowsTest = StoreDataTest;

TEST_F(ProjectRowsTest, NewProjectsGetTheirDefaults)
{
    const qint32 first = ProjectRows::newProject();
    const qint32 second = ProjectRows::newProject();
    ASSERT_GT(first, 0);
    // Ids grow with each call, so the second row's id is above the first's.
    ASSERT_GT(second, first);

    QSqlQuery row = Connections::query(
        Connections::main(),
        QStringLiteral("SELECT ProjectName, MainUrl, CaseSensitive, ExtentionList, RemoveSlash, "
                       "FtpSettings, Sitemap_DateInclude, Sitemap_PriorityInclude, "
                       "Sitemap_FrequencyInclude, Custom404, TempKey FROM Projects "
                       "WHERE ProjectId = ?"),
        {second});
    ASSERT_TRUE(row.next());
    // The name is "Project " plus the row's own id, which is only known after the insert.
    EXPECT_EQ(row.value(0).toString(), QStringLiteral("Project ") + QString::number(second));
    EXPECT_EQ(row.value(1).toString(), QStringLiteral("http://....."));
    EXPECT_EQ(row.value(2).toInt(), 0);
    EXPECT_EQ(row.value(3).toString(), QStringLiteral("htm,html"));
    EXPECT_EQ(row.value(4).toInt(), 0);
    // FtpSettings defaults to an empty string, not to Null; Custom404 below is checked the same
    // way.
    EXPECT_TRUE(row.value(5).toString().isEmpty() && !row.value(5).isNull());
    EXPECT_EQ(row.value(6).toInt(), 1);
    EXPECT_EQ(row.value(7).toInt(), 1);
    EXPECT_EQ(row.value(8).toInt(), 1);
    EXPECT_TRUE(row.value(9).toString().isEmpty() && !row.value(9).isNull());
    // Each new row gets its own TempKey, so the keys of the two rows differ.
    EXPECT_NE(
        row.value(10).toString(),
        mainValue(QStringLiteral("SELECT TempKey FROM Projects WHERE ProjectId = ?"), {first}).toString());
}

TEST_F(ProjectRowsTest, NewProjectWithoutDatabaseIsZero)
{
    // With the connections closed, newProject gives 0 and no id.
    Connections::close();
    EXPECT_EQ(ProjectRows::newProject(), 0);
}

TEST_F(ProjectRowsTest, ColumnReaders)
{
    struct Case
    {
        const char* stored;
        bool caseSensitive;
    };

    // -1 and 1 read as true, and 0 and NULL as false. The stored text is spliced into the SQL
    // itself, so "NULL" becomes a real Null and not the string.
    const Case kCases[] = {{"-1", true}, {"1", true}, {"0", false}, {"NULL", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored);
        const qint32 projectId = addProject();
        Connections::execute(QStringLiteral("UPDATE Projects SET CaseSensitive = ") + QLatin1String(c.stored)
                                 + QStringLiteral(", ExtentionList = NULL WHERE ProjectId = ?"),
                             {projectId});
        EXPECT_EQ(ProjectRows::caseSensitive(projectId), c.caseSensitive);
        // A Null ExtentionList reads as an empty QString.
        EXPECT_EQ(ProjectRows::extensionList(projectId), QString());
    }

    const qint32 projectId = addProject();
    Connections::execute(QStringLiteral("UPDATE Projects SET ExtentionList = 'htm,php' WHERE ProjectId = ?"),
                         {projectId});
    EXPECT_EQ(ProjectRows::extensionList(projectId), QStringLiteral("htm,php"));
    // 4711 has no row, so the readers give an empty string and false.
    EXPECT_EQ(ProjectRows::extensionList(4711), QString());
    EXPECT_FALSE(ProjectRows::caseSensitive(4711));
}

TEST_F(ProjectRowsTest, FilterListsKeepOrderAndDuplicatesButNotEmptyRows)
{
    const qint32 projectId = addProject();
    const qint32 other = addProject();
    // The project's UrlBan rows, in insert order, include a duplicate '/b', an empty text and a
    // Null; one more row belongs to the other project.
    Connections::execute(
        QStringLiteral("INSERT INTO UrlBan (ProjectId, Url) VALUES (?, '/b'), (?, ''), (?, NULL), "
                       "(?, '/a'), (?, '/b'), (?, '/other')"),
        {projectId, projectId, projectId, projectId, projectId, other});
    Connections::execute(
        QStringLiteral("INSERT INTO ParamDrop (ProjectId, ParamText) VALUES (?, 'sid='), (?, '')"),
        {projectId, projectId});
    Connections::execute(
        QStringLiteral("INSERT INTO ParamRemove (ProjectId, ParamText) VALUES (?, 'utm'), (?, 'ref')"),
        {projectId, projectId});

    // The empty and Null rows are dropped, the duplicate and the insert order are kept, and the
    // other project's row is left out.
    EXPECT_EQ(ProjectRows::banUrls(projectId).texts(),
              (QStringList{QStringLiteral("/b"), QStringLiteral("/a"), QStringLiteral("/b")}));
    EXPECT_EQ(ProjectRows::paramDrop(projectId).texts(), QStringList{QStringLiteral("sid=")});
    EXPECT_EQ(ProjectRows::paramRemove(projectId).texts(),
              (QStringList{QStringLiteral("utm"), QStringLiteral("ref")}));

    const qint32 empty = addProject();
    // A project without any rows gives empty lists with a count of 0.
    EXPECT_EQ(ProjectRows::banUrls(empty).count(), 0);
    EXPECT_EQ(ProjectRows::paramDrop(empty).count(), 0);
    EXPECT_EQ(ProjectRows::paramRemove(empty).count(), 0);
}
