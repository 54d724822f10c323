#include "sources/ServerLogImport.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include "ImportTestSupport.h"
#include "crawler/CrawlDriver.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "store/Connections.h"
#include "support/PointerRecorder.h"

namespace {

const QString kMain = QStringLiteral("http://www.example.com/");

LogImportRules siteRules(const QString& mainUrl = kMain)
{
    LogImportRules rules;
    rules.mainUrl = mainUrl;
    rules.extensionList = QStringLiteral("htm,html");
    rules.banList.add(QStringLiteral("/private"));
    rules.removeList.add(QStringLiteral("sid"));
    return rules;
}

QStringList readUrls(const QByteArray& log, LogReadResult* result = nullptr)
{
    QBuffer buffer;
    buffer.setData(log);
    buffer.open(QIODevice::ReadOnly);
    QStringList urls;
    const LogReadResult read = ServerLogImport::read(
        buffer, siteRules(), [&](const QString& url) { urls << url; }, [](const LogReadResult&) {});
    if (result)
        *result = read;
    return urls;
}

} // namespace

TEST(ServerLogRules, TokensOfALine)
{
    struct Case
    {
        const char* line;
        const char* tokens; ///< joined by " "
    };

    const Case cases[] = {
        {"127.0.0.1 - frank [10/Oct/2000:13:55:36 -0700] \"GET /apache_pb.gif?x=1 HTTP/1.1\" 200 2326 "
         "\"http://www.example.com/start.html\" \"Mozilla/4.08 [en] (Win98; I ;Nav)\"",
         "/apache_pb.gif?x=1 http://www.example.com/start.html"},
        {"/first.html 200", "/first.html"},
        {"GET\t/tab.html\t'/quoted.html'", "/tab.html /quoted.html"},
        {"\"https://www.example.com/s.html\"", ""},
        {"xhttp://www.example.com/a.html", ""},
        {"HTTP://www.example.com/A.html", "HTTP://www.example.com/A.html"},
        {"GET /1.0 x", ""},
        // What follows a cut-out candidate is judged by what stood before it.
        {"a/b\"/c", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ServerLogImport::lineTokens(QString::fromUtf8(c.line)).join(QLatin1Char(' ')),
                  QString::fromUtf8(c.tokens));
    }
}

TEST(ServerLogRules, TokensBecomeUrlsOfTheSite)
{
    struct Case
    {
        const char* token;
        const char* url;
    };

    const Case cases[] = {
        {"/a.html", "http://www.example.com/a.html"},
        {"http://www.example.com/b.html", "http://www.example.com/b.html"},
        {"http://other.com/a.html", ""},
        {"/a.html#top", "http://www.example.com/a.html"},
        {"/a.html?sid=5&x=1", "http://www.example.com/a.html?x=1"},
        {"/a.html?x=1&amp;y=2", "http://www.example.com/a.html?x=1&y=2"},
        {"/dir/", "http://www.example.com/dir"},
        {"/", "http://www.example.com/"},
        {"/img.gif", ""},
        {"/noext", "http://www.example.com/noext"},
        {"/private/a.html", ""},
    };
    const LogImportRules rules = siteRules();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(ServerLogImport::acceptedUrl(QString::fromUtf8(c.token), rules), QString::fromUtf8(c.url));
    }

    const LogImportRules shop = siteRules(QStringLiteral("http://www.example.com/shop/"));
    EXPECT_EQ(ServerLogImport::acceptedUrl(QStringLiteral("/a.html"), shop), QString());
    EXPECT_EQ(ServerLogImport::acceptedUrl(QStringLiteral("/shop/b.html"), shop),
              QStringLiteral("http://www.example.com/shop/b.html"));
}

TEST(ServerLogRead, EveryLineEndGivesTheSameUrls)
{
    const QByteArray lines[] = {"1.2.3.4 - - \"GET /a.html HTTP/1.1\" 200",
                                "1.2.3.4 - - \"GET /b.html HTTP/1.1\" 200 \"http://www.example.com/c.html\"",
                                "",
                                "1.2.3.4 - - \"GET /a.html HTTP/1.1\" 304"};
    const QStringList expected{QStringLiteral("http://www.example.com/a.html"),
                               QStringLiteral("http://www.example.com/b.html"),
                               QStringLiteral("http://www.example.com/c.html"),
                               QStringLiteral("http://www.example.com/a.html")};
    for (const char* end : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(QByteArray(end).toHex().constData());
        QByteArray log;
        for (const QByteArray& line : lines)
            log += line + end;
        LogReadResult result;
        EXPECT_EQ(readUrls(log, &result), expected);
        EXPECT_EQ(result.lines, 4);
        EXPECT_EQ(result.urls, 4);
    }
}

TEST(ServerLogRead, AnAbsurdLineIsSkippedAndCounted)
{
    const QByteArray log =
        "/a.html\n" + QByteArray(ServerLogImport::kMaxLineBytes + 70000, '/') + "\n/b.html";
    LogReadResult result;
    EXPECT_EQ(readUrls(log, &result),
              (QStringList{QStringLiteral("http://www.example.com/a.html"),
                           QStringLiteral("http://www.example.com/b.html")}));
    EXPECT_EQ(result.longLines, 1);
    EXPECT_EQ(result.lines, 3);
}

class ServerLogImportRun : public ImportTest
{
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        m_project = addProject(kMain);
        setProjectValue(m_project, QStringLiteral("ExtentionList"), QStringLiteral("html"));
        m_log = output(QStringLiteral("access.log"));
        QFile file(m_log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "\"GET /a.html HTTP/1.1\" 200\n\"GET /b.html HTTP/1.1\" 200\n\"GET /a.html HTTP/1.1\" 200\n");
    }

    void TearDown() override
    {
        CrawlDriver::pause();
        ImportTest::TearDown();
    }

    qint32 m_project = 0;
    QString m_log;
};

