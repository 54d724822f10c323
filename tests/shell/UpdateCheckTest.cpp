/*
 * Tests the update check against a local TLS server whose plain-text reply holds a version code
 * line, an optional download page line and release notes. The fixture sets the program to version
 * 1.23 rev. 286, points the product address at that server, clears the last-check date and turns
 * the proxy off. A RecordingPrompter answers the yes/no question from a script, and OpenedPages
 * records pages instead of opening them. Each case registers a reply with answer(), runs
 * UpdateCheck::check in Daily or Forced mode, then compares the question, the opened pages and the
 * stored check date.
 */
#include "shell/UpdateCheck.h"

#include <optional>

#include <QLocale>
#include <QSslConfiguration>

#include <gtest/gtest.h>

#include "foundation/AppInfo.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/Translator.h"
#include "shell/StartupSequence.h"
#include "store/StoreHost.h"
#include "support/ProcessStateReset.h"
#include "support/RecordingPrompter.h"
#include "support/TestHome.h"
#include "support/TestHttpServer.h"
#include "support/TrustedCertificate.h"

using namespace Qt::Literals::StringLiterals;
using Prompt::Answer;

namespace {

// Installs itself as the store host when built and removes itself when destroyed, so it must live
// as long as any check in the test; every URL given to openWebPage is appended to pages.
class OpenedPages final : public StoreHost
{
public:
    OpenedPages() { StoreHost::install(this); }

    ~OpenedPages() override { StoreHost::install(nullptr); }

    void openWebPage(const QString& url) override { pages << url; }

    QStringList pages;
};

// The exact path and query the check asks for at version 1.23 rev. 286; every reply is registered
// under this string, so a request with any other version code gets no reply.
const QByteArray kRequest = "/product/latest.asp?v=0123R0286&b=0";

// The value the check stores in LastUpdateCheckStr: the current date in the default locale's short
// format, so the expected text follows the locale.
QString today()
{
    return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
}

/// A program of version 1.23 rev. 286 whose product root is the TLS test server's "/product/".
class UpdateCheckTest : public testing::Test
{
protected:
    // m_server and m_trust are built from m_tls; this works because members are initialized in
    // declaration order and m_tls is declared before both.
    UpdateCheckTest()
        : m_tls(TestHttpServer::selfSignedTls())
        , m_server(m_tls)
        , m_trust(m_tls)
    {
        AppInfo::setVersion(AppInfo::versionTextFor(1, 23, 286));
        // Clearing the last-check date keeps the once-a-day rule from skipping the first Daily
        // check of a test.
        Settings::current().ProductAddress = root();
        Settings::current().LastUpdateCheckStr.clear();
        Settings::current().ProxyOn = false;
    }

    QString root() const { return m_server.url(u"/product/"_s); }

    // Serves body under kRequest with the given status, which is 200 unless stated, as text/plain.
    void answer(const QByteArray& body, int status = 200)
    {
        TestHttpRoute route;
        route.status = status;
        route.body = body;
        route.headers = {{"Content-Type", "text/plain"}};
        m_server.addRoute(kRequest, route);
    }

    static QString logText() { return Files::readAll(Log::filePath()); }

    TestHome m_home;
    ProcessStateReset m_reset;
    QSslConfiguration m_tls;
    TestHttpServer m_server;
    TrustedCertificate m_trust;
    RecordingPrompter m_prompter;
    OpenedPages m_opened;
};

} // namespace

// The code is a two-digit major, a two-digit minor, "R" and a four-digit revision, all
// zero-padded: 2.0.1 gives 0200R0001, and an empty version text gives an empty code.
TEST(UpdateCheckCode, VersionCodeFromVersionText)
{
    EXPECT_EQ(UpdateCheck::versionCode(AppInfo::versionTextFor(1, 23, 286)), u"0123R0286"_s);
    EXPECT_EQ(UpdateCheck::versionCode(AppInfo::versionTextFor(2, 0, 1)), u"0200R0001"_s);
    EXPECT_EQ(UpdateCheck::versionCode(QString()), QString());
}

