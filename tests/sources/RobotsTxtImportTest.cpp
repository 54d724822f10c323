#include "sources/RobotsTxtImport.h"

#include <QFile>

#include <gtest/gtest.h>

#include "ImportTestSupport.h"
#include "foundation/Files.h"
#include "foundation/Settings.h"
#include "foundation/TextList.h"
#include "foundation/UrlRules.h"
#include "store/ProjectRecord.h"
#include "support/PointerRecorder.h"
#include "support/TestHttpServer.h"

TEST(RobotsTxtRules, DisallowedPathsOfTheGroupsForAllOrGooglebot)
{
    struct Case
    {
        const char* name;
        const char* body;
        const char* paths; ///< joined by ","
    };

    const Case cases[] = {
        {"all robots", "User-agent: *\nDisallow: /a\nAllow: /a/b\n", "/a"},
        {"Googlebot in any case", "User-agent: GoogleBot\nDisallow: /g\n", "/g"},
        {"another robot only", "User-agent: otherbot\nDisallow: /o\n", ""},
        {"Googlebot-Image is another robot", "User-agent: Googlebot-Image\nDisallow: /i\n", ""},
        {"two-line group, all first", "User-agent: *\nUser-agent: otherbot\nDisallow: /x\n", "/x"},
        {"two-line group, all last", "User-agent: otherbot\nUser-agent: *\nDisallow: /x\n", "/x"},
        {"a rule line ends the group",
         "User-agent: *\nDisallow: /a\nUser-agent: otherbot\nDisallow: /b\n",
         "/a"},
        {"rules before any agent line", "Disallow: /a\nUser-agent: *\nDisallow: /b\n", "/b"},
        {"comments cut", "# Disallow: /d\nUser-agent: * # all\nDisallow: /c # secret\n", "/c"},
        {"an empty Disallow allows all", "User-agent: *\nDisallow:\nDisallow:   \n", ""},
        {"blanks and tabs before the colon", "User-agent : *\nDisallow\t: /t\n", "/t"},
        {"CR, LF and CR LF line ends",
         "User-agent: *\rDisallow: /r\r\nDisallow: /n\nDisallow: /e",
         "/r,/n,/e"},
        {"no colon, no key", "User-agent *\nDisallow /x\n: /y\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RobotsTxtImport::disallowedPaths(QString::fromUtf8(c.body)).join(QLatin1Char(',')),
                  QString::fromUtf8(c.paths));
    }
}

TEST(RobotsTxtRules, BanEntriesAreFullAddressesMatchedLiterally)
{
    const QString robots = QStringLiteral("http://h.com/robots.txt");
    EXPECT_EQ(RobotsTxtImport::banEntry(robots, QStringLiteral("/a/"), PatternMatchPlain),
              QStringLiteral("http://h.com/a/"));
    EXPECT_EQ(RobotsTxtImport::banEntry(robots, QStringLiteral("b.html"), PatternMatchPlain),
              QStringLiteral("http://h.com/b.html"));
    EXPECT_EQ(RobotsTxtImport::banEntry(robots, QStringLiteral("/*.pdf$"), PatternMatchWildcard),
              QStringLiteral("http://h.com/*.pdf$"));

    // In regular-expression mode the entry bans exactly the address it names.
    const QString entry =
        RobotsTxtImport::banEntry(robots, QStringLiteral("/cgi-bin/a.pl?x=(1)"), PatternMatchRegExp);
    TextList ban;
    ban.add(entry);
    EXPECT_FALSE(UrlRules::isAllowed(
        QStringLiteral("http://h.com/cgi-bin/a.pl?x=(1)"), false, ban, PatternMatchRegExp));
    EXPECT_TRUE(
        UrlRules::isAllowed(QStringLiteral("http://h.com/cgi-bin/aXpl"), false, ban, PatternMatchRegExp));

    EXPECT_EQ(RobotsTxtImport::robotsAddress(QStringLiteral("http://h.com:8080/shop/de/")),
              QStringLiteral("http://h.com:8080/robots.txt"));
}

class RobotsTxtImportRun : public ImportTest
{
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        // A site in a subfolder: its robots.txt is still the one at the root of the host.
        m_project = addProject(m_server.url(QStringLiteral("/shop/")));
    }

    QString copyText() const
    {
        ProjectRecord project;
        EXPECT_TRUE(project.load(m_project));
        return Files::readAll(project.robotsFileName(true));
    }

    TestHttpServer m_server;
    qint32 m_project = 0;
};

TEST_F(RobotsTxtImportRun, FillsTheBanListOnceAndKeepsACopy)
{
    const QByteArray body = "User-agent: *\r\nDisallow: /private/\r\nDisallow: tmp.html\r\n"
                            "User-agent: otherbot\r\nDisallow: /other/\r\n";
    m_server.addPage("/robots.txt", body, "text/plain");
    const QStringList expected{m_server.url(QStringLiteral("/private/")),
                               m_server.url(QStringLiteral("/tmp.html"))};

    const ImportOutcome first = RobotsTxtImport::run(m_project, {false, true});
    EXPECT_EQ(first.status, ImportStatus::Done);
    EXPECT_EQ(banned(m_project), expected);
    ASSERT_EQ(m_server.requests().size(), 1);
    EXPECT_EQ(m_server.requests().first().target, QByteArray("/robots.txt"));
    EXPECT_EQ(copyText(), QString::fromLatin1(body) + QStringLiteral("\r\n"));

    // Asked for the address, and importing again adds no duplicate.
    ASSERT_EQ(RobotsTxtImport::run(m_project, {false, false}).status, ImportStatus::Done);
    EXPECT_EQ(banned(m_project), expected);
    ASSERT_EQ(m_prompter.requests.size(), 1) << "the address is asked; success shows no message";
    EXPECT_EQ(m_prompter.requests[0].buttons, Prompt::Buttons::OkCancel);
}

