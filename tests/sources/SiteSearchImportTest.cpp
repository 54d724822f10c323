/*
 * Tests the import that asks a search engine for pages of a project's site and queues the links it
 * returns. The first test checks only address building: hostText turns the project's main URL into
 * host text, and requestAddress adds that text and a language to the engine's search address. The
 * fixture points the engine setting at a local test server, gives the project an extension list
 * and a banned prefix, and installs a host that records notices. Each run can then be checked by
 * its queue rows, the requests the server saw, the prompts asked and the notices shown.
 */
#include "sources/SiteSearchImport.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include "ImportTestSupport.h"
#include "foundation/Settings.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "store/StoreHost.h"
#include "support/PointerRecorder.h"
#include "support/TestHttpServer.h"

TEST(SiteSearchRequest, HostTextAndLanguageAreEncoded)
{
    struct Case
    {
        const char* mainUrl;
        const char* language;
        const char* request;
    };

    const Case cases[] = {
        {"http://example.com/", "en", "/search?q=site%3Aexample%2Ecom&num=100&c2coff=1&filter=0&hl=en"},
        {"HTTP://Example.com/shop/",
         "de",
         "/search?q=site%3AExample%2Ecom%2Fshop&num=100&c2coff=1&filter=0&hl=de"},
        {"https://ex.com/", "en", "/search?q=site%3Ahttps%3A%2F%2Fex%2Ecom&num=100&c2coff=1&filter=0&hl=en"},
        {"http://ex.com",
         "en&num=5 x",
         "/search?q=site%3Aex%2Ecom&num=100&c2coff=1&filter=0&hl=en%26num%3D5+x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mainUrl);
        const QString host = SiteSearchImport::hostText(QString::fromLatin1(c.mainUrl));
        EXPECT_EQ(SiteSearchImport::requestAddress(
                      QStringLiteral("http://engine:81/"), host, QString::fromLatin1(c.language)),
                  QStringLiteral("http://engine:81") + QString::fromLatin1(c.request));
    }
}

namespace {

// Store host that keeps each notice as "caption|text|seconds", so a test can compare a whole
// notice, including its shown duration, as one string.
class NoticeHost final : public StoreHost
{
public:
    void showNotice(const QString& caption, const QString& text, int seconds) override
    {
        notices << caption + QLatin1Char('|') + text + QLatin1Char('|') + QString::number(seconds);
    }

    QStringList notices;
};

} // namespace

class SiteSearchImportRun : public ImportTest
{
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        m_project = addProject(QStringLiteral("http://example.com/"));
        // Only htm and html links pass the extension rule, and links under /private/ are banned;
        // the first run test relies on both.
        setProjectValue(m_project, QStringLiteral("ExtentionList"), QStringLiteral("htm,html"));
        addListEntry(QStringLiteral("UrlBan"), m_project, QStringLiteral("http://example.com/private/"));
        // Every request the import sends lands in m_server, where it can be counted and inspected.
        Settings::current().SearchEngineUrl = m_server.url(QString());
        Settings::current().GoogleLang = QStringLiteral("en");
        Settings::current().TimeoutSec = 60;
        // Notices shown during a run reach m_storeHost.
        StoreHost::install(&m_storeHost);
    }

    void TearDown() override
    {
        // The host is uninstalled before the base teardown so that the installed pointer does not
        // outlive m_storeHost, a member destroyed after TearDown.
        StoreHost::install(nullptr);
        ImportTest::TearDown();
    }

    // Reads the project's queue rows in insertion order (rowid) as URL, referring link and state,
    // so a test can compare the queue as one list.
    QList<QStringList> queueRows()
    {
        QSqlQuery query = Connections::query(
            Connections::queue(),
            QStringLiteral("SELECT FullURL, FullLinkFrom, State FROM [TAB]CrawlerQueue WHERE ProjectId = ? "
                           "ORDER BY rowid"),
            {m_project});
        QList<QStringList> rows;
        while (query.next())
            rows.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
        return rows;
    }

    /// As it reaches the server: the "." that the request escapes travels plain (an unreserved character).
    const QByteArray kRequest = "/search?q=site%3Aexample.com&num=100&c2coff=1&filter=0&hl=en";
    TestHttpServer m_server;
    NoticeHost m_storeHost;
    qint32 m_project = 0;
};

