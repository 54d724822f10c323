/*
 * Tests how PublishingRun generates sitemaps and URL lists. Each test checks which Save dialogs,
 * prompts, uploads, availability checks and pings a combination of flags and automation produces,
 * what goes to the auto log, and where files may or may not be written. The PublishTest fixture
 * supplies m_ping, a local HTTP server that serves the site, answers pings and also acts as proxy,
 * together with recording doubles for the prompter, the host's dialogs and the auto log. Each test
 * adds a site project, adjusts settings or database columns, calls generateSitemap or
 * generateUrllist, and then compares what the doubles recorded. The last test checks that
 * HostWriteProgress forwards progress to an installed StoreHost only when the run is not
 * automated.
 */
#include "generators/PublishingRun.h"

#include <functional>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include "GeneratorsTestSupport.h"
#include "PublishFixture.h"
#include "foundation/AppInfo.h"
#include "foundation/AppPaths.h"
#include "foundation/Files.h"
#include "foundation/Settings.h"
#include "foundation/Strings.h"
#include "foundation/Translator.h"
#include "foundation/WebEscape.h"
#include "generators/HostWriteProgress.h"
#include "store/Connections.h"
#include "store/ProjectCopy.h"
#include "store/ProjectExchange.h"
#include "store/ProjectRecord.h"
#include "store/StoreProgress.h"
#include "support/ProcessStateReset.h"
#include "support/TrustedCertificate.h"

using namespace Qt::Literals::StringLiterals;
using Prompt::Answer;

namespace {

// Fixture shared by the PublishingRun tests. Every upload a run makes goes to a CopyUploader
// rooted at the test web root, which records the request, so later checks and pings can reach the
// uploaded files through the site server.
class PublishingRunTest : public PublishTest
{
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, because it creates m_ping and m_site, which the
        // registered page depends on.
        PublishTest::SetUp();
        // The ping of a one-part sitemap announces its gzip copy.
        m_ping.addPage(pingPath(u"sitemap.xml.gz"_s), "OK");
    }

    /// The ping's path as it arrives: the HTTP stack sends "%2E" as ".", which means the same (RFC 3986).
    QByteArray pingPath(const QString& file) const
    {
        return QUrl(u"http://h/ping?sitemap="_s + WebEscape::urlEncode(m_site.url(u"/"_s) + file))
            .toEncoded()
            .mid(8);
    }

    // Reloads the project on every call, so edits made to its row in between (name, folder,
    // MainUrl) are reflected. It uses EXPECT rather than ASSERT because gtest's ASSERT macros only
    // compile in functions that return void.
    static QString sitemapOf(qint32 projectId)
    {
        ProjectRecord project;
        EXPECT_TRUE(project.load(projectId));
        return project.sitemapFile();
    }

    // m_uploader must be declared before m_run: members are initialised in declaration order, and
    // m_run is built on a reference to m_uploader.
    CopyUploader m_uploader{m_webRoot.path()};
    PublishingRun m_run{m_uploader};
};

// One row of the caller table. The answers are handed to the prompter in order, one for each
// question the run asks.
struct Case
{
    const char* caller;
    SitemapGenerateFlags flags;
    bool automated;
    std::initializer_list<Answer> answers;
    /// Expected: the Save dialog, the texts asked or shown, an upload, a ping, the folder, the browser.
    bool saveDialog;
    // Translator text ids. Each id is compared with the first line of the matching prompt's text.
    std::initializer_list<int> prompts;
    bool uploaded;
    bool pinged;
    bool folderOpened;
    bool pageOpened;
};

