/*
 * Drives uploads and the FTP test window against a local explicit-TLS test server whose
 * certificate fails checks. It then checks three things: the Security Alert question a scripted
 * prompter records, what the answer does to the log-in, and the key pin written into the project's
 * stored FTP settings. Certificates are made once per suite, while each test gets a fresh home
 * folder, database pair and open connections. startServer must run before upload, storedSettings
 * or storedPin, since it inserts the project row and sets m_settings and m_project, which they
 * read.
 */
#include "publish/ui/CertificateQuestion.h"

#include <memory>

#include <QCryptographicHash>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "FtpWindowTestSupport.h"
#include "foundation/AppInfo.h"
#include "foundation/KeyedList.h"
#include "foundation/Translator.h"
#include "publish/FtpLogin.h"
#include "publish/FtpSettings.h"
#include "publish/ProjectPinStore.h"
#include "publish/ui/FtpTestWindow.h"
#include "publish/ui/UploadWindow.h"
#include "store/Connections.h"
#include "store/StoreTestDb.h"
#include "support/FtpTestServer.h"
#include "support/ProcessStateReset.h"
#include "support/RecordingPrompter.h"
#include "support/TestCertificates.h"

using namespace FtpWindowTestSupport;
using Kind = TestCertificates::Kind;

namespace {

// Reads the first certificate in the file and formats its SHA-256 digest as upper-case hex bytes
// joined by colons, so bytes 0xab and 0x01 give "AB:01"; a file holding no certificate gives an
// empty string.
QString fingerprint(const QString& certificateFile)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(certificateFile);
    return certificates.isEmpty()
               ? QString()
               : QString::fromLatin1(
                   certificates.first().digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

/// The lines of the question between text 821 and the certificate's details.
QString checkLines(const QString& question)
{
    // Starts just after the first blank line, skipping the text 821 line and its two newlines; a
    // question with no blank line makes indexOf return -1, so from becomes 1.
    const qsizetype from = question.indexOf(QStringLiteral("\n\n")) + 2;
    // The length runs up to the newline before "Server: ", so the last check line keeps its own
    // newline, as the expected "- ...\n" strings show; without that marker the length is negative
    // and mid returns the rest of the text.
    return question.mid(from, question.indexOf(QStringLiteral("\nServer: ")) - from);
}

/// An FTPS server with a certificate of the test's choice, and a project whose FTP settings point at it.
class CertificateQuestionTest : public ::testing::Test
{
protected:
    // The folder outlives every test of the suite, and each test still asks the maker for a new
    // certificate under its own name.
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<QTemporaryDir>();
        s_certificates = std::make_unique<TestCertificates>(s_folder->filePath(QStringLiteral("tls")));
    }

    // The certificate maker is released before the folder it writes into is removed.
    static void TearDownTestSuite()
    {
        s_certificates.reset();
        s_folder.reset();
    }

    // The database pair must exist before Connections::open, and the main connection must be open
    // for startServer's INSERT and the settings queries.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_db.makePair();
        Connections::open();
        ASSERT_TRUE(Connections::main().isOpen());
    }

    void TearDown() override { Connections::close(); }

    /// Starts the server with a fresh certificate of that kind and stores the project; its certificate.
    QString startServer(Kind kind, const QString& name)
    {
        // Each call makes a new certificate and key of the given kind, so a test that restarts the
        // server gets a new key.
        const TestCertificates::Files files = s_certificates->make(kind, name);
        FtpTestServer::Options options;
        options.mode = FtpTestServer::Mode::Explicit;
        options.home = m_home.path();
        options.password = QStringLiteral("secret");
        options.certificate = files.certificate;
        options.key = files.key;
        EXPECT_TRUE(m_server.start(options)) << qPrintable(m_server.error());
        // Security type 1 is explicit TLS, matching the server's Explicit mode.
        m_settings = settingsText(m_server.port(), QStringLiteral("secret"), 1);
        Connections::execute(QStringLiteral("INSERT INTO [TAB]Projects (ProjectName, MainUrl, FtpSettings) "
                                            "VALUES ('Site', 'http://127.0.0.1/', ?)"),
                             {m_settings});
        // The highest project id is the row just inserted, so after a restart, as in the
        // check-order test, the fixture follows the newest project.
        m_project = Connections::scalar(Connections::main(),
                                        QStringLiteral("SELECT max(ProjectId) FROM [TAB]Projects"))
                        .toInt();
        return files.certificate;
    }

    // Reads the settings text back as the upload left it, so a kept pin shows up here and not in
    // m_settings.
    QString storedSettings() const
    {
        return Connections::scalar(
                   Connections::main(),
                   QStringLiteral("SELECT FtpSettings FROM [TAB]Projects WHERE ProjectId = ?"),
                   {m_project})
            .toString();
    }

