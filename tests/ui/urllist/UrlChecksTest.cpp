/*
 * Tests the URL list tab's commands that reach the network or the crawl queue: confirming that
 * URLs answer, re-querying page data, and queueing rows for a new crawl. A local TestHttpServer
 * serves pages and records the requests it gets. An address on a port that was opened and then
 * closed refuses connections. The fixture's scripted prompter answers the questions, and the tests
 * compare its recorded texts and requests.
 */
#include <QPushButton>
#include <QTcpServer>

#include <gtest/gtest.h>

#include "crawler/CrawlDriver.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "store/CrawlerQueue.h"
#include "support/TestHttpServer.h"
#include "ui/urllist/UrlListTabFixture.h"

namespace {

/// An address on 127.0.0.1 where nothing listens.
QString closedPortUrl()
{
    QTcpServer server;
    // Listening without a port picks a free one; after close nothing listens there.
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1/gone.html").arg(port);
}

class UrlChecksTest : public UrlListTabTest
{
protected:
    TestHttpServer m_server;
};

TEST_F(UrlChecksTest, ConfirmLeavesTheFailingRowsSelected)
{
    m_server.addPage("/ok.html", "<html><title>ok</title></html>");
    const QString ok = m_server.url(QStringLiteral("/ok.html"));
    const QString missing = m_server.url(QStringLiteral("/missing.html"));
    const QString closed = closedPortUrl();
    for (const QString& url : {ok, missing, closed})
        addUrl(TestUrl{url});
    openTab();
    const QStringList before = {shownUrls().first()};
    selectUrls(before);

    // No: only the beep; nothing is asked of the server.
    m_prompter.script({Prompt::Answer::No});
    // Answering No leaves the selection as it was and sends no request; the question's default
    // answer is No.
    button(QStringLiteral("cmdUrlConfirm"))->click();
    EXPECT_EQ(selectedUrls(), before);
    EXPECT_TRUE(m_server.requests().isEmpty());
    EXPECT_EQ(m_prompter.requests.first().defaultAnswer, Prompt::Answer::No);

    // Yes with one row selected checks the whole list, by its headers.
    m_prompter.requests.clear();
    m_prompter.script({Prompt::Answer::Yes});
    // Yes checks all three rows although one was selected; the server sees two HEAD requests,
    // since the closed address never reaches it.
    button(QStringLiteral("cmdUrlConfirm"))->click();
    QStringList failing = {missing, closed};
    // Both lists are sorted because the order of the selection is not fixed.
    failing.sort();
    QStringList selected = selectedUrls();
    selected.sort();
    EXPECT_EQ(selected, failing);
    EXPECT_EQ(m_prompter.texts().last(), QStringLiteral("2 URLs selected with access-errors."));
    ASSERT_EQ(m_server.requests().size(), 2);
    for (const TestHttpRequest& request : m_server.requests())
        EXPECT_EQ(request.method, QByteArray("HEAD"));
}

TEST_F(UrlChecksTest, CommandsWaitForARunningCheckWhichEndsWithTheTab)
{
    TestHttpRoute slow;
    slow.body = "<html></html>";
    slow.delayMs = 300;
    m_server.addRoute("/slow.html", slow);
    addUrl(TestUrl{m_server.url(QStringLiteral("/slow.html"))});
    openTab();
    m_prompter.script({Prompt::Answer::Yes});

    // While the page is being fetched: another command is refused, then the tab goes.
    bool done = false;
    // The handler acts only on the first request, while the check waits for the delayed reply.
    QObject::connect(&m_server, &TestHttpServer::requestReceived, &m_server, [this, &done] {
        if (done)
            return;
        done = true;
        // A second command is clicked during the check, then the tab is destroyed before the check
        // ends.
        button(QStringLiteral("cmdUrl(2)"))->click();
        m_tab.reset();
    });
    button(QStringLiteral("cmdUrlConfirm"))->click();
    EXPECT_TRUE(done);
    // Only the confirm question was asked and the row count is unchanged, so the second command
    // did nothing.
    EXPECT_EQ(m_prompter.requests.size(), 1);
    EXPECT_EQ(mainValue(QStringLiteral("SELECT COUNT(*) FROM URLs")).toInt(), 1);
}

TEST_F(UrlChecksTest, RequeryStoresNewPageDataAndReportsFailures)
{
    m_server.addPage("/page.html", "<html><head><title>New title</title></head><body></body></html>");
    const QString page = m_server.url(QStringLiteral("/page.html"));
    const QString missing = m_server.url(QStringLiteral("/missing.html"));
    // Positional fields give Manual -1, Include 0, Crawl 0, Priority 0.25, Frequency 7 and a
    // title, as the later checks read back.
    addUrl(TestUrl{page, -1, 0, 0, 0.25, 7, QStringLiteral("Old title")});
    addUrl(TestUrl{missing, 0, -1, -1, 0.5, 30, QStringLiteral("Kept")});
    openTab();

    selectUrls({missing});
    button(QStringLiteral("cmdUrlQuery"))->click();
    ASSERT_EQ(m_prompter.requests.size(), 2);
    // The first prompt holds -1404 and the missing address with a critical icon; the last is text
    // 620 filled with 0 and 1.
    EXPECT_TRUE(m_prompter.texts().first().contains(QStringLiteral("-1404")));
    EXPECT_TRUE(m_prompter.texts().first().contains(missing));
    EXPECT_EQ(m_prompter.requests.first().icon, Prompt::Icon::Critical);
    EXPECT_EQ(m_prompter.texts().last(), Strings::replaceParams(Translator::text(620), 0, 1));
    // The failed row keeps its old title.
    EXPECT_EQ(urlValue(missing, QStringLiteral("Title")).toString(), QStringLiteral("Kept"));

    m_prompter.requests.clear();
    selectUrls({page});
    button(QStringLiteral("cmdUrlQuery"))->click();
    EXPECT_EQ(m_prompter.texts(), QStringList{Strings::replaceParams(Translator::text(620), 1, 0)});
    EXPECT_EQ(urlValue(page, QStringLiteral("Title")).toString(), QStringLiteral("New title"));
    const QStringList kept = {QStringLiteral("Manual"),
                              QStringLiteral("Include"),
                              QStringLiteral("Crawl"),
                              QStringLiteral("Priority"),
                              QStringLiteral("Frequency")};
    // Requery replaces the title but leaves these five columns as they were, and the queried row
    // stays current.
    const QList<double> expected = {-1, 0, 0, 0.25, 7};
    for (int i = 0; i < kept.size(); ++i)
        EXPECT_DOUBLE_EQ(urlValue(page, kept[i]).toDouble(), expected[i]) << kept[i].toStdString();
    EXPECT_EQ(currentUrl(), page);
}

TEST_F(UrlChecksTest, RecrawlQueuesTheRowsAgain)
{
    // The 23-character prefix plus 107 x characters gives 130, checked next.
    const QString longUrl = QStringLiteral("http://www.example.com/") + QString(107, QLatin1Char('x'));
    ASSERT_EQ(longUrl.size(), 130);
    const QStringList urls = {QStringLiteral("http://www.example.com/a.html"),
                              QStringLiteral("http://www.example.com/b.html"),
                              longUrl};
    for (const QString& url : urls)
        addUrl(TestUrl{url});
    // The long URL was crawled already.
    ASSERT_TRUE(CrawlerQueue::add(m_project, longUrl, QStringLiteral("[Main URL]"), false));
    openTab();
    selectUrls(urls);

    m_prompter.script({Prompt::Answer::No});
    button(QStringLiteral("cmdUrlRecrawl"))->click();
    // All three entries are in state 0 from [URL-List] and the total stays three, so the existing
    // entry is reused rather than duplicated.
    EXPECT_EQ(queueValue(QStringLiteral("SELECT COUNT(*) FROM CrawlerQueue WHERE State = 0 AND "
                                        "FullLinkFrom = '[URL-List]'"))
                  .toInt(),
              3);
    EXPECT_EQ(queueValue(QStringLiteral("SELECT COUNT(*) FROM CrawlerQueue")).toInt(), 3);
    // The question is texts 621 and 622 joined by a blank line; answering No leaves the crawler
    // stopped.
    EXPECT_EQ(m_prompter.texts(),
              QStringList{Translator::text(621) + QStringLiteral("\n\n") + Translator::text(622)});
    EXPECT_FALSE(CrawlDriver::isRunning());

    // While crawling nothing is asked.
    m_prompter.requests.clear();
    // While the crawl runs, a recrawl asks nothing and leaves the queue at three entries.
    CrawlDriver::run();
    ASSERT_TRUE(CrawlDriver::isRunning());
    selectUrls({urls.first()});
    button(QStringLiteral("cmdUrlRecrawl"))->click();
    EXPECT_TRUE(m_prompter.requests.isEmpty());
    EXPECT_EQ(queueValue(QStringLiteral("SELECT COUNT(*) FROM CrawlerQueue")).toInt(), 3);
    // Pauses the crawl started above before the test ends.
    CrawlDriver::pause();
}

} // namespace