TEST_F(PublishingRunTest, EachCallersFlagsDecideDialogQuestionsUploadPingAndWhatOpens)
{
    // The all-false flags are the only set in this table whose rows expect the Save dialog and
    // scripted answers.
    const SitemapGenerateFlags toolbar{};
    // Differs from crawlEnd only in its second flag. Together with automation, its rows expect no
    // prompt and nothing opened.
    const SitemapGenerateFlags unattended{true, true, false, false, false, false};
    const SitemapGenerateFlags crawlEnd{true, false, false, false, false, false};
    const SitemapGenerateFlags dialogOpenUpload{true, false, true, true, true, false};
    const SitemapGenerateFlags dialogUploadPing{true, false, true, false, true, true};
    // Per caller: FTP off, then FTP on.
    const Case cases[] = {
        {"toolbar", toolbar, false, {Answer::No}, true, {161}, false, false, false, false},
        {"toolbar",
         toolbar,
         false,
         {Answer::Yes, Answer::Yes, Answer::Yes},
         true,
         // The upload's end is told with the ping question.
         {161, 163, 6520, 168},
         true,
         true,
         true,
         false},
        {"unattended", unattended, true, {}, false, {}, false, false, false, false},
        {"unattended", unattended, true, {}, false, {}, true, true, false, false},
        {"crawl end", crawlEnd, false, {}, false, {}, false, false, true, false},
        {"crawl end", crawlEnd, false, {}, false, {}, true, true, false, true},
        {"dialog open+upload", dialogOpenUpload, false, {}, false, {}, false, false, true, false},
        {"dialog open+upload", dialogOpenUpload, false, {}, false, {}, true, false, true, false},
        {"dialog upload+ping", dialogUploadPing, false, {}, false, {}, false, false, false, false},
        {"dialog upload+ping", dialogUploadPing, false, {}, false, {}, true, true, false, false},
    };
    // The table lists each caller twice, with FTP off and then on, so the row's parity decides
    // FTP. For example, index 0 is off and index 1 is on.
    int index = 0;
    for (const Case& c : cases) {
        const bool ftpOn = index++ % 2 == 1;
        // Rows share caller names, so the trace adds the FTP state to tell failing rows apart.
        SCOPED_TRACE(
            qPrintable(QStringLiteral("%1, FtpOn %2").arg(QString::fromLatin1(c.caller)).arg(ftpOn)));
        const qint32 site = addSite(3, ftpText(ftpOn ? u"1"_s : u"0"_s));
        // The sites share a folder: each run writes its file afresh, with no question whether to replace it.
        QFile::remove(sitemapOf(site));
        // Automation is set per row and reset straight after the run, before any expectation, so
        // the next row always starts from the interactive default.
        AppInfo::setAutomated(c.automated);
        // Every recorder is cleared so that each row's counts cover only its own run.
        m_prompter.requests.clear();
        m_prompter.script(c.answers);
        m_host.saveDialogs.clear();
        m_host.folders.clear();
        m_host.pages.clear();
        m_uploader.requests.clear();
        // The server's request list is never cleared, so a row's pings are counted as the growth
        // since this point.
        const qsizetype pingsBefore = m_ping.requests().size();

        m_run.generateSitemap(site, c.flags);
        AppInfo::setAutomated(false);

        const QString target = sitemapOf(site);
        // Every row writes the file, even the rows where FTP is off and nothing else happens.
        EXPECT_TRUE(QFile::exists(target));
        EXPECT_EQ(m_host.saveDialogs.size(), c.saveDialog ? 1 : 0);
        QStringList expectedPrompts;
        for (const int text : c.prompts)
            expectedPrompts << Translator::text(text);
        QStringList prompts;
        // Only the first line of each request's text is compared, because the full text can carry
        // more lines, such as counts.
        for (const Prompt::Request& request : m_prompter.requests)
            prompts << request.text.section(u'\n', 0, 0);
        EXPECT_EQ(prompts, expectedPrompts);
        EXPECT_EQ(m_uploader.requests.size(), c.uploaded ? 1 : 0);
        EXPECT_EQ(m_ping.requests().size() - pingsBefore, c.pinged ? 1 : 0);
        // An opened folder must be exactly the written sitemap's absolute folder.
        EXPECT_EQ(m_host.folders,
                  c.folderOpened ? QStringList{QFileInfo(target).absolutePath()} : QStringList());
        EXPECT_EQ(m_host.pages, c.pageOpened ? QStringList{m_site.url(u"/sitemap.xml"_s)} : QStringList());
    }
}

// A null Save answer counts as cancelling. With FTP on, the run still writes no file, asks nothing
// and uploads nothing.
TEST_F(PublishingRunTest, CancelledSaveDialogWritesAndAsksNothing)
{
    const qint32 site = addSite(3, ftpText(u"1"_s));
    m_host.saveAnswer = QString();
    m_run.generateSitemap(site, {});
    EXPECT_FALSE(QFile::exists(sitemapOf(site)));
    EXPECT_TRUE(m_prompter.requests.isEmpty());
    EXPECT_TRUE(m_uploader.requests.isEmpty());
}

// With unattended flags, the whole report goes to the auto log in a fixed order, traced index by
// index below.
TEST_F(PublishingRunTest, LogsEachWrittenFileWithItsSizeThenABlankLineThenTheUploadAndChecks)
{
    const qint32 site = addSite(3, ftpText(u"1"_s));
    AppInfo::setAutomated(true);
    m_run.generateSitemap(site, {true, true, false, false, false, false});
    AppInfo::setAutomated(false);

    const QString target = sitemapOf(site);
    const QString folder = QFileInfo(target).absolutePath();
    // Eleven lines are read below, counting the one removed at the count check.
    ASSERT_GE(m_autoLog.size(), 11);
    // Each written file is logged as its path, " -- ", and its actual size formatted by
    // Files::formatSize. The plain file comes first, then its .gz copy.
    EXPECT_EQ(m_autoLog[0], target + u" -- "_s + Files::formatSize(double(QFileInfo(target).size())));
    EXPECT_EQ(m_autoLog[1],
              target + u".gz -- "_s + Files::formatSize(double(QFileInfo(target + u".gz"_s).size())));
    EXPECT_EQ(m_autoLog[2], Strings::replaceParams(Translator::text(6415), 3));
    // Removing the count line lets the remaining checks use the indexes the log has when no count
    // line is present.
    m_autoLog.removeAt(2);
    EXPECT_EQ(m_autoLog[2], u" "_s);
    EXPECT_EQ(m_autoLog[3], u"FTP: "_s + target);
    EXPECT_EQ(m_autoLog[4], u"FTP: "_s + target + u".gz"_s);
    // The style sheet is uploaded third, from the sitemap's own folder.
    EXPECT_EQ(m_autoLog[5], u"FTP: "_s + folder + u"/vqs.xsl"_s);
    // Each uploaded file's check logs the address, " = 200 / " and further text that ends in "
    // UTC".
    EXPECT_TRUE(m_autoLog[6].startsWith(m_site.url(u"/sitemap.xml = 200 / "_s))) << qPrintable(m_autoLog[6]);
    EXPECT_TRUE(m_autoLog[6].endsWith(u" UTC"_s)) << qPrintable(m_autoLog[6]);
    EXPECT_TRUE(m_autoLog[7].startsWith(m_site.url(u"/sitemap.xml.gz = 200 / "_s)))
        << qPrintable(m_autoLog[7]);
    // The upload's end, in the words the user is told.
    EXPECT_EQ(m_autoLog[8], Translator::text(6520));
    // A blank line separates the checks from the ping line.
    EXPECT_EQ(m_autoLog[9], u" "_s);
    // The request as built and logged holds every character but letters and digits encoded.
    EXPECT_EQ(m_autoLog[10],
              m_ping.url(u"/ping?sitemap="_s) + WebEscape::urlEncode(m_site.url(u"/sitemap.xml.gz"_s))
                  + u" = 200"_s);
    EXPECT_TRUE(m_autoLog[10].contains(u"127%2E0%2E0%2E1%3A"_s));
    // The style sheet went up from the sitemap's folder, as the program ships it.
    EXPECT_EQ(readFile(folder + u"/vqs.xsl"_s),
              readFile(QDir(QStringLiteral(QUARRIMONDEL_SOURCE_DIR)).filePath(u"resources/vqs.xsl"_s)));
}