TEST_F(RobotsTxtImportRun, SaveOnlyWritesTheCopyAlone)
{
    m_server.addPage("/robots.txt", "User-agent: *\nDisallow: /x/\n", "text/plain");
    EXPECT_EQ(RobotsTxtImport::run(m_project, {true, false}).status, ImportStatus::Done);
    EXPECT_EQ(copyText(), QStringLiteral("User-agent: *\nDisallow: /x/\n\r\n"));
    EXPECT_TRUE(banned(m_project).isEmpty());
}

TEST_F(RobotsTxtImportRun, FailedFetchChangesNothingAndSpeaksOnlyWhenNotSilent)
{
    addListEntry(QStringLiteral("UrlBan"), m_project, QStringLiteral("http://kept/"));

    EXPECT_EQ(RobotsTxtImport::run(m_project, {false, true}).status, ImportStatus::Failed);
    EXPECT_TRUE(m_prompter.requests.isEmpty());

    PointerRecorder pointer(m_prompter);
    EXPECT_EQ(RobotsTxtImport::run(m_project, {false, false}).status, ImportStatus::Failed);
    ASSERT_EQ(m_prompter.requests.size(), 2); // the address, then the failure
    // Busy while the server is asked, back to normal before the failure is shown.
    EXPECT_EQ(pointer.changes, (QStringList{QStringLiteral("busy@1"), QStringLiteral("idle@1")}));
    EXPECT_EQ(m_prompter.requests[1].icon, Prompt::Icon::Critical);
    EXPECT_TRUE(m_prompter.requests[1].text.contains(m_server.url(QStringLiteral("/robots.txt"))));

    m_prompter.scriptInput(std::nullopt);
    EXPECT_EQ(RobotsTxtImport::run(m_project, {false, false}).status, ImportStatus::Cancelled);
    EXPECT_EQ(m_server.requests().size(), 2) << "a cancelled address fetches nothing";

    EXPECT_EQ(banned(m_project), QStringList{QStringLiteral("http://kept/")});
    EXPECT_EQ(copyText(), QString());
}

TEST_F(RobotsTxtImportRun, BanEntriesAreAddedOnceWhateverTheirCase)
{
    addListEntry(QStringLiteral("UrlBan"), m_project, QStringLiteral("http://h.com/Held/"));
    const Result<qint64> added = RobotsTxtImport::addBanEntries(m_project,
                                                                {QStringLiteral("http://h.com/held/"),
                                                                 QStringLiteral("http://h.com/new/"),
                                                                 QStringLiteral("HTTP://H.COM/NEW/"),
                                                                 QStringLiteral("http://h.com/\u00C4/"),
                                                                 QStringLiteral("http://h.com/\u00E4/")});
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, 3) << "only A to Z ignore their case, as in the list's own comparison";
    EXPECT_EQ(banned(m_project),
              (QStringList{QStringLiteral("http://h.com/Held/"),
                           QStringLiteral("http://h.com/new/"),
                           QStringLiteral("http://h.com/\u00C4/"),
                           QStringLiteral("http://h.com/\u00E4/")}));

    // Many entries, some repeated: each added once, in order.
    QStringList many;
    for (int i = 0; i < 450; ++i)
        many << QStringLiteral("http://h.com/%1").arg(i % 430);
    const Result<qint64> addedMany = RobotsTxtImport::addBanEntries(m_project, many);
    ASSERT_TRUE(addedMany);
    EXPECT_EQ(*addedMany, 430);
    const QStringList list = banned(m_project);
    ASSERT_EQ(list.size(), 434);
    EXPECT_EQ(list[4], QStringLiteral("http://h.com/0"));
    EXPECT_EQ(list.last(), QStringLiteral("http://h.com/429"));
}

TEST_F(RobotsTxtImportRun, DisallowValuesWithControlCharactersAreRefusedAndCounted)
{
    static const char body[] = "User-agent: *\nDisallow: /a\0b\nDisallow: /c\x0b"
                               "d\nDisallow: /ok\n";
    m_server.addPage("/robots.txt", QByteArray(body, sizeof body - 1), "text/plain");
    const ImportOutcome outcome = RobotsTxtImport::run(m_project, {false, false});
    EXPECT_EQ(outcome.status, ImportStatus::Done);
    EXPECT_EQ(outcome.count, 1);
    EXPECT_EQ(banned(m_project), QStringList{m_server.url(QStringLiteral("/ok"))});
    ASSERT_EQ(m_prompter.requests.size(), 2); // the address, then what was refused
    EXPECT_TRUE(m_prompter.requests[1].text.startsWith(QStringLiteral("2 ")))
        << m_prompter.requests[1].text.toStdString();
}
