#include "store/BanUrlRefilter.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include "StoreOpsFixture.h"
#include "foundation/Settings.h"
#include "foundation/SqlDatabase.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/ProjectRecord.h"
#include "store/UrlKeys.h"
#include "support/RecordingPrompter.h"

namespace {

class BanUrlRefilterTest : public StoreOpsTest
{
protected:
    void SetUp() override
    {
        StoreOpsTest::SetUp();
        // Pattern match mode 0 is fixed so the list entries below match the same way in every
        // test.
        Settings::current().PatternMatchMode = 0;
        TestProject shop;
        shop.mainUrl = QStringLiteral("http://www.example.com/");
        // With removeSlash, refiltered URLs lose a trailing slash, though the main URL keeps its
        // own.
        shop.removeSlash = true;
        m_projectId = addProject(shop);
        // UrlKeys reads the loaded record to compute keys as the project does, so the load must
        // succeed before any row is added.
        ASSERT_TRUE(m_project.load(m_projectId));
    }

    void addList(const QString& table, const QString& column, const QString& text)
    {
        // Table and column are joined into the SQL text; only the project id and the entry text
        // are bound.
        Connections::execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (ProjectId, ") + column
                                 + QStringLiteral(") VALUES (?, ?)"),
                             {m_projectId, text});
    }

    /// A URL row with the hash of its key, or with the hash given.
    void addUrl(const QString& url, std::optional<qint32> hash = std::nullopt)
    {
        // URL holds at most the first 125 characters while FullURL keeps the whole text; Manual -1
        // and Include 0 make a manual, excluded row, which must not save it from a ban.
        Connections::execute(
            QStringLiteral("INSERT INTO URLs (ProjectId, URL, FullURL, UrlHash, Manual, Include) "
                           "VALUES (?, ?, ?, ?, -1, 0)"),
            {m_projectId, url.left(125), url, hash.value_or(UrlKeys::storeKey(url, m_project).hash)});
    }