// URL problems are counted twice: once in the interactive completion message, and once in the
// unattended log after the written files.
TEST_F(PublishingRunTest, SkippedAndLeftOutUrlsAreCountedForTheUserAndTheLogs)
{
    const qint32 site = addSite(2, ftpText(u"0"_s));
    // One address too long to publish; a raw "ä" and its percent-encoded twin publish alike.
    addUrl(site, m_site.url(u"/"_s) + QString(2100, u'x'));
    addUrl(site, m_site.url(u"/m\u00e4rz.html"_s));
    addUrl(site, m_site.url(u"/m%C3%A4rz.html"_s));
    // Each count text has its number substituted by Strings::replaceParams. The three lines are
    // then expected as one contiguous block.
    const QStringList counts{Strings::replaceParams(Translator::text(6415), 3),
                             Strings::replaceParams(Translator::text(6416), 1),
                             Strings::replaceParams(Translator::text(6417), 1)};

    // The completion message, before its question.
    m_prompter.script({Answer::No});
    // With all-false flags, the host double answers the Save dialog. The scripted No ends the run
    // after its single question.
    m_run.generateSitemap(site, {});
    ASSERT_EQ(m_prompter.requests.size(), 1);
    const QString text = m_prompter.requests[0].text;
    // The count lines, a blank line and text 162 must appear together, in that order, inside one
    // message.
    EXPECT_TRUE(text.contains(counts.join(u'\n') + u"\n\n"_s + Translator::text(162))) << qPrintable(text);

    // The unattended logs, after the written files.
    AppInfo::setAutomated(true);
    m_run.generateSitemap(site, {true, true, false, false, false, false});
    AppInfo::setAutomated(false);
    ASSERT_GE(m_autoLog.size(), 6);
    // mid(2, 4) assumes the earlier interactive run added nothing to m_autoLog. Indexes 0 and 1
    // are then the two written files, followed by the three counts and the blank line.
    EXPECT_EQ(m_autoLog.mid(2, 4), counts + QStringList{u" "_s});
}

// With UseStyleSheet off, no vqs.xsl is written beside the sitemap, and the upload carries only
// the sitemap and its .gz copy: 2 files rather than the 3 seen in the log test.
TEST_F(PublishingRunTest, StyleSheetOffCopiesNone)
{
    Settings::current().UseStyleSheet = false;
    const qint32 site = addSite(3, ftpText(u"1"_s));
    m_run.generateSitemap(site, {true, false, true, false, true, false});
    const QString folder = QFileInfo(sitemapOf(site)).absolutePath();
    EXPECT_FALSE(QFile::exists(folder + u"/vqs.xsl"_s));
    ASSERT_EQ(m_uploader.requests.size(), 1);
    EXPECT_EQ(m_uploader.requests[0].files.size(), 2);
}

// A generateSitemap call made while a run is in progress is queued: it runs only after the current
// run has finished, and its upload follows the first one.
TEST_F(PublishingRunTest, ARequestDuringARunWaitsAndRunsAfterIt)
{
    const qint32 first = addSite(3, ftpText(u"1"_s));
    const qint32 second = addSite(2, ftpText(u"1"_s));
    setFtp(second, ftpText(u"1"_s));
    // The second project gets a folder of its own.
    Connections::execute(u"UPDATE [TAB]Projects SET ProjectName = 'Second' WHERE ProjectId = ?"_s, {second});
    // Starts as true so that the test also fails if the upload callback never runs.
    bool ranInside = true;
    // The callback fires during the first run's upload. It clears itself first so the second run's
    // own upload does not call it again.
    m_uploader.during = [&] {
        m_uploader.during = nullptr;
        EXPECT_TRUE(m_run.isRunning());
        m_run.generateSitemap(second, {true, false, false, false, false, false});
        // Records whether the second sitemap already exists at that moment. A queued request must
        // not have written it yet.
        ranInside = QFile::exists(sitemapOf(second));
    };
    m_run.generateSitemap(first, {true, false, true, false, true, false});

    EXPECT_FALSE(ranInside);
    EXPECT_FALSE(m_run.isRunning());
    EXPECT_TRUE(QFile::exists(sitemapOf(second)));
    // Exactly two uploads are expected, in request order: the first project's, then the queued
    // one's.
    ASSERT_EQ(m_uploader.requests.size(), 2);
    EXPECT_EQ(m_uploader.requests[0].projectId, first);
    EXPECT_EQ(m_uploader.requests[1].projectId, second);
}

