/*
 * Drives the URL check window end to end against a local test HTTP server whose root address is
 * set as the search engine URL, with a project from the fixture and a scratch database of queries.
 * addQueries fills the scratch database through UrlIndexCheck and registers one route per query,
 * so every request the window sends gets an answer. Each test presses buttons by object name and
 * waits for the runEnded signal. It then reads the query states back from the scratch file and
 * checks the texts the fixture's recording prompter collected.
 */
#include "sources/ui/UrlCheckWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QUrl>

#include <gtest/gtest.h>

#include "foundation/Settings.h"
#include "foundation/SqlDatabase.h"
#include "generators/ProjectDbFixture.h"
#include "store/Connections.h"
#include "support/LayoutCheck.h"
#include "support/TestHttpServer.h"

class UrlCheckWindowTest : public ProjectDbTest
{
protected:
    void SetUp() override
    {
        ProjectDbTest::SetUp();
        // The id of the project every window in these tests is opened for.
        m_project = addProject(QStringLiteral("http://ex.com/"));
        // Every request the window makes goes to the test server, because the server's root URL
        // becomes the search engine address.
        Settings::current().SearchEngineUrl = m_server.url(QString());
    }

    /// Pending queries in a fresh scratch database, each answered by an empty result page.
    void addQueries(const QStringList& texts, int delayMs = 0)
    {
        // The scratch database must open and be prepared before queries can be added; a failed
        // assertion returns from this helper only.
        UrlIndexCheck setup(m_project);
        ASSERT_TRUE(setup.open());
        ASSERT_TRUE(setup.prepare());
        for (const QString& text : texts) {
            setup.addQuery(text, UrlIndexCheck::kPageQuery, 1, -1);
            // Status 200 with a body holding no result, so each query finishes without a hit;
            // delayMs holds the answer back so a test can act while a request is outstanding.
            TestHttpRoute route{200, {}, {}, "<p>none</p>"};
            route.delayMs = delayMs;
            // The route key keeps only path and query, because scheme and authority are removed;
            // the host passed to requestAddress therefore does not matter, and the request matches
            // whatever server address the setting holds.
            m_server.addRoute(QUrl(UrlIndexCheck::requestAddress(QStringLiteral("http://h"), text, 1))
                                  .toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority),
                              route);
        }
    }

    QStringList queryStates()
    {
        // Opened read-only after the run, so it sees what the window committed; rows come in
        // insertion order, the order addQueries used. In these tests "2" marks a query that was
        // run and "0" one still pending.
        DbFileConnection db(UrlIndexCheck::databasePath(), DbOpenMode::ReadOnly);
        QSqlQuery query =
            SqlDatabase::run(db.db(), QStringLiteral("SELECT QueryState FROM GU_Query ORDER BY GU_QueryId"));
        QStringList states;
        while (query.next())
            states << query.value(0).toString();
        return states;
    }

    static void click(UrlCheckWindow& window, const char* name)
    {
        // A missing button fails with its name in the message, and the helper returns without
        // clicking.
        auto* button = window.findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }

    static QString info(UrlCheckWindow& window)
    {
        // The label shows the current query number or an error text; it is not checked for null,
        // so the label must exist.
        return window.findChild<QLabel*>(QStringLiteral("lblQueryInfo"))->text();
    }

    // Declared in the fixture, so it outlives the windows made in the test bodies.
    TestHttpServer m_server;
    qint32 m_project = 0;
};

// With nothing added, no query is pending: each of the three clicks ends with a prompt, first
// "Done" and then "Done." twice, the last with no icon, and no run remains.
TEST_F(UrlCheckWindowTest, NothingPendingEndsAtOnce)
{
    UrlCheckWindow window(m_project);
    window.show();
    click(window, "cmdPrepare");
    click(window, "cmdQueryAll");
    // No query was run, so the number stays at 1.
    EXPECT_EQ(info(window), QStringLiteral("Query Nr. 1"));
    click(window, "cmdQueryNext");
    EXPECT_EQ(m_prompter.texts(),
              (QStringList{QStringLiteral("Done"), QStringLiteral("Done."), QStringLiteral("Done.")}));
    EXPECT_EQ(m_prompter.requests.last().icon, Prompt::Icon::None);
    EXPECT_FALSE(window.isRunning());
}

