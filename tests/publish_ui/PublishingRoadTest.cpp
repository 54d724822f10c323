/*
 * Runs whole publishing runs and upload commands against the FTP, web and ping servers. It checks
 * the uploaded bytes, the check lines that start with the site's URL in the automation log, and
 * the ping requests. runUnattended switches automated mode on only around the generate call. The
 * other tests use scripted prompter input for the verification and sitemap upload commands, and
 * the last one uploads with no project through a fake wizard page.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include "foundation/AppInfo.h"
#include "foundation/AppPaths.h"
#include "foundation/Files.h"
#include "foundation/Settings.h"
#include "foundation/Translator.h"
#include "foundation/WebEscape.h"
#include "generators/PublishFixture.h"
#include "generators/PublishingRun.h"
#include "publish/FtpForm.h"
#include "publish/FtpSettings.h"
#include "publish/UploadJobs.h"
#include "publish/ui/SitemapFileSource.h"
#include "publish/ui/UploadCommands.h"
#include "publish/ui/WindowUploader.h"
#include "store/Connections.h"
#include "store/ProjectRecord.h"
#include "support/FtpTestServer.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// One wait covers a whole generate, upload, check and ping.
constexpr int kWaitMs = 60000;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as the bytes "<missing>", so a failed comparison shows
    // which side was absent.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

/// The road of a generation against real peers: a pyftpdlib server whose home is the web root that a
/// static web server serves, and the ping server.
class PublishingRoadTest : public PublishTest
{
protected:
    void SetUp() override
    {
        // The base fixture runs first, so m_webRoot exists when it becomes the FTP home.
        PublishTest::SetUp();
        FtpTestServer::Options options;
        options.home = m_webRoot.path();
        ASSERT_TRUE(m_ftp.start(options)) << qPrintable(m_ftp.error());
    }

    QString ftpSettings(const QString& password, bool gzip = true) const
    {
        return m_ftp.projectSettings(password, true, gzip);
    }

    /// The unattended run's call.
    void runUnattended(qint32 site, bool urlList = false)
    {
        AppInfo::setAutomated(true);
        const SitemapGenerateFlags flags{true, true, false, false, false, false};
        if (urlList)
            m_run.generateUrllist(site, flags);
        else
            m_run.generateSitemap(site, flags);
        // Automated mode is switched off again, so later steps of a test ask their questions as
        // usual.
        AppInfo::setAutomated(false);
    }

    /// The request's path and query as the ping server reads it (the HTTP stack sends "%2E" as ".").
    static QByteArray arrived(const QString& request)
    {
        return QUrl(request).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    }

    QStringList checkLines() const
    {
        QStringList lines;
        // Only lines that start with the site's root URL are kept; these are the check lines.
        for (const QString& line : m_autoLog)
            if (line.startsWith(m_site.url(u"/"_s)))
                lines << line;
        return lines;
    }

    FtpTestServer m_ftp;
    WindowUploader m_uploader;
    // m_run is built from m_uploader, which must be declared first, since members are built in
    // declaration order.
    PublishingRun m_run{m_uploader};
};

TEST_F(PublishingRoadTest, FilesGoUpByteEqualEachIsCheckedAndThePingArrives)
{
    const qint32 site = addSite(5, ftpSettings(u"secret"_s));
    ProjectRecord project;
    ASSERT_TRUE(project.load(site));
    const QString local = project.sitemapFile();
    // The ping address carries the gzip sitemap's URL encoded, and the ping server gets the page
    // under the form it will read.
    const QString ping =
        m_ping.url(u"/ping?sitemap="_s) + WebEscape::urlEncode(m_site.url(u"/sitemap.xml.gz"_s));
    m_ping.addPage(arrived(ping), "OK");

    runUnattended(site);

    // Each of the three files on the web root must equal, byte for byte, the copy beside the
    // project's sitemap file.
    for (const QString& name : {u"sitemap.xml"_s, u"sitemap.xml.gz"_s, u"vqs.xsl"_s}) {
        SCOPED_TRACE(qPrintable(name));
        EXPECT_EQ(fileBytes(m_webRoot.filePath(name)),
                  fileBytes(QDir(QFileInfo(local).absolutePath()).filePath(name)));
    }
    const QStringList checks = checkLines();
    ASSERT_EQ(checks.size(), 2) << qPrintable(m_autoLog.join(u'\n'));
    // A check line is a URL, " = 200 / ", any text, and a time as HH:MM UTC.
    const QRegularExpression checked(u"^\\S+ = 200 / .+ \\d\\d:\\d\\d UTC$"_s);
    for (const QString& line : checks)
        EXPECT_TRUE(checked.match(line).hasMatch()) << qPrintable(line);
    // The upload's own log went into the automation log.
    EXPECT_TRUE(m_autoLog.contains(u"FTP: "_s + local));
    EXPECT_TRUE(std::any_of(m_autoLog.begin(), m_autoLog.end(), [](const QString& line) {
        return line.startsWith(u"FTP Connection "_s);
    }));
    ASSERT_EQ(m_ping.requests().size(), 1);
    EXPECT_EQ(m_ping.requests()[0].pathAndQuery(), arrived(ping));
    EXPECT_TRUE(m_autoLog.contains(ping + u" = 200"_s));
    // urlEncode escapes the dots and the colon too, so the host and port show as
    // 127%2E0%2E0%2E1%3A.
    EXPECT_TRUE(ping.contains(u"127%2E0%2E0%2E1%3A"_s));
}

TEST_F(PublishingRoadTest, AFileMissingOnTheWebServerFailsTheCheckAndStopsThePing)
{
    const qint32 site = addSite(3, ftpSettings(u"secret"_s, false));
    // Pointing the main URL at /old/, where no file is served, makes the check of sitemap.xml get
    // 404.
    Connections::execute(u"UPDATE [TAB]Projects SET MainUrl = ? WHERE ProjectId = ?"_s,
                         {m_site.url(u"/old/"_s), site});
    runUnattended(site);
    // The only check line is the 404, and no ping is sent, yet the upload still put sitemap.xml on
    // the web root.
    EXPECT_EQ(checkLines(), QStringList{m_site.url(u"/old/sitemap.xml = 404 !"_s)});
    EXPECT_TRUE(m_ping.requests().isEmpty());
    EXPECT_TRUE(QFile::exists(m_webRoot.filePath(u"sitemap.xml"_s)));
}

TEST_F(PublishingRoadTest, AWrongPasswordChecksNothingAndPingsNothing)
{
    const qint32 site = addSite(3, ftpSettings(u"wrong"_s));
    runUnattended(site);
    EXPECT_TRUE(checkLines().isEmpty()) << qPrintable(m_autoLog.join(u'\n'));
    EXPECT_TRUE(m_ping.requests().isEmpty());
    // A failed log-in leaves text 6521 in the automation log.
    EXPECT_TRUE(m_autoLog.contains(Translator::text(6521)));
}

TEST_F(PublishingRoadTest, TheUrlListIsAnnouncedByItsGzipCopy)
{
    const qint32 site = addSite(3, ftpSettings(u"secret"_s));
    // The URL list is announced through the notify address with the URL of its gzip copy.
    const QString notify =
        m_ping.url(u"/notify?appid=test&url="_s) + WebEscape::urlEncode(m_site.url(u"/urllist.txt.gz"_s));
    m_ping.addPage(arrived(notify), "OK");
    runUnattended(site, true);
    EXPECT_EQ(checkLines().size(), 2);
    ASSERT_EQ(m_ping.requests().size(), 1);
    EXPECT_EQ(m_ping.requests()[0].pathAndQuery(), arrived(notify));
    // A URL-list run puts no vqs.xsl on the web root.
    EXPECT_FALSE(QFile::exists(m_webRoot.filePath(u"vqs.xsl"_s)));
}

TEST_F(PublishingRoadTest, AnEmptyPingAddressSendsNoRequestAndSaysSo)
{
    // With the ping address cleared, the run still checks its files and logs that no ping was
    // sent.
    Settings::current().SitemapPingUrl.clear();
    const qint32 site = addSite(3, ftpSettings(u"secret"_s));
    runUnattended(site);
    EXPECT_EQ(checkLines().size(), 2);
    EXPECT_TRUE(m_ping.requests().isEmpty());
    EXPECT_TRUE(m_autoLog.contains(u"No sitemap ping address is set: no ping sent"_s));
}

/// The project's files as the shell names them.
class ListedFiles final : public SitemapFileSource
{
public:
    // Ignores the project id and returns the listed files as set.
    QStringList sitemapFiles(qint32) override { return files; }

    QStringList files;
};

TEST_F(PublishingRoadTest, VerificationAndTestUploadsWriteTheirFilesAndPutThem)
{
    const qint32 site = addSite(1, ftpSettings(u"secret"_s));
    ProjectRecord project;
    ASSERT_TRUE(project.load(site));
    const QString folder = project.projectPath();

    // A command that opened no window fails the expectation and gives a default outcome; otherwise
    // the window is waited on, its outcome read, and the window closed.
    const auto waitFor = [](const UploadStarted& started) {
        EXPECT_NE(started.window, nullptr);
        if (!started.window)
            return UploadOutcome{};
        QSignalSpy done(started.window, &UploadWindow::uploadFinished);
        EXPECT_TRUE(done.wait(kWaitMs));
        const UploadOutcome outcome = started.window->outcome();
        started.window->close();
        return outcome;
    };

    // Google: a refused name is asked again.
    m_prompter.scriptInput(u"google.txt"_s);
    m_prompter.scriptInput(u"google42.html"_s);
    UploadOutcome outcome = waitFor(UploadCommands::uploadVerifyGoogle(site));
    EXPECT_TRUE(outcome.loggedIn);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_EQ(fileBytes(m_webRoot.filePath(u"google42.html"_s)), fileBytes(folder + u"/google42.html"_s));
    EXPECT_EQ(m_prompter.texts().mid(0, 3),
              QStringList({Translator::text(660), Translator::text(661), Translator::text(660)}));

    // Yahoo!: a doubtful name taken with Yes gets the text form; a name with a folder part is refused.
    m_prompter.requests.clear();
    // The name with a folder part is refused, so no x.txt reaches the web root; y.xml then needs a
    // Yes.
    m_prompter.scriptInput(u"y/../x.txt"_s);
    m_prompter.scriptInput(u"y.xml"_s);
    m_prompter.script({Prompt::Answer::Ok, Prompt::Answer::Yes}); // the refusal, then the question
    m_prompter.scriptInput(u"KEY42"_s);
    outcome = waitFor(UploadCommands::uploadVerifyYahoo(site));
    EXPECT_EQ(outcome.failures, 0);
    // The text form holds the typed key followed by CRLF.
    EXPECT_EQ(fileBytes(m_webRoot.filePath(u"y.xml"_s)), "KEY42\r\n");
    EXPECT_FALSE(QFile::exists(m_webRoot.filePath(u"x.txt"_s)));
    // Of the five requests, the second is text 661, and the fourth adds text 3 after a blank line
    // and defaults to No.
    ASSERT_EQ(m_prompter.requests.size(), 5);
    EXPECT_EQ(m_prompter.requests[1].text, Translator::text(661));
    EXPECT_EQ(m_prompter.requests[3].text, Translator::text(661) + u"\n\n"_s + Translator::text(3));
    EXPECT_EQ(m_prompter.requests[3].defaultAnswer, Prompt::Answer::No);

    // The test upload: "$test.xml" and its gzip copy, nothing else.
    ListedFiles source;
    // A test upload ignores the listed files and puts only "$test.xml" and its gzip copy.
    outcome = waitFor(UploadCommands::uploadSitemaps(site, true, source));
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_EQ(fileBytes(m_webRoot.filePath(u"$test.xml"_s)), fileBytes(folder + u"/$test.xml"_s));
    EXPECT_EQ(fileBytes(m_webRoot.filePath(u"$test.xml.gz"_s)), fileBytes(folder + u"/$test.xml.gz"_s));

    // "Upload sitemap.xml/.gz now": the project's own files that exist.
    ASSERT_TRUE(Files::writeText(folder + u"/own.xml"_s, u"<own/>"_s));
    // own.xml.gz is listed but never written; only own.xml is checked on the server.
    source.files = {folder + u"/own.xml"_s, folder + u"/own.xml.gz"_s};
    outcome = waitFor(UploadCommands::uploadSitemaps(site, false, source));
    EXPECT_EQ(outcome.failures, 0);
    // The server copy holds the written text followed by CRLF.
    EXPECT_EQ(fileBytes(m_webRoot.filePath(u"own.xml"_s)), "<own/>\r\n");
}

} // namespace

namespace {

/// The wizard's FTP page.
class WizardPage final : public FtpForm
{
public:
    FtpFormValues values() const override { return m_values; }

    void show(const FtpFormValues& values) override { m_values = values; }

    QString settingsText() const override { return m_text; }

    void setSettingsText(const QString& text) override { m_text = text; }

    // The fields are public so the test can fill in the page as a user would.
    FtpFormValues m_values;
    QString m_text;
};

TEST_F(PublishingRoadTest, WithoutAProjectTheFileAndLogGoToThePrivateFolderAndTheWindowClosesItself)
{
    WizardPage page;
    page.m_values.ftpOn = true;
    page.m_values.host = u"127.0.0.1"_s;
    page.m_values.port = QString::number(m_ftp.port());
    page.m_values.username = u"user"_s;
    page.m_values.password = PasswordEntry::typedText(u"secret"_s);
    // The page's values must give a non-empty settings text, or the upload would have no settings
    // to use.
    ASSERT_FALSE(FtpSettings::fromForm(page).serialText.isEmpty());

    m_prompter.scriptInput(u"y_key.html"_s);
    m_prompter.scriptInput(u"K9"_s);
    // Site -1 means no project.
    const UploadStarted started = UploadCommands::uploadVerifyYahoo(-1);

    // With no project the command runs to its end before returning: finished is set, no window is
    // left, and the outcome is filled in.
    EXPECT_TRUE(started.finished);
    EXPECT_EQ(started.window, nullptr);
    EXPECT_TRUE(started.outcome.loggedIn);
    EXPECT_EQ(started.outcome.failures, 0);
    const QString folder = UploadJobs::noProjectFolder();
    EXPECT_TRUE(folder.startsWith(AppPaths::dataDir()));
    // Neither group nor others may read the private folder.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    EXPECT_EQ(QFileInfo(started.logFile).absolutePath(), folder);
    EXPECT_EQ(fileBytes(m_webRoot.filePath(u"y_key.html"_s)), fileBytes(folder + u"/y_key.html"_s));
    // The page holds the typed key inside an HTML comment.
    EXPECT_TRUE(fileBytes(folder + u"/y_key.html"_s).contains("<!-- K9 -->"));
}

} // namespace