// 4711 is an id that no addSite call created. Both generators log one line each and write, upload
// and open nothing.
TEST_F(PublishingRunTest, ANumberWithoutAProjectWritesNothing)
{
    m_run.generateSitemap(4711, {true, true, false, false, false, false});
    m_run.generateUrllist(4711, {true, true, false, false, false, false});
    EXPECT_TRUE(m_uploader.requests.isEmpty());
    EXPECT_EQ(
        m_autoLog,
        QStringList({u"No project 4711: nothing generated"_s, u"No project 4711: nothing generated"_s}));
    EXPECT_TRUE(m_host.folders.isEmpty());
}

TEST_F(PublishingRunTest, AFailedUploadIsNeitherCheckedNorAnnounced)
{
    const qint32 site = addSite(3, ftpText(u"1"_s));
    // Both reports are treated as failed uploads. Although the flags ask for everything, neither
    // leads to a check, a ping or a prompt.
    for (const UploadReport report : {UploadReport{false, 0}, UploadReport{true, 1}}) {
        m_uploader.report = report;
        m_run.generateSitemap(site, {true, false, true, false, true, true});
    }
    EXPECT_EQ(m_uploader.requests.size(), 2);
    EXPECT_TRUE(m_ping.requests().isEmpty());
    EXPECT_TRUE(m_prompter.requests.isEmpty());
}

TEST_F(PublishingRunTest, AFailedCheckShowsTheErrorAndSkipsThePing)
{
    // The project's address is a folder where the uploaded files are not.
    const qint32 site = addSite(3, ftpText(u"1"_s, u"1"_s, u"0"_s));
    // Moving MainUrl to a folder without the uploaded files makes the availability check fail with
    // a 404.
    Connections::execute(u"UPDATE [TAB]Projects SET MainUrl = ? WHERE ProjectId = ?"_s,
                         {m_site.url(u"/elsewhere/"_s), site});
    m_run.generateSitemap(site, {true, true, true, false, true, true});

    EXPECT_TRUE(m_ping.requests().isEmpty());
    ASSERT_EQ(m_prompter.requests.size(), 1);
    const QString address = m_site.url(u"/elsewhere/sitemap.xml"_s);
    // The message starts with text 169, then the checked address and error code. Only the part
    // after the first " - " is left unfixed, taken from the actual text.
    EXPECT_EQ(m_prompter.requests[0].text,
              Translator::text(169) + u"\nERROR checking '"_s + address + u"': Error code: -1404 - "_s
                  + m_prompter.requests[0].text.section(u" - "_s, 1));
    EXPECT_EQ(m_prompter.requests[0].icon, Prompt::Icon::Critical);
    // The log marks a failed check by adding " !" after the status.
    EXPECT_TRUE(m_autoLog.contains(address + u" = 404 !"_s));
}

