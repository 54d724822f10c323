/*
 * Checks the Co-op keyword index in three ways: how keyword text is split into words, how a page
 * priority becomes an integer score, and what one page pass writes into the Word and WordURL
 * tables of a scratch index file. Each fixture test adds projects and pages to the program's
 * database, runs indexProject on the file at indexPath, then reads rows back with indexRows, where
 * '|' separates columns and ',' separates rows. The last test builds an older file by hand and
 * only opens it, then looks at which columns, indexes and rows remain.
 */
#include "generators/CoopKeywordIndex.h"

#include <gtest/gtest.h>

#include "CoopFixture.h"
#include "foundation/SqlDatabase.h"
#include "store/Connections.h"
#include "store/StoreTestDb.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using CoopKeywordIndexTest = CoopTest;

/// Opens the index and runs the page pass of the project, as one export does.
void indexProject(const QString& path, qint32 projectId)
{
    // Opening creates or upgrades the file. The pass runs only once isOpen holds, and the error
    // text is shown if it does not.
    CoopKeywordIndex index(path);
    ASSERT_TRUE(index.isOpen()) << qPrintable(index.error());
    NoWriteProgress progress;
    const WriteResult pass = index.indexPages(projectId, Connections::main(), progress);
    ASSERT_TRUE(pass.ok()) << qPrintable(pass.detail);
}