TEST_F(ServerLogImportRun, CrawlingIsPausedAndRestoredOnEveryPath)
{
    /// Notes whether crawling was on while the log was read.
    struct CrawlWatchHost final : ImportHost
    {
        void progress(const QString&, const QString&, qint64, qint64) override
        {
            crawledDuringRun = crawledDuringRun || CrawlDriver::isRunning();
        }

        bool crawledDuringRun = false;
    };

    struct Case
    {
        const char* name;
        bool crawling;
        bool fileExists;
    };

    const Case cases[] = {{"on, imported", true, true},
                          {"on, file missing", true, false},
                          {"off, imported", false, true},
                          {"off, file missing", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.crawling)
            CrawlDriver::run();
        else
            CrawlDriver::pause();
        m_prompter.requests.clear();
        CrawlWatchHost host;
        const QString path = c.fileExists ? m_log : output(QStringLiteral("missing.log"));
        PointerRecorder pointer(m_prompter);
        const ImportOutcome outcome = ServerLogImport::importFile(m_project, path, ImportMode::Queue, host);
        EXPECT_EQ(pointer.changes, (QStringList{QStringLiteral("busy@0"), QStringLiteral("idle@0")}));
        EXPECT_EQ(outcome.status, c.fileExists ? ImportStatus::Done : ImportStatus::Failed);
        EXPECT_FALSE(host.crawledDuringRun);
        EXPECT_EQ(CrawlDriver::isRunning(), c.crawling);
        ASSERT_EQ(m_prompter.requests.size(), c.fileExists ? 0 : 1);
        if (!c.fileExists) {
            EXPECT_EQ(m_prompter.requests[0].icon, Prompt::Icon::Critical);
            // The path, the system's error number and its description.
            EXPECT_TRUE(m_prompter.requests[0].text.startsWith(
                Strings::replaceParams(Translator::text(127), path) + QStringLiteral(" 2 - ")))
                << qPrintable(m_prompter.requests[0].text);
        }
    }
}

TEST_F(ServerLogImportRun, AddsOrQueuesEveryAcceptedPath)
{
    m_host.file = m_log;
    m_prompter.script({Prompt::Answer::Yes});
    ImportOutcome outcome = ServerLogImport::run(m_project, m_host);
    EXPECT_EQ(outcome.status, ImportStatus::Done);
    EXPECT_EQ(outcome.count, 3) << "the same path on two lines is handed on twice";
    EXPECT_EQ(urls(m_project),
              (QStringList{kMain + QStringLiteral("a.html"), kMain + QStringLiteral("b.html")}));
    EXPECT_EQ(column(QStringLiteral("URLs"), m_project, QStringLiteral("SourceURL")),
              (QStringList{QStringLiteral("[LOG FILE]"), QStringLiteral("[LOG FILE]")}));
    EXPECT_EQ(m_host.notices.size(), 1);

    m_prompter.script({Prompt::Answer::No});
    outcome = ServerLogImport::run(m_project, m_host);
    EXPECT_EQ(queued(m_project),
              (QStringList{kMain + QStringLiteral("a.html"), kMain + QStringLiteral("b.html")}));

    m_host.file.clear();
    EXPECT_EQ(ServerLogImport::run(m_project, m_host).status, ImportStatus::Cancelled);
}

TEST_F(ServerLogImportRun, UrlsWithControlCharactersAreRefusedAndCounted)
{
    static const char log[] = "\"GET /a\0b.html HTTP/1.1\" 200\n\"GET /c\x01.html HTTP/1.1\" 200\n"
                              "\"GET /ok.html HTTP/1.1\" 200\n";
    QFile file(m_log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(log, sizeof log - 1), qint64(sizeof log - 1));
    file.close();

    m_host.file = m_log;
    m_prompter.script({Prompt::Answer::Yes});
    const ImportOutcome outcome = ServerLogImport::run(m_project, m_host);
    EXPECT_EQ(outcome.status, ImportStatus::Done);
    EXPECT_EQ(urls(m_project), QStringList{kMain + QStringLiteral("ok.html")});
    ASSERT_EQ(m_host.notices.size(), 1);
    EXPECT_TRUE(
        m_host.notices[0].contains(QStringLiteral("\n2 URLs holding control characters have been refused")))
        << m_host.notices[0].toStdString();
}

TEST_F(ServerLogImportRun, TheOpenDatabasesFilesAreNeverReadNorAskedAbout)
{
    const QString database = Connections::dbFile(true);
    for (const QString& file : {database, database + QStringLiteral("-shm")}) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(Connections::holds(file));
        // The file was never opened: no error number stands before the reason.
        const QStringList refused = {Strings::replaceParams(Translator::text(127), file)
                                     + QStringLiteral(" - ") + Connections::readRefusal(file)};
        // The command refuses it before the question whether to add or queue the URLs.
        m_host.file = file;
        m_prompter.requests.clear();
        EXPECT_EQ(ServerLogImport::run(m_project, m_host).status, ImportStatus::Failed);
        EXPECT_EQ(m_prompter.texts(), refused);
        m_prompter.requests.clear();
        EXPECT_EQ(ServerLogImport::importFile(m_project, file, ImportMode::Queue, m_host).status,
                  ImportStatus::Failed);
        EXPECT_EQ(m_prompter.texts(), refused);
        EXPECT_TRUE(queued(m_project).isEmpty());
        EXPECT_TRUE(urls(m_project).isEmpty());
    }
}