TEST_F(PublishingRunTest, ACheckFollowsRedirectsOnTheSiteOnlyAndNeedsTheWholeFile)
{
    // The named hosts are reached through the ping server as their proxy: nothing is looked up, and only
    // 127.0.0.1 is contacted.
    Settings::current().ProxyOn = true;
    Settings::current().ProxyServer = m_ping.hostAndPort();
    Settings::current().ProxyBypass = u"127.0.0.1"_s;
    // The HTTPS server on the same address is where the /plain/ redirect leads, so a change of
    // scheme on the same host is followed.
    const QSslConfiguration tls = TestHttpServer::selfSignedTls();
    TestHttpServer secure(tls);
    TrustedCertificate trust(tls);
    // Builds a route that answers with the given status and a Location header pointing at the
    // target.
    const auto redirect = [](int status, const QString& target) {
        TestHttpRoute route;
        route.status = status;
        route.headers = {{"Location", target.toLatin1()}};
        return route;
    };
    // One route per case: a redirect to https on the same host, from site.invalid to its www name,
    // to a different host, and a relative redirect to a path that does not exist.
    m_ping.addRoute("/plain/sitemap.xml", redirect(301, secure.url(u"/sitemap.xml"_s)));
    m_ping.addRoute("/bare/sitemap.xml", redirect(301, u"http://www.site.invalid/www/sitemap.xml"_s));
    m_ping.addRoute("/away/sitemap.xml", redirect(302, u"http://elsewhere.invalid/away/sitemap.xml"_s));
    m_ping.addRoute("/gone/sitemap.xml", redirect(302, u"/missing/sitemap.xml"_s));
    // The server answered 226 to an upload it kept only a part of.
    m_ping.addPage("/short/sitemap.xml", "<?xml");
    // Where the redirects on the site lead, the uploaded file is served.
    m_uploader.during = [&] {
        // Each file of the latest upload is served at the root of the HTTPS server and under /www/
        // on m_ping. This way the https and www redirects both lead to the real content.
        for (const QString& path : m_uploader.requests.last().files) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            secure.addPage("/" + QFileInfo(path).fileName().toLatin1(), bytes, "text/xml");
            m_ping.addPage("/www/" + QFileInfo(path).fileName().toLatin1(), bytes, "text/xml");
        }
    };
    const qint32 site = addSite(3, ftpText(u"1"_s, u"1"_s, u"0"_s));

    struct CheckCase
    {
        QString mainUrl;
        const char* logged; ///< after "<address> = "
        /// The error box's line after "': Error code: "; empty when the check passes.
        const char* error;
    };

    // %1 is replaced with the size of the sitemap just written. The /short/ page serves the 5
    // bytes of "<?xml", so a 226-style partial upload shows up as a 200 with too few bytes.
    const CheckCase kCases[] = {
        {m_ping.url(u"/plain/"_s), "200", ""},
        {u"http://site.invalid/bare/"_s, "200", ""},
        {u"http://site.invalid/away/"_s,
         "302 !",
         "-1302 - Redirect to another site not followed: http://elsewhere.invalid/away/sitemap.xml"},
        {m_ping.url(u"/gone/"_s), "404 !", "-1404 - HTTP-Error 404 Not Found"},
        {m_ping.url(u"/short/"_s),
         "200, the server gives 5 of the file's %1 bytes !",
         "200 - the server gives 5 of the file's %1 bytes"},
    };
    for (const CheckCase& c : kCases) {
        SCOPED_TRACE(c.mainUrl.toStdString());
        // Log and prompts are cleared per case, because each case looks for a single entry.
        m_autoLog.clear();
        m_prompter.requests.clear();
        Connections::execute(u"UPDATE [TAB]Projects SET MainUrl = ? WHERE ProjectId = ?"_s,
                             {c.mainUrl, site});
        m_run.generateSitemap(site, {true, true, true, false, true, false});
        const QString address = c.mainUrl + u"sitemap.xml"_s;
        // The expected size is read from the file written in this case's run.
        const QString size = QString::number(QFileInfo(sitemapOf(site)).size());
        EXPECT_TRUE(
            m_autoLog.contains(address + u" = "_s + QString::fromLatin1(c.logged).replace(u"%1"_s, size)))
            << qPrintable(m_autoLog.join(u'\n'));
        const QString error = QString::fromLatin1(c.error).replace(u"%1"_s, size);
        // A passing check shows no message at all.
        if (error.isEmpty()) {
            EXPECT_TRUE(m_prompter.requests.isEmpty());
            continue;
        }
        ASSERT_EQ(m_prompter.requests.size(), 1);
        EXPECT_EQ(m_prompter.requests[0].text,
                  Translator::text(169) + u"\nERROR checking '"_s + address + u"': Error code: "_s + error);
    }
    // Collects the targets of proxied requests. Only the .invalid hosts were proxied: bare, its
    // www redirect, and away. elsewhere.invalid never appears, because that redirect is not
    // followed.
    QList<QByteArray> proxied;
    for (const TestHttpRequest& request : m_ping.requests()) {
        if (request.viaProxy())
            proxied << request.target;
    }
    EXPECT_EQ(proxied,
              (QList<QByteArray>{"http://site.invalid/bare/sitemap.xml",
                                 "http://www.site.invalid/www/sitemap.xml",
                                 "http://site.invalid/away/sitemap.xml"}));
}

TEST_F(PublishingRunTest, APingThatTimesOutIsLoggedWithTheFetchersCodeAndText)
{
    const qint32 site = addSite(3, ftpText(u"1"_s));
    // A silent route accepts the request but never answers, so the ping can only time out.
    TestHttpRoute silent;
    silent.silent = true;
    m_ping.addRoute(pingPath(u"sitemap.xml.gz"_s), silent);
    // With a one-second timeout, the test waits only about one second for the failure.
    Settings::current().TimeoutSec = 1;
    m_run.generateSitemap(site, {true, true, true, false, true, true});
    const QString request =
        m_ping.url(u"/ping?sitemap="_s) + WebEscape::urlEncode(m_site.url(u"/sitemap.xml.gz"_s));
    // The logged line carries the fetcher's code -103 and its text, including the one-second
    // limit, and ends in " !!".
    EXPECT_TRUE(m_autoLog.contains(
        request + u" = -103 Timeout waiting for answer: 0 - no complete answer within 1 seconds !!"_s))
        << qPrintable(m_autoLog.join(u'\n'));
}

TEST_F(PublishingRunTest, AnEmptyEndpointSendsNothingAsksNothingAndLogsWhy)
{
    Settings::current().SitemapPingUrl.clear();
    const qint32 site = addSite(3, ftpText(u"1"_s));
    // The first answer is used by the first question. The Yes answers the upload question in the
    // second request.
    m_prompter.script({Answer::No, Answer::Yes});
    m_run.generateSitemap(site, {false, true, false, false, false, false});
    EXPECT_TRUE(m_ping.requests().isEmpty());
    // The folder and the upload, then the upload's end; no ping question.
    ASSERT_EQ(m_prompter.requests.size(), 3);
    EXPECT_EQ(m_prompter.requests[1].text, Translator::text(163));
    EXPECT_EQ(m_prompter.requests[2].text, Translator::text(6520));
    // With no ping to ask about, the upload's end is shown with an OK button alone. In the toolbar
    // row, by contrast, it is followed by a separate ping question.
    EXPECT_EQ(m_prompter.requests[2].buttons, Prompt::Buttons::Ok);
    EXPECT_TRUE(m_autoLog.contains(u"No sitemap ping address is set: no ping sent"_s));
}