TEST(CoopKeywords, SplitsAtCommasElseAtBlanks)
{
    struct Case
    {
        QString text;
        QStringList keywords;
    };

    // Commas win. In the first case the empty piece between ', ,' is dropped and every other piece
    // is trimmed and lowercased. The second case has no comma, so it is split at runs of blanks.
    // Blank text, comma-only text and null text all give no keywords.
    const Case kCases[] = {
        {u"Blue Widgets, widget shop, , cheap"_s, {u"blue widgets"_s, u"widget shop"_s, u"cheap"_s}},
        {u"  Blue  Widgets shop "_s, {u"blue"_s, u"widgets"_s, u"shop"_s}},
        {u"   "_s, {}},
        {u" , ,"_s, {}},
        {QString(), {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(qPrintable(c.text));
        EXPECT_EQ(CoopKeywordIndex::splitKeywords(c.text), c.keywords);
    }
}

TEST(CoopKeywords, PriorityTimesThousandRoundsHalfToEven)
{
    // Halves go to the even neighbour: 0.0625 times 1000 is 62.5, which rounds down to 62, and
    // 0.1875 gives 187.5, which rounds up to 188. 0.3333 gives 333.3, which rounds to 333.
    const std::pair<double, qint32> kCases[] = {
        {0.5, 500}, {0.0625, 62}, {0.1875, 188}, {1.0, 1000}, {0.0, 0}, {0.3333, 333}};
    for (const auto& [priority, score] : kCases) {
        SCOPED_TRACE(priority);
        EXPECT_EQ(CoopKeywordIndex::priorityScore(priority), score);
    }
}

TEST_F(CoopKeywordIndexTest, PagePassIndexesEachKeywordOfAPageOnce)
{
    const qint32 site = addProject(u"http://www.example.com/"_s);
    const qint32 other = addProject(u"http://other.example/"_s);
    // Keywords of one or two letters are not indexed, so this page yields only abc, and its 0.0625
    // priority becomes the pair score 62.
    const qint32 shortWords = addPage(site, u"http://www.example.com/1"_s, {}, u"a, ab, abc"_s, 0.0625);
    // Repeats that differ only in case collapse to a single blue pair for this page.
    const qint32 twice = addPage(site, u"http://www.example.com/2"_s, {}, u"Blue, blue, BLUE"_s, 0.1875);
    const qint32 quoted =
        addPage(site, u"http://www.example.com/3"_s, {}, u"\"Blue\", it's, say \"hi\", x;--y"_s);
    // The expected rows show that no row comes from a page without keywords, an excluded page
    // (Include 0), an uncrawled page (Crawl 0) or a page of another project.
    addPage(site, u"http://www.example.com/none"_s, {}, QVariant());
    addPage(site, u"http://www.example.com/excluded"_s, {}, u"excluded"_s, 0.5, -1, 0);
    addPage(site, u"http://www.example.com/uncrawled"_s, {}, u"uncrawled"_s, 0.5, 0, -1);
    addPage(other, u"http://other.example/"_s, {}, u"other"_s);

    indexProject(indexPath(), site);

    // The quoted spelling is a keyword of its own (hashed as written) with the same text.
    EXPECT_EQ(
        indexRows(u"SELECT WordStr, ProjectId, Priority, WordLikeId = WordHash FROM Word ORDER BY WordId"_s),
        u"abc|%1|100|1,blue|%1|100|1,blue|%1|100|1,it's|%1|100|1,say hi|%1|100|1,x;--y|%1|100|1"_s.arg(site));
    // Each pair carries its page's score, which is 500 for the default 0.5 priority. The quotes
    // around hi are removed, while the apostrophe and the semicolon stay.
    EXPECT_EQ(
        indexRows(u"SELECT w.WordStr, u.URLId, u.Priority FROM WordURL u JOIN Word w ON w.WordId = u.WordId "
                  "ORDER BY u.WordURLId"_s),
        u"abc|%1|62,blue|%2|188,blue|%3|500,it's|%3|500,say hi|%3|500,x;--y|%3|500"_s.arg(shortWords)
            .arg(twice)
            .arg(quoted));
}

TEST_F(CoopKeywordIndexTest, NextExportKeepsTheWordsAndRefillsThePairs)
{
    const qint32 site = addProject(u"http://www.example.com/"_s);
    addPage(site, u"http://www.example.com/1"_s, {}, u"alpha, beta"_s);
    addPage(site, u"http://www.example.com/2"_s, {}, u"beta, gamma"_s);

    indexProject(indexPath(), site);
    const QString words = indexRows(u"SELECT WordId, WordStr, WordHash FROM Word ORDER BY WordId"_s);
    const QString pairs = indexRows(u"SELECT WordId, URLId, Priority FROM WordURL ORDER BY WordId, URLId"_s);
    // Four pairs show as three commas: alpha and beta from page 1, then beta and gamma from page
    // 2.
    ASSERT_EQ(pairs.count(u','), 3);

    // A second pass on the same file must give identical WordIds, hashes and pairs, so words are
    // reused and pairs are rebuilt instead of added to.
    indexProject(indexPath(), site);
    EXPECT_EQ(indexRows(u"SELECT WordId, WordStr, WordHash FROM Word ORDER BY WordId"_s), words);
    EXPECT_EQ(indexRows(u"SELECT WordId, URLId, Priority FROM WordURL ORDER BY WordId, URLId"_s), pairs);
}

TEST_F(CoopKeywordIndexTest, OlderFileGetsWhatItLacksAndLosesItsPairs)
{
    // In this older file, Word lacks WordLikeId, Priority and WordHash, WordURL lacks Priority,
    // and WordURL holds the same pair twice.
    StoreTestDb::make(
        indexPath(),
        u"CREATE TABLE Word (WordId INTEGER PRIMARY KEY AUTOINCREMENT, WordStr TEXT, ProjectId INTEGER);"
        "INSERT INTO Word (WordStr, ProjectId) VALUES ('kept', 1);"
        "CREATE TABLE WordURL (WordURLId INTEGER PRIMARY KEY AUTOINCREMENT, WordId INTEGER, URLId INTEGER);"
        "INSERT INTO WordURL (WordId, URLId) VALUES (1, 7), (1, 7)"_s,
        false);

    {
        // Opening alone upgrades the file. The scope closes the index before the read-only
        // connection inspects it.
        CoopKeywordIndex index(indexPath());
        ASSERT_TRUE(index.isOpen()) << qPrintable(index.error());
    }
    DbFileConnection file(indexPath(), DbOpenMode::ReadOnly);
    EXPECT_EQ(
        SqlDatabase::columnNames(file.db(), u"Word"_s),
        QStringList(
            {u"WordId"_s, u"WordStr"_s, u"ProjectId"_s, u"WordLikeId"_s, u"Priority"_s, u"WordHash"_s}));
    EXPECT_EQ(SqlDatabase::columnNames(file.db(), u"WordURL"_s),
              QStringList({u"WordURLId"_s, u"WordId"_s, u"URLId"_s, u"Priority"_s}));
    EXPECT_EQ(indexRows(u"SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite%' "
                        "ORDER BY name"_s),
              u"WordHashKey,WordIdKey,WordLikeKey,WordURLKey,WordURLPriorityKey"_s);
    EXPECT_EQ(indexRows(u"SELECT WordStr FROM Word"_s), u"kept"_s);
    // The word row survives the upgrade, but every old pair is gone, including the duplicate.
    EXPECT_EQ(indexRows(u"SELECT count(*) FROM WordURL"_s), u"0"_s);
}

} // namespace