// A download page is opened only if it uses https on the root's host and default port and its path
// stays under the root's path. Scheme and host are compared without case and lowercased in the
// result; "/TOOL/" also passes for "/tool/" and keeps its case, and an explicit :443 is kept.
// Anything else, including a host with the root's host as prefix, user info, port 8443, "..",
// another path or a javascript URL, falls back to the root.
TEST(UpdateCheckCode, DownloadPageOnlyOnTheProductSite)
{
    const QUrl root(u"https://www.product.test/tool/"_s);

    struct Case
    {
        const char* download;
        const char* opened;
    };

    const Case kCases[] = {
        {"https://www.product.test/tool/get/v2.html", "https://www.product.test/tool/get/v2.html"},
        {"HTTPS://WWW.Product.TEST/tool/get.html", "https://www.product.test/tool/get.html"},
        {"https://www.product.test:443/tool/x", "https://www.product.test:443/tool/x"},
        {"https://www.product.test/TOOL/Get.html", "https://www.product.test/TOOL/Get.html"},
        {"", "https://www.product.test/tool/"},
        {"http://www.product.test/tool/get.html", "https://www.product.test/tool/"},
        {"https://elsewhere.test/tool/get.html", "https://www.product.test/tool/"},
        {"https://www.product.test.elsewhere.test/tool/", "https://www.product.test/tool/"},
        {"https://www.product.test@elsewhere.test/tool/", "https://www.product.test/tool/"},
        {"https://www.product.test:8443/tool/get.html", "https://www.product.test/tool/"},
        {"https://www.product.test/other/get.html", "https://www.product.test/tool/"},
        {"https://www.product.test/tool/../other/get.html", "https://www.product.test/tool/"},
        {"javascript:alert(1)", "https://www.product.test/tool/"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.download);
        EXPECT_EQ(UpdateCheck::pageToOpen(QString::fromUtf8(c.download), root), QString::fromUtf8(c.opened));
    }
}