TEST_F(PublishingRunTest, AFailedPingShowsItsMessageAndOpensTheWebmasterPage)
{
    const qint32 site = addSite(3, ftpText(u"1"_s));
    // m_ping has no page at /gone, so the ping fails with the 404 code shown as (-1404).
    Settings::current().SitemapPingUrl = m_ping.url(u"/gone?sitemap="_s);
    m_run.generateSitemap(site, {true, false, true, false, true, true});
    ASSERT_EQ(m_prompter.requests.size(), 1);
    EXPECT_TRUE(m_prompter.requests[0].text.startsWith(Translator::text(165) + u'\n'
                                                       + m_ping.url(u"/gone?sitemap="_s)));
    // The message ends with the code, a blank line, then text 167.
    EXPECT_TRUE(m_prompter.requests[0].text.endsWith(u"(-1404)\n\n"_s + Translator::text(167)));
    // After a failed ping, the host is asked to open one fixed webmaster page.
    EXPECT_EQ(m_host.pages, QStringList{u"https://www.google.com/webmasters/sitemaps"_s});
}

TEST_F(PublishingRunTest, TheUrlListIsAnnouncedByItsGzipCopyWhenFtpGzIsOn)
{
    const qint32 site = addSite(3, ftpText(u"1"_s));
    ProjectRecord project;
    ASSERT_TRUE(project.load(site));
    // Runs once with the gzip field on, then once with it off. Each run must announce the matching
    // file name.
    for (const bool gzip : {true, false}) {
        setFtp(site, ftpText(u"1"_s, u"1"_s, gzip ? u"1"_s : u"0"_s));
        const QString file = gzip ? u"urllist.txt.gz"_s : u"urllist.txt"_s;
        // The same conversion as pingPath, applied to the URL list's notify endpoint and the
        // list's public address.
        const QByteArray path =
            QUrl(u"http://h/notify?appid=test&url="_s + WebEscape::urlEncode(m_site.url(u"/"_s) + file))
                .toEncoded()
                .mid(8);
        m_ping.addPage(path, "OK");
        m_run.generateUrllist(site, {true, false, true, false, true, true});
        ASSERT_FALSE(m_ping.requests().isEmpty());
        // The last request received must be this run's announcement, whose path holds either the
        // plain or the .gz name.
        EXPECT_EQ(m_ping.requests().last().pathAndQuery(), path);
        // The style sheet is never written beside a URL list.
        EXPECT_FALSE(QFile::exists(QFileInfo(project.urllistFile()).absolutePath() + u"/vqs.xsl"_s));
    }
    // With these flags, no URL list run asks or shows anything.
    EXPECT_TRUE(m_prompter.requests.isEmpty());
}

} // namespace

namespace {

TEST_F(PublishingRunTest, NothingWrittenMeansNothingUploaded)
{
    // With 0 as addSite's first argument the run writes no file, so no upload and no ping follow,
    // even with every step enabled.
    const qint32 site = addSite(0, ftpText(u"1"_s));
    m_run.generateSitemap(site, {true, false, true, false, true, true});
    EXPECT_TRUE(m_uploader.requests.isEmpty());
    EXPECT_TRUE(m_ping.requests().isEmpty());
}

TEST_F(PublishingRunTest, AProjectNamingTheProgramsOwnFilesWritesAndUploadsNothingThere)
{
    struct OwnFileCase
    {
        const char* name;
        QString projectPath;
        QString sitemapFile;
        QString spoiled;
        /// "lnk" in the project folder becomes a link to the projects folder after the path was stored.
        bool linkMadeLater = false;
    };

    const QString data = AppPaths::dataDir();
    // Creates the settings file so that it exists and its bytes can be compared before and after.
    QFile settings(Settings::filePath());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Settings]\n");
    settings.close();
    // Each case aims the sitemap path at the database, the settings file or the queue database by
    // a different route. These include a relative folder, climbing out with "..", leading
    // whitespace, a symlinked folder, and a link created after the path was stored.
    const OwnFileCase cases[] = {
        {"the database, from the data folder",
         u"."_s,
         QFileInfo(m_db.mainPath()).fileName(),
         m_db.mainPath()},
        {"the settings file", u"."_s, u"Quarrimondel.Ini"_s, Settings::filePath()},
        {"out of the project folder",
         QString(),
         u"../../"_s + QFileInfo(m_db.queuePath()).fileName(),
         m_db.queuePath()},
        {"a tab before an absolute path", QString(), u"\t"_s + m_db.mainPath(), m_db.mainPath()},
        {"a blank before a path by a detour",
         u" Projects/../."_s,
         u"Quarrimondel.Ini"_s,
         Settings::filePath()},
        {"a folder linked to the data folder",
         u"Projects/linked"_s,
         QFileInfo(m_db.mainPath()).fileName(),
         m_db.mainPath()},
        {"the database by \"..\" after a link made later",
         QString(),
         u"lnk/../"_s + QFileInfo(m_db.mainPath()).fileName(),
         m_db.mainPath(),
         true},
        {"the settings file by \"..\" after a link made later",
         QString(),
         u"lnk/../Quarrimondel.Ini"_s,
         Settings::filePath(),
         true},
    };
    // Projects/linked points at the data folder, used by the linked-folder case.
    ASSERT_TRUE(QFile::link(data, AppPaths::projectsDir() + u"/linked"_s));
    for (const OwnFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use a project of the same name, so they share a project folder.
        const qint32 site = addSite(2, ftpText(u"1"_s));
        Connections::execute(u"UPDATE Projects SET ProjectPath = ?, SitemapFile = ? WHERE ProjectId = ?"_s,
                             {c.projectPath, c.sitemapFile, site});
        ProjectRecord project;
        ASSERT_TRUE(project.load(site));
        // The projects of the same name share a folder: the link stays there for the next case.
        const QString link = project.projectPath() + u"/lnk"_s;
        // The isSymLink test keeps QFile::link from being called again on a link an earlier case
        // left behind.
        if (c.linkMadeLater && !QFileInfo(link).isSymLink()) {
            ASSERT_TRUE(QFile::link(AppPaths::projectsDir(), link));
        }
        // The protected file's bytes are captured before the run, to prove the run did not change
        // them.
        QFile spoiled(c.spoiled);
        ASSERT_TRUE(spoiled.open(QIODevice::ReadOnly));
        const QByteArray before = spoiled.readAll();
        spoiled.close();
        m_prompter.requests.clear();

        m_run.generateSitemap(site, {true, true, false, false, false, false});

        ASSERT_TRUE(spoiled.open(QIODevice::ReadOnly));
        EXPECT_EQ(spoiled.readAll(), before);
        // The refused target must not get a .gz copy beside it either.
        EXPECT_FALSE(QFileInfo::exists(c.spoiled + u".gz"_s));
        EXPECT_TRUE(m_uploader.requests.isEmpty());
        // The single prompt is the refusal, and it names the protected file.
        ASSERT_EQ(m_prompter.requests.size(), 1);
        EXPECT_TRUE(m_prompter.requests[0].text.contains(QFileInfo(c.spoiled).fileName()));
    }
}