TEST_F(SiteSearchImportRun, QueuesTheLinksOfTheSiteThatPassTheRules)
{
    // Only four of these links are queued: a.html, c.html without its fragment, folder without its
    // trailing slash, and e.html with &amp; decoded. The rest are refused for another host, a host
    // that only begins alike, another port, a user part, the engine's own path, an unlisted
    // extension or the banned prefix, and the second a.html is already queued.
    m_server.addPage(kRequest,
                     "<html><body>"
                     "<a href=\"http://example.com/a.html\">in the site</a>"
                     "<a href=\"http://other.com/b.html\">another site</a>"
                     "<a href=\"http://example.com.evil.test/b.html\">a host that only begins alike</a>"
                     "<a href=\"http://example.com:8080/b.html\">another port</a>"
                     "<a href=\"http://example.com@evil.test/b.html\">a user part before another host</a>"
                     "<a href=\"/search?q=more\">the engine's own</a>"
                     "<a href=\"http://example.com/c.html#top\">fragment</a>"
                     "<a href=\"http://example.com/d.xyz\">unknown extension</a>"
                     "<a href=\"http://example.com/private/p.html\">banned</a>"
                     "<a href=\"http://example.com/a.html\">duplicate</a>"
                     "<a href=\"http://example.com/folder/\">trailing slash</a>"
                     "<a href=\"http://example.com/e.html?x=1&amp;y=2\">entity</a>"
                     "</body></html>");

    const ImportOutcome outcome = SiteSearchImport::run(m_project, true);
    EXPECT_EQ(outcome.status, ImportStatus::Done);
    // Five is the four queued links plus the repeated a.html, so the count is of links that passed
    // the rules, not of rows added.
    EXPECT_EQ(outcome.count, 5) << "the duplicate counts too";
    // Every queued row carries "[GOOGLE]" as its referring link and state 0.
    const QStringList marker{QStringLiteral("[GOOGLE]"), QStringLiteral("0")};
    const QList<QStringList> expected{QStringList{QStringLiteral("http://example.com/a.html")} + marker,
                                      QStringList{QStringLiteral("http://example.com/c.html")} + marker,
                                      QStringList{QStringLiteral("http://example.com/folder")} + marker,
                                      QStringList{QStringLiteral("http://example.com/e.html?x=1&y=2")}
                                          + marker};
    EXPECT_EQ(queueRows(), expected);
    ASSERT_EQ(m_server.requests().size(), 1);
    // The single request matches kRequest, which pins the host text, the fixed parameters and the
    // language taken from the settings.
    EXPECT_EQ(m_server.requests().first().target, kRequest);
    // A silent run asks nothing: host and language come from the project and the settings.
    EXPECT_TRUE(m_prompter.requests.isEmpty());
    EXPECT_TRUE(m_storeHost.notices.isEmpty()) << "a silent run shows no notice";
}

TEST_F(SiteSearchImportRun, AsksHostAndLanguageAndTellsTheCount)
{
    const QByteArray request = "/search?q=site%3Aexample.com&num=100&c2coff=1&filter=0&hl=fr";
    m_server.addPage(request, "<a href=\"http://example.com/a.html\">a</a>");
    // Answers are consumed in the order asked, main URL first, then language. The trailing slash
    // of "example.com/" is dropped, so the host text matches the page added above.
    m_prompter.scriptInput(QStringLiteral("example.com/"));
    m_prompter.scriptInput(QStringLiteral("fr"));

    const ImportOutcome outcome = SiteSearchImport::run(m_project, false);
    EXPECT_EQ(outcome.count, 1);
    ASSERT_EQ(m_prompter.requests.size(), 2);
    EXPECT_EQ(m_prompter.requests[0].text, QStringLiteral("Main URL?"));
    EXPECT_EQ(m_prompter.requests[1].text, Translator::text(135));
    // The answered language is kept in the settings for later runs.
    EXPECT_EQ(Settings::current().GoogleLang, QStringLiteral("fr"));
    // The notice text has "%1%" replaced by the count, 1 here, and is shown for 10 seconds.
    EXPECT_EQ(m_storeHost.notices,
              QStringList{Translator::text(124) + QLatin1Char('|')
                          + Translator::text(125).replace(QStringLiteral("%1%"), QStringLiteral("1"))
                          + QStringLiteral("|10")});
}

