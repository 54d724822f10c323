/*
 * Tests TemplateRowFetcher against a project database. The fixture fills one project with 1200
 * generated rows and a second project with one row, and the tests fetch rows by lists of ids. The
 * first test checks that rows come back in the order of the given ids, that ids of other projects,
 * unknown ids and rows that are not included are dropped, and that only the asked columns are
 * read. The second test checks that a missing table leaves the fetcher not ready and makes it fail
 * with an error.
 */
#include "generators/TemplateRowFetcher.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "ProjectDbFixture.h"
#include "store/Connections.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// Rows of two projects; every fourth row of the first project is not included.
class TemplateRowFetcherTest : public ProjectDbTest
{
protected:
    void SetUp() override
    {
        ProjectDbTest::SetUp();
        m_project = addProject(u"https://www.example.com/"_s);
        m_other = addProject(u"https://www.example.org/"_s);
        // More rows than one statement takes ids.
        ASSERT_EQ(Connections::execute(
                      u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
                      "INSERT INTO [TAB]URLs (ProjectId, URL, FullURL, Title, Description, Include) "
                      "SELECT ?, 'k' || i, 'https://x/' || i, 'Title ' || i, 'About ' || i, "
                      "CASE WHEN i % 4 = 0 THEN 0 ELSE -1 END FROM n"_s,
                      {m_project}),
                  1200);
        addUrl(m_other, u"https://www.example.org/"_s);
    }

    // Returns the UrlIds of one project in whatever order SQLite gives them, since the query has
    // no ORDER BY.
    std::vector<qint64> idsOf(qint32 project)
    {
        std::vector<qint64> ids;
        QSqlQuery query = Connections::query(
            Connections::main(), u"SELECT UrlId FROM [TAB]URLs WHERE ProjectId = ?"_s, {project});
        while (query.next())
            ids.push_back(query.value(0).toLongLong());
        return ids;
    }

    qint32 m_project = 0;
    qint32 m_other = 0;
};

} // namespace

TEST_F(TemplateRowFetcherTest, SelectedRowsComeInTheOrderOfTheIds)
{
    std::vector<qint64> ids = idsOf(m_project);
    ASSERT_EQ(ids.size(), 1200u);
    std::reverse(ids.begin(), ids.end());
    // An id of another project and one of no row are left out like the rows that are not included.
    ids.insert(ids.begin() + 10, idsOf(m_other).front());
    ids.push_back(ids.front() + 100000);

    TemplateRowFetcher fetcher({m_project, true, false, {u"title"_s}},
                               SqliteAccess::handleOf(Connections::main()));
    QList<TemplateRow> rows;
    ASSERT_TRUE(fetcher.fetch(ids, rows)) << qPrintable(fetcher.error());

    QStringList expected;
    // Expected rows run from 1200 down to 1, skipping multiples of 4. This matches the reversed id
    // list as long as idsOf read the ids in insertion order.
    for (int i = 1200; i >= 1; --i)
        if (i % 4 != 0)
            expected << u"https://x/%1 Title %1"_s.arg(i);
    QStringList got;
    for (const TemplateRow& row : rows) {
        got << row.FullURL.toString() + u' ' + row.Title.toString();
        // Only the asked columns are read.
        EXPECT_TRUE(row.Description.isNull());
    }
    EXPECT_EQ(got, expected);
}

TEST_F(TemplateRowFetcherTest, AnUnreadableTableIsAnError)
{
    ASSERT_GE(Connections::execute(u"ALTER TABLE [TAB]URLs RENAME TO Gone"_s), 0);
    TemplateRowFetcher fetcher({m_project, false, false, {}}, SqliteAccess::handleOf(Connections::main()));
    // Starts with one row so the test can see that a failed fetch empties the output list.
    QList<TemplateRow> rows{TemplateRow{}};

    EXPECT_FALSE(fetcher.ready());
    EXPECT_FALSE(fetcher.fetch({1, 2}, rows));
    EXPECT_FALSE(fetcher.error().isEmpty());
    EXPECT_TRUE(rows.isEmpty());
}