TEST_F(UrlCheckWindowTest, AScratchDatabaseThatCannotBeMadeIsShownAndOffersNoCommand)
{
    // A folder where the database file belongs: it can be neither opened nor created.
    ASSERT_TRUE(QDir().mkpath(UrlIndexCheck::databasePath()));
    UrlCheckWindow window(m_project);
    window.show();
    // By the time the window is shown, exactly one critical prompt has been raised.
    ASSERT_EQ(m_prompter.requests.size(), 1);
    const QString text = m_prompter.requests[0].text;
    EXPECT_EQ(m_prompter.requests[0].icon, Prompt::Icon::Critical);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error creating ") + UrlIndexCheck::databasePath()
                                + QStringLiteral(": ")))
        << qPrintable(text);
    // The message names the path, then after ": " the cause, which holds " - ".
    EXPECT_TRUE(text.contains(QStringLiteral(" - "))) << qPrintable(text);
    // The label repeats the prompt's text word for word.
    EXPECT_EQ(info(window), text);
    // Every button but abort is disabled, so no command can touch the missing database.
    for (QPushButton* button : window.findChildren<QPushButton*>())
        EXPECT_EQ(button->isEnabled(), button->objectName() == QStringLiteral("cmdQueryAbort"))
            << qPrintable(button->objectName());
    // The folder goes, so later tests can create the database at that path.
    ASSERT_TRUE(QDir(UrlIndexCheck::databasePath()).removeRecursively());
}

TEST_F(UrlCheckWindowTest, TheScratchDatabaseIsHeldWhileTheWindowIsOpen)
{
    const QString scratch = UrlIndexCheck::databasePath();
    {
        UrlCheckWindow window(m_project);
        window.show();
        // Prepare opens the scratch database; from then on the file and its -wal and -shm files
        // count as held.
        click(window, "cmdPrepare");
        // What an import or a write target is refused for: no other code may open these files.
        for (const char* ending : {"", "-wal", "-shm"}) {
            SCOPED_TRACE(ending);
            EXPECT_TRUE(Connections::holds(scratch + QLatin1String(ending)));
        }
    }
    // The window was destroyed at the end of the block, and with it the hold on the file.
    EXPECT_FALSE(Connections::holds(scratch));
}

TEST_F(UrlCheckWindowTest, QueryAllRunsEveryPendingQueryWithPauses)
{
    addQueries({QStringLiteral("http://ex.com/a"), QStringLiteral("http://ex.com/bb")});
    // The random source returns 0.5 and the pause range is 0 to 20, which keeps the pauses short
    // enough for the ten-second wait.
    UrlCheckWindow window(m_project, [] { return 0.5; });
    window.setPauseRange(0, 20);
    window.show();
    QSignalSpy ended(&window, &UrlCheckWindow::runEnded);

    click(window, "cmdQueryAll");
    // While a run is in progress, Abort is shown and Prepare is disabled; after runEnded both are
    // back as before.
    EXPECT_TRUE(window.findChild<QPushButton*>(QStringLiteral("cmdQueryAbort"))->isVisible());
    EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("cmdPrepare"))->isEnabled());
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(m_server.requests().size(), 2);
    // Two queries were run, so the counter stands one past them, at 3.
    EXPECT_EQ(info(window), QStringLiteral("Query Nr. 3"));
    EXPECT_EQ(queryStates(), (QStringList{QStringLiteral("2"), QStringLiteral("2")}));
    EXPECT_EQ(m_prompter.texts(), QStringList{QStringLiteral("Done.")});
    EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("cmdQueryAbort"))->isVisible());
    EXPECT_TRUE(window.findChild<QPushButton*>(QStringLiteral("cmdPrepare"))->isEnabled());
}