    QString storedPin() const
    {
        // The tests expect this value to be empty when no key was kept.
        return FtpSettings(storedSettings()).value(QString::fromLatin1(FtpSettings::kPinKey));
    }

    /// An upload of no files with the settings: a log-in and a log-out; the outcome and the log.
    std::pair<UploadOutcome, QString> upload(const QString& settings, const QString& trusted = {})
    {
        // The pin store is tied to m_project, the row whose settings storedSettings reads back.
        UploadJob job;
        job.settings = std::make_shared<const FtpSettings>(settings);
        job.pins = std::make_shared<ProjectPinStore>(m_project);
        UploadWindow window(job);
        // An empty string leaves the window's trust as it is; otherwise the string names an
        // authority file to trust.
        if (!trusted.isEmpty())
            window.setTrustedCertificates(trusted);
        // The spy is attached before show(), so a finish that comes during showing still reaches
        // it.
        QSignalSpy done(&window, &UploadWindow::uploadFinished);
        window.show();
        // A time-out only fails the expectation; the outcome and log are returned as they stand.
        EXPECT_TRUE(done.wait(kWaitMs));
        // Both the outcome and the log are copied out here, because the window is destroyed when
        // the function returns.
        return {window.outcome(), window.findChild<QPlainTextEdit*>(QStringLiteral("txtLog"))->toPlainText()};
    }

    ProcessStateReset m_reset;
    StoreTestDb m_db;
    RecordingPrompter m_prompter;
    QTemporaryDir m_home;
    FtpTestServer m_server;
    QString m_settings;
    qint32 m_project = 0;
    static inline std::unique_ptr<QTemporaryDir> s_folder;
    static inline std::unique_ptr<TestCertificates> s_certificates;
};

} // namespace

// A self-signed certificate fails only the authority check; Yes lets the log-in go on, and the key
// is kept.
TEST_F(CertificateQuestionTest, YesKeepsTheKeyInTheProjectAndTheNextLogInAsksNothing)
{
    const QString certificate = startServer(Kind::SelfSigned, QStringLiteral("self"));
    m_prompter.script({Prompt::Answer::Yes});

    const auto [outcome, log] = upload(m_settings);

    EXPECT_TRUE(outcome.loggedIn) << qPrintable(log);
    ASSERT_EQ(m_prompter.requests.size(), 1);
    const Prompt::Request& question = m_prompter.requests.first();
    EXPECT_EQ(question.title, QStringLiteral("Security Alert"));
    EXPECT_EQ(question.icon, Prompt::Icon::Warning);
    EXPECT_EQ(question.buttons, Prompt::Buttons::YesNo);
    // The question is text 821, a blank line, the check lines, the certificate details, then two
    // blank lines and text 822.
    EXPECT_TRUE(question.text.startsWith(Translator::text(821) + QStringLiteral("\n\n")))
        << qPrintable(question.text);
    EXPECT_TRUE(question.text.endsWith(QStringLiteral("\n\n\n") + Translator::text(822)));
    // A self-signed certificate names itself as issuer, so the authority check is the only one
    // that fails.
    EXPECT_EQ(checkLines(question.text), QStringLiteral("- Certificate Authority is not trusted\n"));
    for (const QString& detail : {QStringLiteral("Issued to: CN=127.0.0.1"),
                                  QStringLiteral("Issued by: CN=127.0.0.1"),
                                  QStringLiteral("Valid from "),
                                  QStringLiteral("SHA-256 fingerprint: ") + fingerprint(certificate)})
        EXPECT_TRUE(question.text.contains(detail)) << qPrintable(detail);
    // The failed check also goes into the log, along with the banner of a successful log-in.
    EXPECT_TRUE(log.contains(QStringLiteral("WARNING: Certificate Authority is not trusted")));
    EXPECT_TRUE(log.contains(FtpLogin::bannerLine(true)));

    // The project keeps the key beside its other settings.
    const QString pin =
        QStringLiteral("127.0.0.1:%1 ").arg(m_server.port()) + TestCertificates::keyPin(certificate);
    EXPECT_EQ(storedPin(), pin);
    // With the pin removed from both, the stored text equals the inserted one, so keeping the key
    // changed no other setting.
    EXPECT_EQ(FtpSettings(storedSettings()).withPin(QString()).serialText(),
              FtpSettings(m_settings).withPin(QString()).serialText());

    // The second upload uses the stored settings with the pin; the request count stays at 1, so
    // the matching key was taken without asking.
    const auto [again, againLog] = upload(storedSettings());
    EXPECT_TRUE(again.loggedIn) << qPrintable(againLog);
    EXPECT_EQ(m_prompter.requests.size(), 1);
}