// An equal or older code, or an empty body, asks nothing. A newer code asks one yes/no question:
// the notes, "\r\n", then text 721. A blank line before the notes does not appear in it. Only a
// Yes opens a page and makes check return false; with no page line, or a page the rules above
// reject, the root opens instead. Every case stores today's date.
TEST_F(UpdateCheckTest, AnswersDecideQuestionAndPage)
{
    const QString notes = u"Faster crawler\r\nNew export"_s;

    struct Case
    {
        const char* name;
        QByteArray body;
        std::optional<Answer> answer; ///< the question's answer; nothing: no question is asked
        bool result;
        QString question;
        QString opened;
    };

    const QString download = root() + u"download/v124.html"_s;
    const Case kCases[] = {
        {"own code", "0123R0286\r\n" + download.toUtf8() + "\r\nnotes", std::nullopt, true, {}, {}},
        {"older code", "0122R0999", std::nullopt, true, {}, {}},
        {"empty answer", "", std::nullopt, true, {}, {}},
        {"newer, declined",
         "0124R0001\r\n" + download.toUtf8() + "\r\n\r\n" + notes.toUtf8(),
         Answer::No,
         true,
         notes + u"\r\n"_s + Translator::text(721),
         {}},
        {"newer, accepted",
         "0124R0001\r\n" + download.toUtf8() + "\r\n" + notes.toUtf8(),
         Answer::Yes,
         false,
         notes + u"\r\n"_s + Translator::text(721),
         download},
        {"one line", "0124R0001", Answer::Yes, false, u"\r\n"_s + Translator::text(721), root()},
        {"page on another host",
         "0124R0001\r\nhttps://elsewhere.test/product/get.html",
         Answer::Yes,
         false,
         u"\r\n"_s + Translator::text(721),
         root()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The date is cleared each round, or the once-a-day rule would skip every case after the
        // first.
        Settings::current().LastUpdateCheckStr.clear();
        answer(c.body);
        m_prompter.requests.clear();
        m_opened.pages.clear();
        if (c.answer)
            m_prompter.script({*c.answer});

        EXPECT_EQ(UpdateCheck::check(UpdateCheckMode::Daily), c.result);

        if (c.answer) {
            ASSERT_EQ(m_prompter.requests.size(), 1);
            EXPECT_EQ(m_prompter.requests.first().text, c.question);
            EXPECT_EQ(m_prompter.requests.first().buttons, Prompt::Buttons::YesNo);
        } else {
            EXPECT_TRUE(m_prompter.requests.isEmpty());
        }
        EXPECT_EQ(m_opened.pages, c.opened.isEmpty() ? QStringList() : QStringList{c.opened});
        EXPECT_EQ(Settings::current().LastUpdateCheckStr, today());
        // Reading the key with a default of "unset" shows the date reached the settings file and
        // not only memory.
        EXPECT_EQ(Settings::readKey(u"Settings"_s, u"LastUpdateCheckStr"_s, u"unset"_s), today());
    }
}

// Here an HTML page with status 200, a status 500 and a closed port all make check return true
// without storing the date or opening a page. Daily mode shows nothing; Forced shows one critical
// message: text 720 alone for the HTML page, and text 720, a line break and further text for the
// other two.
TEST_F(UpdateCheckTest, FailuresAreSilentAtStartUpAndReportedOnDemand)
{
    // A server created and destroyed in this inner scope leaves an address whose port no longer
    // listens.
    QString closedRoot;
    {
        TestHttpServer gone(m_tls);
        closedRoot = gone.url(u"/product/"_s);
    }

    struct Case
    {
        const char* name;
        QByteArray body;
        int status;
        bool closedPort;
        bool withErrorText;
    };

    const Case kCases[] = {
        {"html page", "<html><body>Sign in to the hotel network</body></html>", 200, false, false},
        {"http error", "oops", 500, false, true},
        {"closed port", "", 200, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Settings::current().ProductAddress = c.closedPort ? closedRoot : root();
        answer(c.body, c.status);
        for (const UpdateCheckMode mode : {UpdateCheckMode::Daily, UpdateCheckMode::Forced}) {
            m_prompter.requests.clear();
            EXPECT_TRUE(UpdateCheck::check(mode));
            EXPECT_TRUE(Settings::current().LastUpdateCheckStr.isEmpty());
            EXPECT_TRUE(m_opened.pages.isEmpty());
            if (mode == UpdateCheckMode::Daily) {
                EXPECT_TRUE(m_prompter.requests.isEmpty());
                continue;
            }
            ASSERT_EQ(m_prompter.requests.size(), 1);
            const QString text = m_prompter.requests.first().text;
            EXPECT_EQ(m_prompter.requests.first().icon, Prompt::Icon::Critical);
            if (c.withErrorText) {
                EXPECT_TRUE(text.startsWith(Translator::text(720) + u"\n"_s)) << qPrintable(text);
                EXPECT_GT(text.size(), Translator::text(720).size() + 1);
            } else {
                EXPECT_EQ(text, Translator::text(720));
            }
        }
    }
    EXPECT_TRUE(logText().contains(u"UpdateCheck / GetPage() failed..."_s));
}

// A Forced check that finds the same version reports it with text 722 and still stores the date;
// the trailing line break in the reply does not matter.
TEST_F(UpdateCheckTest, ForcedCheckReportsNoNewerVersion)
{
    answer("0123R0286\r\n");
    EXPECT_TRUE(UpdateCheck::check(UpdateCheckMode::Forced));
    ASSERT_EQ(m_prompter.texts(), QStringList{Translator::text(722)});
    EXPECT_EQ(Settings::current().LastUpdateCheckStr, today());
}

// The second Daily check on the same day makes no request and is logged as skipped; a Forced check
// asks again whatever the date.
TEST_F(UpdateCheckTest, OneRequestADayUnlessForced)
{
    answer("0123R0286");
    EXPECT_TRUE(UpdateCheck::check(UpdateCheckMode::Daily));
    EXPECT_TRUE(UpdateCheck::check(UpdateCheckMode::Daily));
    EXPECT_EQ(m_server.requests().size(), 1);
    EXPECT_TRUE(logText().contains(u"UpdateCheck / Already checked today, ignoring"_s));
    EXPECT_TRUE(UpdateCheck::check(UpdateCheckMode::Forced));
    EXPECT_EQ(m_server.requests().size(), 2);
    EXPECT_EQ(m_server.requests().first().pathAndQuery(), kRequest);
}

// In an automated run a newer version is only logged: no question and no page.
TEST_F(UpdateCheckTest, UnattendedRunNeverAsks)
{
    AppInfo::setAutomated(true);
    answer("0124R0001\r\n" + root().toUtf8() + "get.html");
    EXPECT_TRUE(UpdateCheck::check(UpdateCheckMode::Daily));
    EXPECT_TRUE(m_prompter.requests.isEmpty());
    EXPECT_TRUE(m_opened.pages.isEmpty());
    EXPECT_TRUE(logText().contains(u"UpdateCheck / Update will NOT be downloaded"_s));
}

// Each address here is a plain-http server, the default product address, a host under the reserved
// .invalid domain or empty. For each one no request reaches either server; Daily stays silent,
// while Forced and openWebsite each show text 6474, so two texts per address once requests are
// cleared. Only the TLS root lets openWebsite open a page.
TEST_F(UpdateCheckTest, WithoutARealHttpsRootNothingIsAskedAndTheCommandsSaySo)
{
    TestHttpServer plain;
    plain.addPage(kRequest, "0124R0001");
    const QString kAddresses[] = {
        plain.url(u"/product/"_s),
        Settings::defaultProductAddress(),
        u"https://downloads.invalid/"_s,
        QString(),
    };
    for (const QString& address : kAddresses) {
        SCOPED_TRACE(address.toStdString());
        Settings::current().ProductAddress = address;
        m_prompter.requests.clear();
        EXPECT_TRUE(UpdateCheck::check(UpdateCheckMode::Daily));
        EXPECT_TRUE(m_prompter.requests.isEmpty());
        EXPECT_TRUE(UpdateCheck::check(UpdateCheckMode::Forced));
        UpdateCheck::openWebsite();
        EXPECT_EQ(m_prompter.texts(), QStringList(2, Translator::text(6474)));
    }
    EXPECT_TRUE(plain.requests().isEmpty());
    EXPECT_TRUE(m_server.requests().isEmpty());
    EXPECT_TRUE(m_opened.pages.isEmpty());

    Settings::current().ProductAddress = root();
    UpdateCheck::openWebsite();
    EXPECT_EQ(m_opened.pages, QStringList{root()});
}

TEST_F(UpdateCheckTest, AcceptingFromTheHelpMenuOpensThePageAndReturns)
{
    // checkNow, the help-menu path, opens the page from the reply after a Yes.
    answer("0124R0001\r\n" + root().toUtf8() + "get.html");
    m_prompter.script({Answer::Yes});
    UpdateCheck::checkNow();
    EXPECT_EQ(m_opened.pages, QStringList{root() + u"get.html"_s});
}

// The address is written to the settings file because the startup sequence reads its settings from
// there.
TEST_F(UpdateCheckTest, StartUpEndsWhenANewerVersionIsAccepted)
{
    ASSERT_TRUE(Settings::writeKey(u"Settings"_s, u"ProductAddress"_s, root()));
    // The sequence sets the compiled-in version again.
    TestHttpRoute newer;
    newer.body = "9999R9999";
    // The route uses the code of the version the sequence itself sets, and 9999R9999 is newer than
    // any real code.
    m_server.addRoute(
        "/product/latest.asp?v=" + UpdateCheck::versionCode(AppInfo::versionText()).toUtf8() + "&b=0", newer);
    m_prompter.script({Answer::Yes});
    StartupSteps steps;
    steps.arguments = {u"quarrimondel"_s};
    steps.log = [](const QString&) {};
    bool databaseChecked = false;
    steps.checkDatabase = [&databaseChecked](const DbCheckHooks&) {
        databaseChecked = true;
        return true;
    };
    // Accepting the update makes run return false before the database check, and the root opens
    // because the reply has no page line.
    EXPECT_FALSE(StartupSequence::run(steps));
    EXPECT_FALSE(databaseChecked);
    EXPECT_EQ(m_opened.pages, QStringList{root()});
}

// The question shows at most the first 30 lines of notes, or 2000 characters of one long line,
// each followed by an ellipsis; shorter notes are shown unchanged.
TEST_F(UpdateCheckTest, LongReleaseNotesAreCutForTheQuestion)
{
    QByteArray manyLines;
    for (int n = 0; n < 25'000; ++n)
        manyLines += "line " + QByteArray::number(n) + " of the release notes\r\n";
    const QString firstThirty = QString::fromLatin1(manyLines.left(manyLines.indexOf("line 30 ") - 2));

    struct Case
    {
        const char* name;
        QByteArray notes;
        QString shown;
    };

    const Case kCases[] = {
        {"many lines", manyLines, firstThirty + u"…"_s},
        {"one long line", QByteArray(900'000, 'x'), QString(2000, u'x') + u"…"_s},
        {"short", "two\r\nlines", u"two\r\nlines"_s},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Settings::current().LastUpdateCheckStr.clear();
        answer("0124R0001\r\n" + root().toUtf8() + "get.html\r\n" + c.notes);
        m_prompter.requests.clear();
        m_prompter.script({Answer::No});
        EXPECT_TRUE(UpdateCheck::check(UpdateCheckMode::Daily));
        ASSERT_EQ(m_prompter.requests.size(), 1);
        EXPECT_EQ(m_prompter.requests.first().text, c.shown + u"\r\n"_s + Translator::text(721));
    }
}