TEST_F(UrlCheckWindowTest, QueryNextRunsOneQueryAndSaysNothing)
{
    addQueries({QStringLiteral("http://ex.com/a"), QStringLiteral("http://ex.com/bb")});
    UrlCheckWindow window(m_project);
    window.show();
    QSignalSpy ended(&window, &UrlCheckWindow::runEnded);
    // Query Next sends exactly one request and raises no prompt; one query becomes "2" and the
    // other stays "0".
    click(window, "cmdQueryNext");
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(m_server.requests().size(), 1);
    EXPECT_TRUE(m_prompter.requests.isEmpty());
    EXPECT_EQ(queryStates(), (QStringList{QStringLiteral("0"), QStringLiteral("2")}));
}

TEST_F(UrlCheckWindowTest, AbortStopsAfterTheCurrentQuery)
{
    // Each answer is delayed 200 ms and pauses are zero, so Abort is clicked while the first
    // request is outstanding: that query still finishes, the second is never sent, and "Done." is
    // still shown.
    addQueries({QStringLiteral("http://ex.com/a"), QStringLiteral("http://ex.com/bb")}, 200);
    UrlCheckWindow window(m_project);
    window.setPauseRange(0, 0);
    window.show();
    QSignalSpy ended(&window, &UrlCheckWindow::runEnded);

    click(window, "cmdQueryAll");
    click(window, "cmdQueryAbort");
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(m_server.requests().size(), 1);
    EXPECT_EQ(queryStates(), (QStringList{QStringLiteral("0"), QStringLiteral("2")}));
    EXPECT_EQ(m_prompter.texts(), QStringList{QStringLiteral("Done.")});
}

TEST_F(UrlCheckWindowTest, ClosingDuringARunEndsItFirst)
{
    // The answer is delayed 300 ms, and close is called once the server has the request.
    addQueries({QStringLiteral("http://ex.com/a")}, 300);
    auto window = std::make_unique<UrlCheckWindow>(m_project);
    window->show();
    QSignalSpy ended(window.get(), &UrlCheckWindow::runEnded);
    QSignalSpy received(&m_server, &TestHttpServer::requestReceived);

    click(*window, "cmdQueryAll");
    ASSERT_TRUE(received.wait(5000));
    // close succeeds and runEnded has already fired when it returns, so the run ends inside close.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(ended.count(), 1);
    window.reset();
    // The late answer reaches nobody; the query waits for the next run.
    QSignalSpy closed(&m_server, &TestHttpServer::connectionClosed);
    // The wait gives the delayed answer time to be sent; its result is not checked.
    closed.wait(1000);
    // The query stays "0" and no prompt appears, since no window was left to take the answer.
    EXPECT_EQ(queryStates(), QStringList{QStringLiteral("0")});
    EXPECT_TRUE(m_prompter.requests.isEmpty());
}

TEST_F(UrlCheckWindowTest, Screenshot)
{
    // The 300 ms delay keeps the run going while the layout is checked under the name
    // url-check-window.
    addQueries({QStringLiteral("http://ex.com/a")}, 300);
    UrlCheckWindow window(m_project);
    window.show();
    click(window, "cmdQueryAll");
    // The picture is for a run in progress: its query number and the abort button instead of the commands.
    EXPECT_EQ(info(window), QStringLiteral("Query Nr. 1"));
    EXPECT_TRUE(window.findChild<QPushButton*>(QStringLiteral("cmdQueryAbort"))->isVisible());
    EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("cmdQueryAll"))->isEnabled());
    LayoutCheck::expectFits(window, QStringLiteral("url-check-window"));
    // Closing ends the run before the window and the server are destroyed.
    window.close();
}