TEST_F(SiteSearchImportRun, LinksWithControlCharactersAreRefusedAndCounted)
{
    // The vertical tab (0x0B) in the first href gets that link refused. It is left out of the
    // count and the queue, and the notice reports it on a line of its own.
    m_server.addPage(kRequest,
                     "<a href=\"http://example.com/a\x0b"
                     "b.html\">a</a><a href=\"http://example.com/ok.html\">ok</a>");
    m_prompter.scriptInput(QStringLiteral("example.com"));
    m_prompter.scriptInput(QStringLiteral("en"));
    const ImportOutcome outcome = SiteSearchImport::run(m_project, false);
    EXPECT_EQ(outcome.count, 1);
    EXPECT_EQ(queueRows().size(), 1);
    ASSERT_EQ(m_storeHost.notices.size(), 1);
    EXPECT_TRUE(m_storeHost.notices[0].contains(
        QStringLiteral("\n1 URLs holding control characters have been refused")))
        << m_storeHost.notices[0].toStdString();
}

TEST_F(SiteSearchImportRun, AFailedRequestQueuesNothing)
{
    // The body holds a valid link, so the empty queue at the end shows that a 500 answer is not
    // parsed at all.
    m_server.addRoute(kRequest, TestHttpRoute{500, {}, {}, "<a href=\"http://example.com/a.html\">a</a>"});

    EXPECT_EQ(SiteSearchImport::run(m_project, true).status, ImportStatus::Failed);
    EXPECT_TRUE(m_prompter.requests.isEmpty()) << "silent: no message";

    m_prompter.scriptInput(QStringLiteral("example.com"));
    m_prompter.scriptInput(QStringLiteral("en"));
    PointerRecorder pointer(m_prompter);
    EXPECT_EQ(SiteSearchImport::run(m_project, false).status, ImportStatus::Failed);
    // Three prompts: the two questions, then the failure message.
    ASSERT_EQ(m_prompter.requests.size(), 3);
    // Busy while the engine is asked, after the two questions and before the message.
    EXPECT_EQ(pointer.changes, (QStringList{QStringLiteral("busy@2"), QStringLiteral("idle@2")}));
    EXPECT_EQ(m_prompter.requests[2].icon, Prompt::Icon::Critical);
    // The message names the address as requestAddress built it, with the dot still escaped as %2E,
    // unlike kRequest, which is what the server received.
    EXPECT_TRUE(m_prompter.requests[2].text.startsWith(Translator::text(126).replace(
        QStringLiteral("%1%"),
        m_server.url(QStringLiteral("/search?q=site%3Aexample%2Ecom&num=100&c2coff=1&filter=0&hl=en")))));
    EXPECT_TRUE(queueRows().isEmpty());
}

TEST_F(SiteSearchImportRun, SilentRunWithoutLanguageAsksInEnglishAndKeepsIt)
{
    // With no language set, a silent run falls back to "en", sends kRequest and stores "en" in the
    // settings.
    Settings::current().GoogleLang.clear();
    m_server.addPage(kRequest, "<p>nothing of the site</p>");

    const ImportOutcome outcome = SiteSearchImport::run(m_project, true);
    EXPECT_EQ(outcome.status, ImportStatus::Done);
    // A page holding no link of the site still ends Done, with a count of 0.
    EXPECT_EQ(outcome.count, 0);
    EXPECT_EQ(Settings::current().GoogleLang, QStringLiteral("en"));
    EXPECT_EQ(m_server.requests().size(), 1);
}

TEST_F(SiteSearchImportRun, WithoutSearchEngineNothingIsSent)
{
    // With no engine address, both runs fail before any request is sent; the silent one shows no
    // prompt.
    Settings::current().SearchEngineUrl.clear();

    EXPECT_EQ(SiteSearchImport::run(m_project, true).status, ImportStatus::Failed);
    EXPECT_TRUE(m_prompter.requests.isEmpty());

    // The command says so once, before it would ask for host and language.
    EXPECT_EQ(SiteSearchImport::run(m_project, false).status, ImportStatus::Failed);
    EXPECT_EQ(m_prompter.texts(), QStringList{Translator::text(6105)});
    // Neither run reached the server.
    EXPECT_TRUE(m_server.requests().isEmpty());
}

TEST_F(SiteSearchImportRun, AnEmptyAnswerEndsBeforeAnyRequest)
{
    // An empty answer to the main URL question cancels at once. In the second run the language
    // question gets no answer at all (nullopt), which cancels too.
    m_prompter.scriptInput(QString());
    EXPECT_EQ(SiteSearchImport::run(m_project, false).status, ImportStatus::Cancelled);
    m_prompter.scriptInput(QStringLiteral("example.com"));
    m_prompter.scriptInput(std::nullopt);
    EXPECT_EQ(SiteSearchImport::run(m_project, false).status, ImportStatus::Cancelled);
    // Neither cancelled run sent a request.
    EXPECT_TRUE(m_server.requests().isEmpty());
}