TEST_F(CertificateQuestionTest, NoAndTheUnattendedRunRefuseTheCertificate)
{
    startServer(Kind::SelfSigned, QStringLiteral("self"));
    // The first pass is interactive with No scripted; the second is unattended, where no question
    // is asked and the certificate is refused outright.
    for (const bool automated : {false, true}) {
        SCOPED_TRACE(automated);
        AppInfo::setAutomated(automated);
        // Requests from the earlier pass are cleared, so the count holds only this pass.
        m_prompter.requests.clear();
        m_prompter.script({Prompt::Answer::No});

        const auto [outcome, log] = upload(m_settings);

        EXPECT_FALSE(outcome.loggedIn);
        EXPECT_EQ(m_prompter.requests.size(), automated ? 0 : 1);
        EXPECT_TRUE(log.contains(FtpLogin::bannerLine(false))) << qPrintable(log);
        // Only the unattended run logs "Certificate refused"; a No answer does not.
        EXPECT_EQ(log.contains(QStringLiteral("Certificate refused")), automated);
        EXPECT_TRUE(log.contains(QStringLiteral("WARNING: Certificate Authority is not trusted")));
        EXPECT_TRUE(storedPin().isEmpty());
        // No PASS command reached the server, so the password was never sent.
        EXPECT_TRUE(m_server.commands().filter(QStringLiteral("PASS")).isEmpty());
    }
}

TEST_F(CertificateQuestionTest, TheQuestionNamesEachFailedCheckInOrder)
{
    struct Case
    {
        Kind kind;
        const char* name;
        // When set, the window trusts the suite's authority file, so the authority check passes.
        bool trustAuthority;
        // When set, the settings carry a pin for another key at this host and port.
        bool pinOtherKey;
        // The check lines expected, in the order the question lists them.
        const char* checks;
    };

    // For the expired certificate, the date check comes before the authority check.
    const Case kCases[] = {
        {Kind::Expired,
         "expired",
         false,
         false,
         "- Certificate date is invalid\n- Certificate Authority is not trusted\n"},
        {Kind::WrongHost, "wrong-host", true, false, "- Certificate is not made out for 127.0.0.1\n"},
        {Kind::Good, "changed-key", true, true, "- Certificate key is not the one trusted before\n"},
    };
    // A key from a separate good certificate, made once, serves as the key trusted before.
    const QString otherKey =
        TestCertificates::keyPin(s_certificates->make(Kind::Good, QStringLiteral("other")).certificate);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case needs a server with its own certificate, so the server of the previous case is
        // stopped first.
        m_server.stop();
        startServer(c.kind, QString::fromLatin1(c.name));
        m_prompter.requests.clear();
        m_prompter.script({Prompt::Answer::No});
        // The pin names this server's host and port with the other key, so only the key differs.
        const QString settings =
            c.pinOtherKey ? FtpSettings(m_settings)
                                .withPin(QStringLiteral("127.0.0.1:%1 ").arg(m_server.port()) + otherKey)
                                .serialText()
                          : m_settings;

        const auto [outcome, log] =
            upload(settings, c.trustAuthority ? s_certificates->authorityFile() : QString());

        EXPECT_FALSE(outcome.loggedIn);
        ASSERT_EQ(m_prompter.requests.size(), 1) << qPrintable(log);
        EXPECT_EQ(checkLines(m_prompter.requests.first().text), QString::fromLatin1(c.checks));
    }
}

// Given a pin store for the project, the test window asks the same question and keeps the key, but
// unlike the upload window its log has no WARNING line.
TEST_F(CertificateQuestionTest, TheTestWindowAsksTooAndKeepsTheKey)
{
    const QString certificate = startServer(Kind::SelfSigned, QStringLiteral("self"));
    // The test window reads the current FTP settings, which makeCurrent sets from m_settings.
    makeCurrent(m_settings);
    m_prompter.script({Prompt::Answer::Yes});

    FtpTestWindow* window = FtpTestWindow::showTest(
        FtpTestWindow::Modality::Modeless, nullptr, std::make_shared<ProjectPinStore>(m_project));
    QSignalSpy finished(window, &FtpTestWindow::testFinished);
    ASSERT_TRUE(finished.wait(kWaitMs));

    // The first argument of testFinished tells whether the test succeeded.
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(m_prompter.requests.size(), 1);
    const QString log = window->findChild<QPlainTextEdit*>(QStringLiteral("txtLog"))->toPlainText();
    EXPECT_FALSE(log.contains(QStringLiteral("WARNING:"))) << qPrintable(log);
    EXPECT_EQ(storedPin(),
              QStringLiteral("127.0.0.1:%1 ").arg(m_server.port()) + TestCertificates::keyPin(certificate));
    window->close();
    // Deferred deletes run here, so the closed window is gone before the fixture closes the
    // connections.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