TEST_F(PublishingRunTest, AnotherProjectsFolderIsNeverWrittenInto)
{
    struct FolderCase
    {
        const char* name;
        QString projectPath;
        QString sitemapFile;
        /// The Save dialog's answer; none: the run is unattended.
        std::optional<QString> saved;
        bool written;
    };

    // A name that holds a placeholder's spelling, which the message shows as written.
    const QString otherName = u"Other %3%"_s;
    // The other project is generated unattended first, so its sitemap and .gz copy exist to be
    // compared.
    const qint32 other = addSite(2, ftpText(u"0"_s));
    Connections::execute(u"UPDATE Projects SET ProjectName = ? WHERE ProjectId = ?"_s, {otherName, other});
    m_run.generateSitemap(other, {true, true, false, false, false, false});
    ProjectRecord otherProject;
    ASSERT_TRUE(otherProject.load(other));
    const QString otherFolder = otherProject.projectPath();
    const QString otherSitemap = otherFolder + u"/sitemap.xml"_s;
    const QByteArray sitemapBefore = readFile(otherSitemap);
    const QByteArray gzipBefore = readFile(otherSitemap + u".gz"_s);
    // Without an existing .gz, an unchanged empty read would pass without proving anything.
    ASSERT_FALSE(gzipBefore.isEmpty());

    const FolderCase cases[] = {
        {"a relative path",
         {},
         u"../"_s + QFileInfo(otherFolder).fileName() + u"/sitemap.xml"_s,
         std::nullopt,
         false},
        {"an absolute path", {}, otherSitemap, std::nullopt, false},
        // An existing file there is refused before any question whether to replace it.
        {"the Save dialog", {}, {}, otherSitemap, false},
        {"a folder of its own inside the other's", otherFolder + u"/blog"_s, {}, std::nullopt, true},
        {"the Save dialog on an existing file in a folder of its own inside the other's",
         otherFolder + u"/shop"_s,
         {},
         otherFolder + u"/shop/sitemap.xml"_s,
         true},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 site = addSite(2, ftpText(u"1"_s));
        Connections::execute(u"UPDATE Projects SET ProjectPath = ?, SitemapFile = ? WHERE ProjectId = ?"_s,
                             {c.projectPath, c.sitemapFile, site});
        m_host.saveAnswer = c.saved;
        // Placing a file at the Save answer makes the replace question possible, so a refused case
        // shows that refusal comes first.
        if (c.saved && !QFile::exists(*c.saved)) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(*c.saved).path()));
            writeFile(*c.saved, "earlier");
        }
        m_prompter.requests.clear();
        // Only the case where writing is allowed gets an answer, a Yes to the replace question.
        if (c.saved && c.written)
            m_prompter.script({Answer::Yes}); // to the replace question
        m_uploader.requests.clear();
        m_autoLog.clear();

        // A Save answer needs the all-false flags that show the dialog. Cases without one use the
        // unattended flags.
        m_run.generateSitemap(site,
                              c.saved ? SitemapGenerateFlags{}
                                      : SitemapGenerateFlags{true, true, false, false, false, false});

        EXPECT_EQ(readFile(otherSitemap), sitemapBefore);
        EXPECT_EQ(readFile(otherSitemap + u".gz"_s), gzipBefore);
        if (c.written) {
            if (c.saved) {
                // The first prompt must be the replace question, and the earlier content must be
                // overwritten.
                EXPECT_EQ(m_prompter.requests.value(0).text, PublishHost::replaceQuestion());
                EXPECT_NE(readFile(*c.saved), "earlier");
            } else {
                EXPECT_TRUE(QFile::exists(sitemapOf(site)));
            }
            continue;
        }
        EXPECT_TRUE(m_uploader.requests.isEmpty());
        QString refusal = Translator::text(6376);
        // %1% is replaced first and %2% second, so the "%3%" inside the other project's name stays
        // as written in the expected text.
        refusal.replace(u"%1%"_s, c.saved ? *c.saved : sitemapOf(site)).replace(u"%2%"_s, otherName);
        ASSERT_EQ(m_prompter.requests.size(), 1);
        EXPECT_EQ(m_prompter.requests[0].text, refusal);
        // The unattended run logs the same words.
        EXPECT_EQ(m_autoLog.contains(refusal), !c.saved);
    }
}