    void addQueueEntry(const QString& url, int state)
    {
        // Queue rows go through the queue connection and carry the queue's key rather than the
        // store key.
        Connections::executeQueue(
            QStringLiteral("INSERT INTO CrawlerQueue (ProjectId, URL, FullURL, UrlHash, State) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {m_projectId, url, url, UrlKeys::queueKey(url, m_project).hash, state});
    }

    QStringList urls() const
    {
        // Each row is joined as FullURL|URL|UrlHash, in insertion order.
        return mainRows(
            QStringLiteral("SELECT FullURL, URL, UrlHash FROM URLs WHERE ProjectId = ? ORDER BY UrlId"),
            {m_projectId});
    }

    QString urlRow(const QString& url) const
    {
        // The expected row for a URL short enough that URL and FullURL agree, with the hash its
        // key has now.
        return url + QLatin1Char('|') + url + QLatin1Char('|')
               + QString::number(UrlKeys::storeKey(url, m_project).hash);
    }

    qint32 m_projectId = 0;
    ProjectRecord m_project;
};

} // namespace

TEST_F(BanUrlRefilterTest, UrlRowsFollowTheChangedLists)
{
    addList(QStringLiteral("UrlBan"), QStringLiteral("Url"), QStringLiteral("/private/"));
    addList(QStringLiteral("ParamRemove"), QStringLiteral("ParamText"), QStringLiteral("sid"));
    const QString site = QStringLiteral("http://www.example.com/");
    addUrl(site);                                    // the main URL keeps its slash
    addUrl(site + QStringLiteral("private/a.html")); // banned, although manual and excluded
    addUrl(site + QStringLiteral("a.html?sid=1"));   // changed first: rewritten
    addUrl(site + QStringLiteral("a.html?sid=2"));   // changed into the same URL: deleted
    addUrl(site + QStringLiteral("b.html?sid=1"));   // both changed rows find an unchanged one
    addUrl(site + QStringLiteral("b.html"));
    addUrl(site + QStringLiteral("b.html?sid=2"));
    addUrl(site + QStringLiteral("dir/?sid=1"));   // the trailing slash goes
    addUrl(site + QStringLiteral("C.html?sid=1")); // differs from a stored URL in case only
    addUrl(site + QStringLiteral("c.html"));
    addUrl(site + QStringLiteral("keep.html"), 12345); // unchanged text keeps even a wrong hash
    addUrl(kCollidingA + QStringLiteral("?sid=1"));    // the hash of a different stored URL
    addUrl(kCollidingB);

    // Worked through: a.html?sid=1 loses sid and becomes a.html, and a.html?sid=2 would become the
    // same and is deleted. C.html?sid=1 becomes C.html, equal to the stored c.html apart from
    // case, and is deleted. dir/?sid=1 ends as dir.
    BanUrlRefilter::refilter(m_projectId);

    EXPECT_EQ(urls(),
              QStringList({urlRow(site),
                           urlRow(site + QStringLiteral("a.html")),
                           urlRow(site + QStringLiteral("b.html")),
                           urlRow(site + QStringLiteral("dir")),
                           urlRow(site + QStringLiteral("c.html")),
                           site + QStringLiteral("keep.html|") + site + QStringLiteral("keep.html|12345"),
                           urlRow(kCollidingA),
                           urlRow(kCollidingB)}));
    // The project is forgotten once, and a single progress caption was shown.
    EXPECT_EQ(m_ops.forgotten, QList<qint32>{m_projectId});
    EXPECT_EQ(m_ops.progressCaptions, QStringList{Translator::text(732)});
}

TEST_F(BanUrlRefilterTest, OnlyWaitingQueueEntriesAreRefiltered)
{
    addList(QStringLiteral("UrlBan"), QStringLiteral("Url"), QStringLiteral("/private/"));
    addList(QStringLiteral("ParamRemove"), QStringLiteral("ParamText"), QStringLiteral("sid"));
    const QString site = QStringLiteral("http://www.example.com/");
    // Banned entries in states 0 and 1 are removed; those in states 2 and 3 stay as they are.
    addQueueEntry(site + QStringLiteral("private/0.html"), 0);
    addQueueEntry(site + QStringLiteral("private/1.html"), 1);
    addQueueEntry(site + QStringLiteral("private/2.html"), 2);
    addQueueEntry(site + QStringLiteral("private/3.html"), 3);
    addQueueEntry(site + QStringLiteral("x.html?sid=1"), 0); // a crawled entry holds the new URL
    addQueueEntry(site + QStringLiteral("x.html"), 2);
    addQueueEntry(site + QStringLiteral("Y.html?sid=1"), 0); // rewritten, with the queue's key

    BanUrlRefilter::refilter(m_projectId);

    QStringList entries;
    // Read through the queue connection, each entry joined as FullURL|URL|UrlHash|State.
    QSqlQuery query = Connections::query(
        Connections::queue(),
        QStringLiteral("SELECT FullURL, URL, UrlHash, State FROM CrawlerQueue ORDER BY CrawlerQueueId"));
    while (query.next())
        entries << QStringLiteral("%1|%2|%3|%4")
                       .arg(query.value(0).toString(),
                            query.value(1).toString(),
                            query.value(2).toString(),
                            query.value(3).toString());
    // Y.html?sid=1 keeps its capital Y and state 0 and takes the queue key of Y.html.
    const QString y = site + QStringLiteral("Y.html");
    EXPECT_EQ(
        entries,
        QStringList(
            {site + QStringLiteral("private/2.html|") + site + QStringLiteral("private/2.html|")
                 + QString::number(UrlKeys::queueKey(site + QStringLiteral("private/2.html"), m_project).hash)
                 + QStringLiteral("|2"),
             site + QStringLiteral("private/3.html|") + site + QStringLiteral("private/3.html|")
                 + QString::number(UrlKeys::queueKey(site + QStringLiteral("private/3.html"), m_project).hash)
                 + QStringLiteral("|3"),
             site + QStringLiteral("x.html|") + site + QStringLiteral("x.html|")
                 + QString::number(UrlKeys::queueKey(site + QStringLiteral("x.html"), m_project).hash)
                 + QStringLiteral("|2"),
             y + QLatin1Char('|') + y + QLatin1Char('|')
                 + QString::number(UrlKeys::queueKey(y, m_project).hash) + QStringLiteral("|0")}));
}

TEST_F(BanUrlRefilterTest, RefusedWhileTheCrawlerWorks)
{
    addList(QStringLiteral("UrlBan"), QStringLiteral("Url"), QStringLiteral("/private/"));
    addUrl(QStringLiteral("http://www.example.com/private/a.html"));
    // Both a running crawler and a busy worker refuse the same way: one critical prompt, the URL
    // row untouched and nothing forgotten.
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "crawling on" : "a worker busy");
        m_ops.crawling = running;
        m_ops.busy = !running;
        // A fresh prompter for each pass, so its texts hold only that pass's prompts.
        RecordingPrompter prompter;

        BanUrlRefilter::refilter(m_projectId);

        EXPECT_EQ(prompter.texts(), QStringList{Translator::text(730)});
        EXPECT_EQ(prompter.requests.first().icon, Prompt::Icon::Critical);
        EXPECT_EQ(urls().size(), 1);
        EXPECT_TRUE(m_ops.forgotten.isEmpty());
    }
}