TEST_F(PublishingRunTest, ProjectsThatShareAFolderEachPublishTheirFilesThere)
{
    // Adds a project and moves it to the given folder. Its id is returned for pairing.
    const auto withFolder = [this](const QString& folder) {
        const qint32 id = addSite(2, ftpText(u"0"_s));
        Connections::execute(u"UPDATE Projects SET ProjectPath = ? WHERE ProjectId = ?"_s, {folder, id});
        return id;
    };

    const struct
    {
        const char* name;
        std::function<std::pair<qint32, qint32>()> makePair;
    } cases[] = {
        {"a project with a folder of its own and its duplicate",
         [&] {
             // The duplicate made by ProjectCopy keeps the source's folder.
             const qint32 source = withFolder(u"Projects/Shop"_s);
             return std::pair{source, ProjectCopy::run(source)};
         }},
        {"two projects of the same name",
         [&] {
             // Two projects of the same name share a folder without any path being set.
             return std::pair{addSite(2, ftpText(u"0"_s)), addSite(2, ftpText(u"0"_s))};
         }},
        {"a project and its import, the folder taken when asked",
         [&] {
             const qint32 source = withFolder(u"Projects/Exchanged"_s);
             const QString file = output(u"exchange.xml"_s);
             StoreProgress progress;
             EXPECT_TRUE(
                 ProjectExchange::writeExchangeFile(source, file, ExportComplete, false, {}, progress));
             // The Yes answers the import's question about the folder. That question must quote
             // the folder's relative path.
             m_prompter.script({Answer::Yes});
             const qint32 imported = ProjectExchange::importFile(source, file, true, {}, ImportNew);
             EXPECT_TRUE(m_prompter.texts().value(0).contains(u"'Projects/Exchanged'"_s));
             return std::pair{source, imported};
         }},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompter.requests.clear();
        const auto [first, second] = c.makePair();
        // The second project is always created later, so its id is larger.
        ASSERT_GT(second, first);
        // Beside the first project's files, the second's by names of their own.
        Connections::execute(
            u"UPDATE Projects SET SitemapFile = 'second.xml', UrllistFile = 'second.txt' WHERE ProjectId = ?"_s,
            {second});
        ProjectRecord projects[2];
        ASSERT_TRUE(projects[0].load(first));
        ASSERT_TRUE(projects[1].load(second));
        // The pair must really share one folder, otherwise the test would prove nothing.
        ASSERT_EQ(projects[0].projectPath(), projects[1].projectPath());
        // Clears the import's question, so only prompts from publishing are counted.
        m_prompter.requests.clear();

        // For each project in turn, its two files are removed, then regenerated unattended.
        // Sharing the folder must neither block writing nor raise a refusal.
        for (const ProjectRecord& project : projects) {
            const QStringList files = {project.sitemapFile(), project.urllistFile()};
            for (const QString& file : files)
                QFile::remove(file);
            m_run.generateSitemap(project.projectId(), {true, true, false, false, false, false});
            m_run.generateUrllist(project.projectId(), {true, true, false, false, false, false});
            for (const QString& file : files)
                EXPECT_TRUE(QFile::exists(file)) << qPrintable(file);
        }
        EXPECT_TRUE(m_prompter.requests.isEmpty()) << qPrintable(m_prompter.texts().join(u'|'));
    }
}

/// Records what the writer's progress shows.
class ProgressHost final : public StoreHost
{
public:
    // A progress window that appends each call to the host's log, including its own destruction as
    // "closed".
    class Window final : public StoreProgress
    {
    public:
        // Holds the host's log by reference, so the host must outlive every window it opens.
        explicit Window(QStringList& log)
            : m_log(log)
        {
        }

        ~Window() override { m_log << u"closed"_s; }

        Window(const Window&) = delete;
        Window& operator=(const Window&) = delete;

        void setLabel(const QString& text) override { m_log << u"label "_s + text; }

        void setMaximum(qint64 maximum) override { m_log << u"max %1"_s.arg(maximum); }

        void setValue(qint64 value) override { m_log << u"value %1"_s.arg(value); }

    private:
        QStringList& m_log;
    };

    // Logs the open with its caption, then hands back a window that writes into the same log.
    std::unique_ptr<StoreProgress> openProgress(const QString& caption) override
    {
        log << u"open "_s + caption;
        return std::make_unique<Window>(log);
    }

    QStringList log;
};

TEST(HostWriteProgress, ShowsTheWritersProgressInTheHostsWindowButNeverInAuto)
{
    ProcessStateReset reset;
    ProgressHost host;
    // Installs the recording host for the test. It is uninstalled at the end, before the host goes
    // out of scope.
    StoreHost::install(&host);
    for (const bool automated : {false, true}) {
        AppInfo::setAutomated(automated);
        host.log.clear();
        HostWriteProgress progress;
        // As the expected log shows, start's arguments become the caption text, the label text and
        // the maximum.
        progress.start(1, 2, 10);
        progress.value(3);
        progress.label(1);
        // finish destroys the window, which logs "closed".
        progress.finish();
        const QStringList expected = {u"open "_s + Translator::text(1),
                                      u"label "_s + Translator::text(2),
                                      u"max 10"_s,
                                      u"value 3"_s,
                                      u"label "_s + Translator::text(1),
                                      u"closed"_s};
        // When automated, not even the window is opened.
        EXPECT_EQ(host.log, automated ? QStringList() : expected);
    }
    AppInfo::setAutomated(false);
    StoreHost::install(nullptr);
}

} // namespace
