/*
 * Tests FtpClient and FtpLogin against the test FTP server, and against vsftpd where it is
 * installed. Session plays a window: it logs in through FtpLogin with serialised settings, then
 * starts one client step at a time and waits for finished. It records every log line and progress
 * text. settingsText and proxySettingsText build the settings, and the fixture makes one test
 * authority and good certificate for the suite. Covered are plain, explicit and implicit TLS,
 * certificate pins, client certificates, proxy kinds, aborts, stalls, time-outs, dropped
 * connections and a server that keeps less than it confirmed.
 */
#include "publish/FtpClient.h"

#include <memory>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "foundation/EventLoopWait.h"
#include "foundation/KeyedList.h"
#include "foundation/SecretBox.h"
#include "foundation/Translator.h"
#include "publish/FtpLogin.h"
#include "publish/FtpSettings.h"
#include "support/FtpTestServer.h"
#include "support/TestCertificates.h"
#include "support/VsftpdTestServer.h"

namespace {

// Upper bound for any one log-in or step; a step that passes it counts as failed.
constexpr int kWaitMs = 30000;
// Checked against the server's commands and the logs: it must reach the one and never the other.
const QString kPassword = QStringLiteral("s3cret-pw");

/// A session as a window runs it: the log-in sequence, then client operations, every line recorded.
class Session
{
public:
    // Only the log-in's lines also go to sessionLines, so tests can look at the log-in apart from
    // later steps.
    Session()
    {
        QObject::connect(&client, &FtpClient::logLine, [this](const QString& line) { lines << line; });
        QObject::connect(
            &client, &FtpClient::progress, [this](const FtpProgress& step) { progressTexts << step.text; });
    }

    // finished may already have come within start(), so the spy is looked at before waiting. The
    // first argument says whether the log-in succeeded, and a wait that runs out also returns
    // false.
    bool login(const QString& settingsText)
    {
        FtpLogin login(client, std::make_shared<const FtpSettings>(settingsText));
        QObject::connect(&login, &FtpLogin::logLine, [this](const QString& line) {
            lines << line;
            sessionLines << line;
        });
        QSignalSpy done(&login, &FtpLogin::finished);
        login.start();
        if (done.isEmpty() && !done.wait(kWaitMs))
            return false;
        return done.first().first().toBool();
    }

    // Same pattern as login; a step that never ends becomes a failed result with error -1 and its
    // own text.
    template <typename Start> FtpResult run(Start start)
    {
        QSignalSpy done(&client, &FtpClient::finished);
        start();
        if (done.isEmpty() && !done.wait(kWaitMs))
            return {false, -1, QStringLiteral("no end within the wait"), QString()};
        return done.first().first().value<FtpResult>();
    }

    // Used both in failure messages and to prove a password never reached a log line or progress
    // text.
    QString allText() const { return (lines + progressTexts).join(QLatin1Char('\n')); }

    FtpClient client;
    QStringList lines;
    QStringList sessionLines;
    QStringList progressTexts;
};

// Type 0, 1 and 2 go with the plain, explicit and implicit server modes in the tests. The password
// is stored protected with SecretBox, as in saved settings.
QString settingsText(quint16 port, int type, bool active, const QString& password = kPassword)
{
    KeyedList list;
    list.add(QStringLiteral("FtpOn"), QStringLiteral("1"));
    list.add(QStringLiteral("FtpActive"), active ? QStringLiteral("1") : QStringLiteral("0"));
    list.add(QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    list.add(QStringLiteral("Port"), QString::number(port));
    list.add(QStringLiteral("Type"), QString::number(type));
    list.add(QStringLiteral("Username"), QStringLiteral("user"));
    list.add(QStringLiteral("Password"), SecretBox::protect(password));
    return list.serialText();
}

/// The account "user" on far.example, reached through the proxy kind on 127.0.0.1 as "proxyuser".
QString proxySettingsText(quint16 proxyPort, int kind)
{
    // Starts from direct settings on port 21; the Host added next is the one used, as the proxy
    // tests' first log line "Connecting to far.example..." shows.
    KeyedList settings;
    settings.setSerialText(settingsText(21, 0, false));
    settings.add(QStringLiteral("Host"), QStringLiteral("far.example"));
    settings.add(QStringLiteral("ProxyHost"), QStringLiteral("127.0.0.1"));
    settings.add(QStringLiteral("ProxyPort"), QString::number(proxyPort));
    settings.add(QStringLiteral("ProxyUsername"), QStringLiteral("proxyuser"));
    settings.add(QStringLiteral("ProxyPassword"), SecretBox::protect(QStringLiteral("proxy-pw")));
    settings.add(QStringLiteral("ProxyType"), QString::number(kind));
    return settings.serialText();
}

/// How a step is ended before its reply came.
enum class End
{
    Abort,   ///< the user's Abort, a second in
    Stall,   ///< the client's stall watch, after a second without progress (puts only)
    TimeOut, ///< the reply time-out, a second
};

/// The server's reply is held this long: past every `End`.
constexpr int kHoldMs = 2500;

/// Sets the session's limits for ending a step as `end` says.
void limitFor(Session& session, End end)
{
    // Only the stall case gets a one-second stall limit; otherwise it is set to 60 s, far past
    // every hold.
    session.client.setStallLimitMs(end == End::Stall ? 1000 : 60000);
    // Without the time-out case the session keeps the 10 s set in session().
    if (end == End::TimeOut)
        session.client.setTimeoutMs(1000);
}

/// Runs the step; for `End::Abort` with Abort pressed a second in.
template <typename Start> FtpResult endEarly(Session& session, End end, Start start)
{
    // The abort timer lives on the client, so it is dropped with it.
    if (end == End::Abort)
        QTimer::singleShot(1000, &session.client, [&session] { session.client.abort(); });
    return session.run(start);
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // A missing file reads as "<missing>", so it never passes for an empty or matching file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class FtpClientTest : public ::testing::Test
{
protected:
    // The temporary folder, the authority and the good certificate are made once for the whole
    // suite.
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<QTemporaryDir>();
        s_certificates = std::make_unique<TestCertificates>(s_folder->filePath(QStringLiteral("tls")));
        s_good = s_certificates->make(TestCertificates::Kind::Good, QStringLiteral("good"));
    }

    // The certificates go before the folder they live in.
    static void TearDownTestSuite()
    {
        s_certificates.reset();
        s_folder.reset();
    }

    // Each test gets its own server home with an htdocs folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(QDir(m_home.path()).mkpath(QStringLiteral("site/htdocs")));
    }

    QString serverHome() const { return m_home.filePath(QStringLiteral("site")); }

    FtpTestServer::Options options(FtpTestServer::Mode mode) const
    {
        FtpTestServer::Options options;
        options.mode = mode;
        options.home = serverHome();
        options.password = kPassword;
        // Only the TLS modes get the good certificate and key.
        if (mode == FtpTestServer::Mode::Explicit || mode == FtpTestServer::Mode::Implicit) {
            options.certificate = s_good.certificate;
            options.key = s_good.key;
        }
        return options;
    }

    /// A session that trusts the test authority.
    std::unique_ptr<Session> session() const
    {
        // Trusting the test authority lets the good certificate pass without a pin; 10 s is the
        // default reply time-out here.
        auto made = std::make_unique<Session>();
        made->client.setTrustedCertificates(s_certificates->authorityFile());
        made->client.setTimeoutMs(10000);
        return made;
    }

    QString writeLocal(const QString& name, const QByteArray& bytes) const
    {
        const QString path = m_home.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    QTemporaryDir m_home;
    static inline std::unique_ptr<QTemporaryDir> s_folder;
    static inline std::unique_ptr<TestCertificates> s_certificates;
    static inline TestCertificates::Files s_good;
};

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run.
    QRandomGenerator generator(4711);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    // Line ends an ASCII transfer would change.
    bytes.replace(0, 6, QByteArray("\r\n\n\r\x1a\0", 6));
    return bytes;
}

} // namespace

TEST_F(FtpClientTest, UploadsArriveByteForByteInEverySecurityMode)
{
    struct Case
    {
        FtpTestServer::Mode mode;
        int type;
        bool active;
        bool fallbackLogged;
    };

    // Active mode only leaves passive behind with plain FTP: with TLS the client falls back and
    // logs it.
    const Case kCases[] = {
        {FtpTestServer::Mode::Plain, 0, false, false},
        {FtpTestServer::Mode::Plain, 0, true, false},
        {FtpTestServer::Mode::Explicit, 1, false, false},
        {FtpTestServer::Mode::Explicit, 1, true, true},
        {FtpTestServer::Mode::Implicit, 2, false, false},
        {FtpTestServer::Mode::Implicit, 2, true, true},
    };
    // An odd size, 700 KiB plus 3, so the last block is partial.
    const QByteArray big = randomBytes(700 * 1024 + 3);
    const QString bigFile = writeLocal(QStringLiteral("sitemap.xml.gz"), big);
    const QString emptyFile = writeLocal(QStringLiteral("empty.txt"), QByteArray());
    for (const Case& c : kCases) {
        // The trace reads type times ten plus active, for example 21 for implicit TLS, active.
        SCOPED_TRACE(c.type * 10 + int(c.active));
        // Each case starts from an empty server home.
        QDir(serverHome()).removeRecursively();
        QDir().mkpath(serverHome() + QStringLiteral("/htdocs"));
        FtpTestServer server;
        ASSERT_TRUE(server.start(options(c.mode))) << qPrintable(server.error());
        auto s = session();

        ASSERT_TRUE(s->login(settingsText(server.port(), c.type, c.active))) << qPrintable(s->allText());
        // A successful log-in ends with text 293 between "***" marks.
        EXPECT_EQ(s->sessionLines.last(),
                  QStringLiteral("*** ") + Translator::text(293) + QStringLiteral(" ***"));
        ASSERT_TRUE(s->run([&] { s->client.changeDirectory(QStringLiteral("htdocs")); }).ok)
            << qPrintable(s->allText());
        const FtpResult first = s->run([&] { s->client.put(QStringLiteral("sitemap.xml.gz"), bigFile); });
        ASSERT_TRUE(first.ok) << qPrintable(first.errorText + s->allText());
        ASSERT_TRUE(s->run([&] { s->client.put(QStringLiteral("empty.txt"), emptyFile); }).ok)
            << qPrintable(s->allText());
        EXPECT_TRUE(s->run([&] { s->client.logout(); }).ok) << qPrintable(s->allText());

        EXPECT_TRUE(readBytes(serverHome() + QStringLiteral("/htdocs/sitemap.xml.gz")) == big);
        EXPECT_TRUE(readBytes(serverHome() + QStringLiteral("/htdocs/empty.txt")).isEmpty());
        const QStringList commands = server.commands();
        // Exactly one USER: the whole session ran on one log-in.
        EXPECT_EQ(commands.filter(QStringLiteral("USER")).size(), 1)
            << qPrintable(commands.join(QLatin1Char('\n')));
        EXPECT_TRUE(commands.contains(QStringLiteral("QUIT")));
        // PORT or EPRT is sent only for active plain FTP.
        EXPECT_EQ(commands.filter(QRegularExpression(QStringLiteral("^(PORT|EPRT)"))).isEmpty(),
                  !c.active || c.type != 0);
        EXPECT_EQ(s->allText().contains(QStringLiteral("using passive")), c.fallbackLogged);
        // The password reaches the server and no log.
        EXPECT_TRUE(commands.contains(QStringLiteral("PASS ") + kPassword));
        EXPECT_FALSE(s->allText().contains(kPassword));
        // The log shows the password masked as "PASS ****".
        EXPECT_TRUE(s->allText().contains(QStringLiteral("PASS ****")));
        // The log-out closes the client.
        EXPECT_EQ(s->client.state(), FtpClient::State::Closed);
    }
}

/// vsftpd as a second FTPS implementation: anonymous uploads with TLS forced.
TEST_F(FtpClientTest, UploadsToVsftpdArriveByteForByte)
{
    const QString reason = VsftpdTestServer::unavailableReason();
    // The test is skipped with the reason where vsftpd cannot run.
    if (!reason.isEmpty())
        GTEST_SKIP() << qPrintable(reason);
    const QByteArray bytes = randomBytes(300 * 1024 + 7);
    const QString local = writeLocal(QStringLiteral("sitemap1.xml.gz"), bytes);

    struct Case
    {
        bool implicitTls;
        bool active;
    };

    const Case kCases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    int round = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.implicitTls) * 10 + int(c.active));
        // Each case gets its own server folder, so no file carries over.
        const QString folder = m_home.filePath(QStringLiteral("vsftpd%1").arg(++round));
        VsftpdTestServer server;
        ASSERT_TRUE(server.start({c.implicitTls, folder, s_good.certificate, s_good.key}))
            << qPrintable(server.error());
        KeyedList settings;
        settings.setSerialText(settingsText(server.port(), c.implicitTls ? 2 : 1, c.active));
        // Anonymous with an empty password replaces the values from settingsText.
        settings.add(QStringLiteral("Username"), QStringLiteral("anonymous"));
        settings.add(QStringLiteral("Password"), QString());
        auto s = session();

        ASSERT_TRUE(s->login(settings.serialText())) << qPrintable(s->allText());
        ASSERT_TRUE(s->run([&] { s->client.changeDirectory(QStringLiteral("up")); }).ok)
            << qPrintable(s->allText());
        ASSERT_TRUE(s->run([&] { s->client.put(QStringLiteral("sitemap1.xml.gz"), local); }).ok)
            << qPrintable(s->allText());
        EXPECT_TRUE(s->run([&] { s->client.logout(); }).ok) << qPrintable(s->allText());

        // Uploads land under the server folder's "root/up".
        EXPECT_TRUE(readBytes(folder + QStringLiteral("/root/up/sitemap1.xml.gz")) == bytes);
        // vsftpd always runs TLS here, so every active case falls back to passive and logs it.
        EXPECT_EQ(s->allText().contains(QStringLiteral("using passive")), c.active);
    }
}

TEST_F(FtpClientTest, RefusedLogInsFailWithTheFailureBanner)
{
    FtpTestServer plain;
    ASSERT_TRUE(plain.start(options(FtpTestServer::Mode::Plain))) << qPrintable(plain.error());
    // A failed log-in ends with text 292 between "***" marks.
    const QString failed = QStringLiteral("*** ") + Translator::text(292) + QStringLiteral(" ***");

    // A wrong password.
    auto wrong = session();
    EXPECT_FALSE(wrong->login(settingsText(plain.port(), 0, false, QStringLiteral("wrong"))));
    // A wrong password gives one "Error on Login: 67" line.
    EXPECT_TRUE(wrong->sessionLines.filter(QStringLiteral("Error on Login: 67 - ")).size() == 1)
        << qPrintable(wrong->allText());
    EXPECT_EQ(wrong->sessionLines.last(), failed);
    EXPECT_EQ(wrong->client.state(), FtpClient::State::Closed);

    // Explicit TLS asked of a server without it: nothing goes out in clear text.
    const int before = int(plain.commands().size());
    auto clearOnly = session();
    EXPECT_FALSE(clearOnly->login(settingsText(plain.port(), 1, false)));
    EXPECT_EQ(clearOnly->sessionLines.last(), failed);
    const QStringList later = plain.commands().mid(before);
    // The refused TLS upgrade stops the log-in before USER or PASS goes out.
    EXPECT_TRUE(later.filter(QRegularExpression(QStringLiteral("^(USER|PASS)"))).isEmpty())
        << qPrintable(later.join(QLatin1Char('\n')));
}

TEST_F(FtpClientTest, ControlCharacterInAFieldSendsNothing)
{
    FtpTestServer server;
    ASSERT_TRUE(server.start(options(FtpTestServer::Mode::Plain))) << qPrintable(server.error());

    struct Case
    {
        const char* key;
        const char* value;
    };

    const Case kCases[] = {
        {"Username", "user\r\nDELE sitemap.xml"}, {"Password", "pw\nSITE x"}, {"Directory", "htdocs\rRMD x"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        KeyedList list;
        list.setSerialText(settingsText(server.port(), 0, false));
        const QString value = QString::fromLatin1(c.value);
        list.add(QString::fromLatin1(c.key),
                 QString::fromLatin1(c.key) == QStringLiteral("Password") ? SecretBox::protect(value)
                                                                          : value);
        auto s = session();
        QSignalSpy states(&s->client, &FtpClient::stateChanged);

        EXPECT_FALSE(s->login(list.serialText()));

        // The log-in writes only the setting's name and the failure banner: the value itself is
        // never logged.
        EXPECT_EQ(s->sessionLines,
                  (QStringList{QStringLiteral("Error on Login: the setting ") + QString::fromLatin1(c.key)
                                   + QStringLiteral(" holds a control character"),
                               QStringLiteral("*** ") + Translator::text(292) + QStringLiteral(" ***")}));
        // No state change: the client never started to connect.
        EXPECT_TRUE(states.isEmpty());
    }
    // Across all three cases, the server received nothing.
    EXPECT_TRUE(server.commands().isEmpty());
}

TEST_F(FtpClientTest, SilentServerTimesOut)
{
    FtpTestServer silent;
    ASSERT_TRUE(silent.start(options(FtpTestServer::Mode::Silent))) << qPrintable(silent.error());
    auto s = session();
    // Half a second against a server that never replies.
    s->client.setTimeoutMs(500);

    EXPECT_FALSE(s->login(settingsText(silent.port(), 0, false)));

    // The time-out gives one "Error on Login: 28" line.
    EXPECT_EQ(s->sessionLines.filter(QStringLiteral("Error on Login: 28 - ")).size(), 1)
        << qPrintable(s->allText());
}

/// A doubtful certificate fails unless the project pins its key for that server; a pin that no longer
/// matches the key fails even a good certificate.
TEST_F(FtpClientTest, CertificatesPassTheirChecksOrAPinForThatServer)
{
    enum class Pin
    {
        None,
        Right,
        RightKeyOtherPort,
        ChangedKey,
    };

    struct Case
    {
        TestCertificates::Kind kind;
        const char* name;
        Pin pin;
        int error; // 0: the log-in succeeds
    };

    using Kind = TestCertificates::Kind;
    // Without a pin, only the good certificate passes (error 60 otherwise). A matching pin for
    // this host and port passes any of them. A pin for another port does not apply, and a pin of
    // another key fails even the good one (error 90).
    const Case kCases[] = {
        {Kind::Good, "good", Pin::None, 0},
        {Kind::Good, "good", Pin::Right, 0},
        {Kind::Good, "good", Pin::ChangedKey, 90},
        {Kind::Expired, "expired", Pin::None, 60},
        {Kind::Expired, "expired", Pin::Right, 0},
        {Kind::Expired, "expired", Pin::ChangedKey, 90},
        {Kind::SelfSigned, "self-signed", Pin::None, 60},
        {Kind::SelfSigned, "self-signed", Pin::Right, 0},
        {Kind::SelfSigned, "self-signed", Pin::RightKeyOtherPort, 60},
        {Kind::SelfSigned, "self-signed", Pin::ChangedKey, 90},
        {Kind::WrongHost, "wrong-host", Pin::None, 60},
        {Kind::WrongHost, "wrong-host", Pin::Right, 0},
        {Kind::WrongHost, "wrong-host", Pin::ChangedKey, 90},
    };
    // A second good certificate's key gives a pin that matches none of the servers.
    const QString otherKey =
        TestCertificates::keyPin(s_certificates->make(Kind::Good, QStringLiteral("other")).certificate);
    for (const Case& c : kCases) {
        SCOPED_TRACE(
            QStringLiteral("%1 pin %2").arg(QString::fromLatin1(c.name)).arg(int(c.pin)).toStdString());
        const TestCertificates::Files files = s_certificates->make(c.kind, QString::fromLatin1(c.name));
        FtpTestServer::Options serverOptions = options(FtpTestServer::Mode::Explicit);
        serverOptions.certificate = files.certificate;
        serverOptions.key = files.key;
        FtpTestServer server;
        ASSERT_TRUE(server.start(serverOptions)) << qPrintable(server.error());
        KeyedList settings;
        settings.setSerialText(settingsText(server.port(), 1, false));
        // The pin is "host:port" and a space, then the key, stored under FtpSettings::kPinKey.
        const QString key = c.pin == Pin::ChangedKey ? otherKey : TestCertificates::keyPin(files.certificate);
        // One port up, so the pin names a server that is not this one.
        const int pinnedPort = c.pin == Pin::RightKeyOtherPort ? server.port() + 1 : server.port();
        if (c.pin != Pin::None)
            settings.add(QString::fromLatin1(FtpSettings::kPinKey),
                         QStringLiteral("127.0.0.1:%1 ").arg(pinnedPort) + key);
        auto s = session();

        EXPECT_EQ(s->login(settings.serialText()), c.error == 0) << qPrintable(s->allText());

        const QStringList userCommands =
            server.commands().filter(QRegularExpression(QStringLiteral("^(USER|PASS)")));
        // Every log-in names the certificate's key, the text a pin is made of, and what was wrong.
        EXPECT_TRUE(s->sessionLines.contains(QStringLiteral("Certificate key: ")
                                             + TestCertificates::keyPin(files.certificate)))
            << qPrintable(s->sessionLines.join(QLatin1Char('\n')));
        const QStringList problems = s->sessionLines.filter(QStringLiteral("Certificate problems: "));
        if (c.pin == Pin::None) {
            // Without a pin, a problems line appears exactly when the certificate is not the good
            // one.
            EXPECT_EQ(problems.isEmpty(), c.kind == Kind::Good);
        }
        if (c.kind == Kind::WrongHost) {
            EXPECT_TRUE(problems.join(QString()).contains(QStringLiteral("not made out for 127.0.0.1")));
        }
        if (c.error != 0) {
            EXPECT_EQ(s->sessionLines.filter(QStringLiteral("Error on Login: %1 - ").arg(c.error)).size(), 1)
                << qPrintable(s->allText());
            // A failed check ends the log-in before USER or PASS; a passed one sends exactly one
            // of each.
            EXPECT_TRUE(userCommands.isEmpty());
        } else {
            EXPECT_EQ(userCommands.size(), 2);
        }
    }
}

TEST_F(FtpClientTest, ServerAskingForAClientCertificateGetsOneOnTheRetry)
{
    FtpTestServer::Options serverOptions = options(FtpTestServer::Mode::Explicit);
    // The server asks for a client certificate issued by the test authority.
    serverOptions.clientAuthority = s_certificates->authorityFile();
    FtpTestServer server;
    ASSERT_TRUE(server.start(serverOptions)) << qPrintable(server.error());
    const TestCertificates::Files client =
        s_certificates->make(TestCertificates::Kind::Client, QStringLiteral("client"));
    const QString bundle =
        s_certificates->pkcs12(client, QStringLiteral("client"), QStringLiteral("pass-phrase"));
    ASSERT_FALSE(bundle.isEmpty());
    const QString file = writeLocal(QStringLiteral("robots.txt"), QByteArray("User-agent: *\r\n"));

    auto s = session();
    QSignalSpy asked(&s->client, &FtpClient::certificateRequested);
    // Without a client certificate the log-in fails and asks for one exactly once.
    EXPECT_FALSE(s->login(settingsText(server.port(), 1, false)));
    EXPECT_EQ(asked.size(), 1);

    // The same client certificate as separate PEM files, then as a PKCS#12 bundle opened with its
    // pass phrase.
    const FtpClientCertificate kCertificates[] = {{client.certificate, client.key, QString()},
                                                  {bundle, QString(), QStringLiteral("pass-phrase")}};
    for (const FtpClientCertificate& certificate : kCertificates) {
        SCOPED_TRACE(certificate.certificateFile.toStdString());
        s->client.setClientCertificate(certificate);
        // Each retry with a certificate set logs in.
        ASSERT_TRUE(s->login(settingsText(server.port(), 1, false))) << qPrintable(s->allText());
        // The data connection resumes the control connection's TLS session.
        EXPECT_TRUE(s->run([&] { s->client.put(QStringLiteral("robots.txt"), file); }).ok)
            << qPrintable(s->allText());
        EXPECT_TRUE(s->run([&] { s->client.logout(); }).ok);
    }
    // Still one request: the retries with a certificate asked for nothing.
    EXPECT_EQ(asked.size(), 1);
    // No folder change before the put, so the file lands in the server home itself.
    EXPECT_EQ(readBytes(serverHome() + QStringLiteral("/robots.txt")), QByteArray("User-agent: *\r\n"));
}

TEST_F(FtpClientTest, ProxyKindsSendTheirCommandsInOrder)
{
    struct Case
    {
        int kind;
        bool ok;
        const char* commands;
    };

    // Kind 1 sends "user@host" in one log-in. Kind 2 logs in to the proxy, then as "user@host".
    // Kind 4 logs in to the proxy, names the host with SITE, then logs in as "user". Kind 3 fails
    // and sends none of these commands.
    const Case kCases[] = {
        {1, true, "USER user@far.example|PASS s3cret-pw"},
        {2, true, "USER proxyuser|PASS proxy-pw|USER user@far.example|PASS s3cret-pw"},
        {3, false, ""},
        {4, true, "USER proxyuser|PASS proxy-pw|SITE far.example|USER user|PASS s3cret-pw"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kind);
        FtpTestServer gateway;
        // A fresh gateway per kind, so its command list holds only this case.
        ASSERT_TRUE(gateway.start(options(FtpTestServer::Mode::Gateway))) << qPrintable(gateway.error());
        auto s = session();

        EXPECT_EQ(s->login(proxySettingsText(gateway.port(), c.kind)), c.ok) << qPrintable(s->allText());

        const QStringList sent =
            gateway.commands().filter(QRegularExpression(QStringLiteral("^(USER|PASS|SITE|OPEN) ")));
        EXPECT_EQ(sent.join(QLatin1Char('|')), QString::fromLatin1(c.commands));
        // Neither password reaches any log.
        EXPECT_FALSE(s->allText().contains(QStringLiteral("s3cret-pw")));
        EXPECT_FALSE(s->allText().contains(QStringLiteral("proxy-pw")));
        // The first log line names the far host even when the connection goes to the proxy.
        EXPECT_EQ(s->sessionLines.first(), QStringLiteral("Connecting to far.example..."));
    }
}

// Through a proxy whose log-in went on by commands, the steps run on the log-in's connection and their data
// connections reach the far server, passive or active: the gateway relays the control connection to the
// plain test server once its own log-in is done.
TEST_F(FtpClientTest, PutsThroughAProxyWhoseLogInWentOnByCommandsReachTheFarServer)
{
    struct Case
    {
        int kind;
        bool active;
    };

    const Case kCases[] = {{2, false}, {2, true}, {4, false}, {4, true}};
    const QByteArray bytes = randomBytes(300 * 1024 + 5);
    const QString local = writeLocal(QStringLiteral("sitemap.xml.gz"), bytes);
    const QString arrived = serverHome() + QStringLiteral("/htdocs/sitemap.xml.gz");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kind * 10 + int(c.active));
        QFile::remove(arrived);
        FtpTestServer far;
        ASSERT_TRUE(far.start(options(FtpTestServer::Mode::Plain))) << qPrintable(far.error());
        FtpTestServer gateway;
        FtpTestServer::Options relaying = options(FtpTestServer::Mode::Gateway);
        // farPort makes the gateway relay to the far server once its own log-in is done.
        relaying.farPort = far.port();
        ASSERT_TRUE(gateway.start(relaying)) << qPrintable(gateway.error());
        KeyedList settings;
        settings.setSerialText(proxySettingsText(gateway.port(), c.kind));
        // Replaces the passive value from settingsText.
        settings.add(QStringLiteral("FtpActive"), c.active ? QStringLiteral("1") : QStringLiteral("0"));
        auto s = session();
        ASSERT_TRUE(s->login(settings.serialText())) << qPrintable(s->allText());

        ASSERT_TRUE(s->run([&] { s->client.changeDirectory(QStringLiteral("htdocs")); }).ok)
            << qPrintable(s->allText());
        const FtpResult put = s->run([&] { s->client.put(QStringLiteral("sitemap.xml.gz"), local); });
        EXPECT_TRUE(put.ok) << qPrintable(put.errorText + s->allText());
        // The reply is the far server's transfer confirmation.
        EXPECT_TRUE(put.reply.startsWith(QStringLiteral("226 "))) << qPrintable(put.reply);
        EXPECT_TRUE(s->run([&] { s->client.logout(); }).ok) << qPrintable(s->allText());
        EXPECT_EQ(s->client.state(), FtpClient::State::Closed);

        EXPECT_TRUE(readBytes(arrived) == bytes);
        // One log-in at the far server, its file put on that connection and the goodbye said there.
        const QStringList commands = far.commands();
        // The far server sees only the relayed log-in, as plain "user".
        EXPECT_EQ(commands.filter(QRegularExpression(QStringLiteral("^(USER|PASS) "))).join(u'|'),
                  QStringLiteral("USER user|PASS ") + kPassword)
            << qPrintable(commands.join(QLatin1Char('\n')));
        // PORT or EPRT reaches the far server only in active mode.
        EXPECT_EQ(commands.filter(QRegularExpression(QStringLiteral("^(PORT|EPRT) "))).isEmpty(), !c.active);
        EXPECT_TRUE(commands.contains(QStringLiteral("STOR sitemap.xml.gz")));
        EXPECT_EQ(commands.last(), QStringLiteral("QUIT"));
    }
}

TEST_F(FtpClientTest, AbortEndsTheTransferAndForceCloseTheSession)
{
    FtpTestServer server;
    // A slow line: the file cannot be all out before the abort lands, however busy the machine is.
    FtpTestServer::Options slow = options(FtpTestServer::Mode::Plain);
    // The server reads 1 MiB per second, so the 8 MiB file takes seconds.
    slow.readBytesPerSecond = 1024 * 1024;
    ASSERT_TRUE(server.start(slow)) << qPrintable(server.error());
    const QByteArray big = randomBytes(8 * 1024 * 1024);
    const QString local = writeLocal(QStringLiteral("big.bin"), big);
    auto s = session();
    ASSERT_TRUE(s->login(settingsText(server.port(), 0, false))) << qPrintable(s->allText());

    // Abandoned as soon as the first bytes went out.
    QObject::connect(&s->client, &FtpClient::progress, &s->client, [&](const FtpProgress& step) {
        // Abort as soon as the STOR progress shows bytes out.
        if (step.command == FtpCommand::Stor && step.done > 0)
            s->client.abort();
    });
    const FtpResult aborted = s->run([&] { s->client.put(QStringLiteral("big.bin"), local); });
    EXPECT_FALSE(aborted.ok);
    // An abort ends the step with error 42.
    EXPECT_EQ(aborted.error, 42);
    // Removes the handler so later steps are not aborted.
    QObject::disconnect(&s->client, &FtpClient::progress, &s->client, nullptr);

    // The next step still works.
    EXPECT_TRUE(s->run([&] { s->client.command(QStringLiteral("NOOP")); }).ok) << qPrintable(s->allText());

    // forceClose closes the session at once, and the step after it fails.
    s->client.forceClose();
    EXPECT_EQ(s->client.state(), FtpClient::State::Closed);
    EXPECT_FALSE(s->run([&] { s->client.command(QStringLiteral("NOOP")); }).ok);
}

// A step ended while its reply is still on its way leaves a connection that would hand that reply to the
// next step: it is dropped, and the next step logs in afresh and reads only its own replies. A log-out
// before any such step ends the session at once, without a connection only for its goodbye.
TEST_F(FtpClientTest, AStepEndedBeforeItsReplyLeavesNoConnectionToTheNextStep)
{
    enum class Then
    {
        GoesOn,  ///< a command and two puts, then the log-out
        LogsOut, ///< the log-out at once
    };

    struct Case
    {
        const char* name;
        const char* heldReply;
        bool put; ///< else the step is the command "CWD htdocs"
        End end;
        Then then;
    };

    // A 226 is held for a put and a 250 for "CWD htdocs". Each case ends the step by abort, stall
    // or time-out, then goes on or logs out at once.
    const Case kCases[] = {
        {"abort while the put's reply is held", "226", true, End::Abort, Then::GoesOn},
        {"abort while the command's reply is held", "250", false, End::Abort, Then::GoesOn},
        {"the stall watch ends the put", "226", true, End::Stall, Then::GoesOn},
        {"the command's reply comes after the time-out", "250", false, End::TimeOut, Then::GoesOn},
        {"the log-out right after an abort", "226", true, End::Abort, Then::LogsOut},
        {"the log-out right after a time-out", "250", false, End::TimeOut, Then::LogsOut},
    };
    const QByteArray bytes = randomBytes(64 * 1024);
    const QString local = writeLocal(QStringLiteral("a.bin"), bytes);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FtpTestServer server;
        FtpTestServer::Options held = options(FtpTestServer::Mode::Plain);
        // The server holds this reply for kHoldMs, longer than any end takes.
        held.heldReply = QString::fromLatin1(c.heldReply);
        held.holdMs = kHoldMs;
        ASSERT_TRUE(server.start(held)) << qPrintable(server.error());
        auto s = session();
        limitFor(*s, c.end);
        ASSERT_TRUE(s->login(settingsText(server.port(), 0, false))) << qPrintable(s->allText());
        // Watches for the client's stall signal, which only the stall watch fires.
        QSignalSpy stalled(&s->client, &FtpClient::stalled);

        QElapsedTimer clock;
        clock.start();
        const FtpResult ended = endEarly(*s, c.end, [&] {
            if (c.put)
                s->client.put(QStringLiteral("a.bin"), local);
            else
                s->client.command(QStringLiteral("CWD htdocs"));
        });
        EXPECT_FALSE(ended.ok);
        // A time-out ends with 28; an abort and the stall watch end with 42.
        EXPECT_EQ(ended.error, c.end == End::TimeOut ? 28 : 42) << qPrintable(ended.errorText);
        // Under kHoldMs: the step ended before the held reply came.
        EXPECT_LT(clock.elapsed(), kHoldMs);
        EXPECT_EQ(stalled.size(), c.end == End::Stall ? 1 : 0);
        // The session stays Connected though the step's connection is dropped.
        EXPECT_EQ(s->client.state(), FtpClient::State::Connected);

        if (c.then == Then::LogsOut) {
            QSignalSpy states(&s->client, &FtpClient::stateChanged);
            const FtpResult logout = s->run([&] { s->client.logout(); });
            EXPECT_TRUE(logout.ok) << qPrintable(logout.errorText);
            EXPECT_EQ(s->client.state(), FtpClient::State::Closed);
            // Straight to Closed: no step ran.
            EXPECT_EQ(states.size(), 1);
            EXPECT_EQ(states.last().first().value<FtpClient::State>(), FtpClient::State::Closed);
            // No second connection, so no log-in and no goodbye.
            const QStringList commands = server.commands();
            EXPECT_EQ(commands.filter(QRegularExpression(QStringLiteral("^USER "))).size(), 1)
                << qPrintable(commands.join(QLatin1Char('\n')));
            EXPECT_FALSE(commands.contains(QStringLiteral("QUIT")));
            continue;
        }
        // Past the time the late reply came.
        ASSERT_TRUE(EventLoopWait::wait(double(kHoldMs - clock.elapsed() + 500) / 1000.0));

        const FtpResult pwd = s->run([&] { s->client.command(QStringLiteral("PWD")); });
        EXPECT_TRUE(pwd.ok) << qPrintable(pwd.errorText);
        // PWD gets its own 257 reply, not the late one.
        EXPECT_TRUE(pwd.reply.startsWith(QStringLiteral("257 "))) << qPrintable(pwd.reply);
        for (const QString& name : {QStringLiteral("b.bin"), QStringLiteral("c.bin")}) {
            const FtpResult put = s->run([&] { s->client.put(name, local); });
            EXPECT_TRUE(put.ok) << qPrintable(name + QStringLiteral(": ") + put.errorText);
            EXPECT_TRUE(put.reply.startsWith(QStringLiteral("226 "))) << qPrintable(put.reply);
            // The uploaded files land in the server home, since the earlier CWD never took effect.
            EXPECT_TRUE(readBytes(QDir(serverHome()).filePath(name)) == bytes) << qPrintable(name);
        }
        const FtpResult logout = s->run([&] { s->client.logout(); });
        EXPECT_TRUE(logout.ok) << qPrintable(logout.errorText);
        // The step's connection was dropped: the steps after it logged in again, and said goodbye.
        const QStringList commands = server.commands();
        // Two USER commands: the original log-in and the fresh one after the drop.
        EXPECT_EQ(commands.filter(QRegularExpression(QStringLiteral("^USER "))).size(), 2);
        EXPECT_TRUE(commands.contains(QStringLiteral("QUIT")));
    }
}

// A proxy's log-in that goes on by commands once logged in to the proxy (USER user@host, SITE host) is not
// what a fresh log-in repeats: that reaches the proxy only, so a dropped connection ends such a session.
// The USER proxy's log-in is libcurl's own (USER user@host, PASS), which a fresh log-in repeats to the
// same proxy.
TEST_F(FtpClientTest, AProxySessionWhoseLogInWentOnByCommandsEndsWithItsConnection)
{
    struct Case
    {
        int kind;
        End end;
        bool goesOn;
    };

    // Only kind 1 goes on after a time-out; kinds 2 and 4 end, whether by time-out or abort.
    const Case kCases[] = {
        {1, End::TimeOut, true},
        {2, End::TimeOut, false},
        {2, End::Abort, false},
        {4, End::TimeOut, false},
        {4, End::Abort, false},
    };
    const QString local = writeLocal(QStringLiteral("a.bin"), randomBytes(4096));
    for (const Case& c : kCases) {
        // The trace reads kind times ten plus the end, for example 21 for kind 2 with Stall's
        // place in End; here the ends are Abort and TimeOut.
        SCOPED_TRACE(c.kind * 10 + int(c.end));
        FtpTestServer gateway;
        FtpTestServer::Options held = options(FtpTestServer::Mode::Gateway);
        // The gateway holds its reply to NOOP for kHoldMs.
        held.heldReply = QStringLiteral("200");
        held.holdMs = kHoldMs;
        ASSERT_TRUE(gateway.start(held)) << qPrintable(gateway.error());
        auto s = session();
        limitFor(*s, c.end);
        ASSERT_TRUE(s->login(proxySettingsText(gateway.port(), c.kind))) << qPrintable(s->allText());

        QElapsedTimer clock;
        clock.start();
        const FtpResult ended = endEarly(*s, c.end, [&] { s->client.command(QStringLiteral("NOOP")); });
        EXPECT_EQ(ended.error, c.end == End::TimeOut ? 28 : 42) << qPrintable(ended.errorText);
        EXPECT_EQ(s->client.state(), c.goesOn ? FtpClient::State::Connected : FtpClient::State::Closed);
        // Past the time the late reply came.
        ASSERT_TRUE(EventLoopWait::wait(double(kHoldMs - clock.elapsed() + 500) / 1000.0));
        // Commands up to here belong to the first connection.
        const qsizetype atDrop = gateway.commands().size();

        if (c.goesOn) {
            const FtpResult pwd = s->run([&] { s->client.command(QStringLiteral("PWD")); });
            EXPECT_TRUE(pwd.reply.startsWith(QStringLiteral("257 "))) << qPrintable(pwd.reply);
            EXPECT_TRUE(s->run([&] { s->client.logout(); }).ok);
            const QStringList later = gateway.commands().mid(atDrop);
            // The fresh log-in for kind 1 repeats its own two commands.
            EXPECT_EQ(later.filter(QRegularExpression(QStringLiteral("^(USER|PASS) "))).join(u'|'),
                      QStringLiteral("USER user@far.example|PASS s3cret-pw"));
            continue;
        }
        // After the session ended, every step fails with "not logged in".
        EXPECT_EQ(s->run([&] { s->client.put(QStringLiteral("a.bin"), local); }).errorText,
                  QStringLiteral("not logged in"));
        EXPECT_EQ(s->run([&] { s->client.command(QStringLiteral("PWD")); }).errorText,
                  QStringLiteral("not logged in"));
        // Nothing reached the proxy after the dropped connection: no log-in, no folder, no file.
        EXPECT_EQ(gateway.commands().mid(atDrop), QStringList());
    }
}

// A server that closes an idle connection leaves libcurl to connect anew for the next step. Directly, that
// step logs in afresh and goes on. Through a proxy whose log-in went on by commands, a new connection would
// log in to the proxy only and hand the step to the proxy's own session: the step fails before anything
// goes out, and the session ends. A log-out has nothing left to say goodbye on, whatever the log-in: it
// ends the session without a connection of its own.
TEST_F(FtpClientTest, AConnectionTheServerClosedIsReplacedOnlyWhereTheLogInRepeatsAndNeverForTheLogOut)
{
    enum class Next
    {
        Put,
        LogOut,
    };

    struct Case
    {
        int kind; ///< 0: directly to the server
        Next next;
    };

    // Kind 0 goes straight to the server, 2 and 4 through a gateway; log-outs are tried directly
    // and through kind 4.
    const Case kCases[] = {
        {0, Next::Put}, {2, Next::Put}, {4, Next::Put}, {0, Next::LogOut}, {4, Next::LogOut}};
    const QByteArray bytes = randomBytes(64 * 1024);
    const QString local = writeLocal(QStringLiteral("a.bin"), bytes);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kind * 10 + int(c.next));
        FtpTestServer server;
        FtpTestServer::Options impatient =
            options(c.kind == 0 ? FtpTestServer::Mode::Plain : FtpTestServer::Mode::Gateway);
        // The server closes a connection idle for one second; the test then waits two.
        impatient.idleCloseMs = 1000;
        ASSERT_TRUE(server.start(impatient)) << qPrintable(server.error());
        auto s = session();
        ASSERT_TRUE(s->login(c.kind == 0 ? settingsText(server.port(), 0, false)
                                         : proxySettingsText(server.port(), c.kind)))
            << qPrintable(s->allText());
        // Past the server's patience: the connection is closed.
        ASSERT_TRUE(EventLoopWait::wait(2.0));
        // Commands up to here came before the server closed.
        const qsizetype atClose = server.commands().size();

        if (c.next == Next::LogOut) {
            QSignalSpy errors(&s->client, &FtpClient::error);
            const FtpResult logout = s->run([&] { s->client.logout(); });
            EXPECT_TRUE(logout.ok) << qPrintable(logout.errorText);
            // The log-out reports no error although the connection is gone.
            EXPECT_TRUE(errors.isEmpty());
            EXPECT_EQ(s->client.state(), FtpClient::State::Closed);
            // Nothing reached the server after it closed the connection: no log-in, no goodbye.
            EXPECT_EQ(server.commands().mid(atClose), QStringList());
            continue;
        }
        const FtpResult put = s->run([&] { s->client.put(QStringLiteral("a.bin"), local); });
        if (c.kind == 0) {
            // Directly, the put logs in again on a new connection, succeeds, and the session stays
            // Connected.
            EXPECT_TRUE(put.ok) << qPrintable(put.errorText + s->allText());
            EXPECT_TRUE(readBytes(QDir(serverHome()).filePath(QStringLiteral("a.bin"))) == bytes);
            EXPECT_EQ(s->client.state(), FtpClient::State::Connected);
            const QStringList later = server.commands().mid(atClose);
            EXPECT_EQ(later.filter(QRegularExpression(QStringLiteral("^(USER|PASS) "))).join(u'|'),
                      QStringLiteral("USER user|PASS ") + kPassword);
            continue;
        }
        EXPECT_FALSE(put.ok);
        // Through a proxy whose log-in went on by commands, the put fails with this text and the
        // session closes.
        EXPECT_EQ(put.errorText,
                  QStringLiteral("the connection to the proxy was lost; the session has ended"));
        EXPECT_EQ(s->client.state(), FtpClient::State::Closed);
        EXPECT_EQ(s->run([&] { s->client.put(QStringLiteral("b.bin"), local); }).errorText,
                  QStringLiteral("not logged in"));
        EXPECT_EQ(s->run([&] { s->client.command(QStringLiteral("PWD")); }).errorText,
                  QStringLiteral("not logged in"));
        (void)s->run([&] { s->client.logout(); });
        // Nothing reached the proxy after it closed the connection: no log-in, no folder, no file, no
        // goodbye.
        EXPECT_EQ(server.commands().mid(atClose), QStringList());
    }
}

// Where the new log-in is refused, the step fails with the server's words and the session ends.
TEST_F(FtpClientTest, AStepWhoseFreshLogInIsRefusedFailsWithTheServersWords)
{
    FtpTestServer server;
    FtpTestServer::Options once = options(FtpTestServer::Mode::Plain);
    once.heldReply = QStringLiteral("226");
    once.holdMs = 2500;
    // The server accepts one log-in; the next is refused with 530.
    once.logIns = 1;
    ASSERT_TRUE(server.start(once)) << qPrintable(server.error());
    const QString local = writeLocal(QStringLiteral("a.bin"), randomBytes(4096));
    auto s = session();
    ASSERT_TRUE(s->login(settingsText(server.port(), 0, false))) << qPrintable(s->allText());
    // The abort during the held 226 drops the connection, so the next put needs a fresh log-in.
    QTimer::singleShot(1000, &s->client, [&] { s->client.abort(); });
    EXPECT_EQ(s->run([&] { s->client.put(QStringLiteral("a.bin"), local); }).error, 42);

    const FtpResult refused = s->run([&] { s->client.put(QStringLiteral("b.bin"), local); });
    EXPECT_FALSE(refused.ok);
    // The failure text carries the server's refusal word for word.
    EXPECT_TRUE(refused.errorText.contains(QStringLiteral("530 Log-ins closed for today.")))
        << qPrintable(refused.errorText);
    EXPECT_EQ(s->client.state(), FtpClient::State::Closed);
    EXPECT_EQ(s->run([&] { s->client.put(QStringLiteral("c.bin"), local); }).errorText,
              QStringLiteral("not logged in"));
    // The refused put left no file on the server.
    EXPECT_FALSE(QFile::exists(QDir(serverHome()).filePath(QStringLiteral("b.bin"))));
}

TEST_F(FtpClientTest, CommandsReportTheirReplyAndFoldersAreChecked)
{
    FtpTestServer server;
    ASSERT_TRUE(server.start(options(FtpTestServer::Mode::Plain))) << qPrintable(server.error());
    auto s = session();
    ASSERT_TRUE(s->login(settingsText(server.port(), 0, false))) << qPrintable(s->allText());

    const FtpResult noop = s->run([&] { s->client.command(QStringLiteral("NOOP")); });
    EXPECT_TRUE(noop.ok) << qPrintable(noop.errorText);
    // The result's reply holds the server's line, code first.
    EXPECT_EQ(noop.reply.left(4), QStringLiteral("200 "));
    const FtpResult refused = s->run([&] { s->client.command(QStringLiteral("SITE NOPE")); });
    // A 5xx reply to a command still counts as ok: ok says the exchange completed, and the reply
    // carries the server's answer.
    EXPECT_TRUE(refused.ok);
    EXPECT_TRUE(refused.reply.startsWith(QLatin1Char('5'))) << qPrintable(refused.reply);

    const FtpResult missing = s->run([&] { s->client.changeDirectory(QStringLiteral("no-such-folder")); });
    EXPECT_FALSE(missing.ok);
    // A refused change keeps the folder unset.
    EXPECT_EQ(s->client.currentDirectory(), QString());
    EXPECT_TRUE(s->run([&] { s->client.changeDirectory(QStringLiteral("/htdocs")); }).ok)
        << qPrintable(s->allText());
    // A successful change records the folder as given.
    EXPECT_EQ(s->client.currentDirectory(), QStringLiteral("/htdocs"));

    const FtpResult unreadable =
        s->run([&] { s->client.put(QStringLiteral("x.xml"), m_home.filePath(QStringLiteral("none"))); });
    // A local file that cannot be read fails the put but leaves the session Connected.
    EXPECT_FALSE(unreadable.ok);
    EXPECT_EQ(s->client.state(), FtpClient::State::Connected);
    // One log-in served every step.
    EXPECT_EQ(server.commands().filter(QStringLiteral("USER")).size(), 1);
}

// The server answers 226 but keeps half the file; its answer to SIZE decides.
TEST_F(FtpClientTest, PutFailsWhenTheServerKeptLessThanItConfirmed)
{
    struct Case
    {
        const char* sizeReply; ///< empty: the server's own, the size it holds
        const char* errorText; ///< empty: the put passes
    };

    // The truncating server keeps 131072 of 262144 bytes. Its own SIZE reply shows the shortfall.
    // A 550 or a 213 without a number leaves the size unconfirmed. A 500, 502 or 504 means SIZE is
    // not known, and the put passes.
    const Case kCases[] = {
        {"", "the server holds 131072 of the file's 262144 bytes"},
        {"550 No such file or directory.",
         "the server did not confirm the file's size: 550 No such file or directory."},
        {"213 unknown", "the server did not confirm the file's size: 213 unknown"},
        // A server that does not know SIZE cannot tell.
        {"500 Command not understood.", ""},
        {"502 Command not implemented.", ""},
        {"504 Command not implemented for that parameter.", ""},
    };
    const QString local = writeLocal(QStringLiteral("vqs.xsl"), randomBytes(262144));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.sizeReply);
        FtpTestServer server;
        FtpTestServer::Options truncating = options(FtpTestServer::Mode::Truncating);
        // An empty sizeReply lets the server answer SIZE with the size it actually holds.
        truncating.sizeReply = QString::fromLatin1(c.sizeReply);
        ASSERT_TRUE(server.start(truncating)) << qPrintable(server.error());
        auto s = session();
        ASSERT_TRUE(s->login(settingsText(server.port(), 0, false))) << qPrintable(s->allText());

        const FtpResult put = s->run([&] { s->client.put(QStringLiteral("vqs.xsl"), local); });
        // The put passes exactly when the case expects no error text.
        EXPECT_EQ(put.ok, *c.errorText == '\0');
        EXPECT_EQ(put.errorText, QString::fromLatin1(c.errorText));
        // In every case the server's 226 stays the reply.
        EXPECT_TRUE(put.reply.startsWith(QStringLiteral("226"))) << qPrintable(put.reply);
        // The check goes out as "SIZE" with the remote name.
        EXPECT_TRUE(server.commands().contains(QStringLiteral("SIZE vqs.xsl")));
        // The session goes on.
        EXPECT_EQ(s->client.state(), FtpClient::State::Connected);
        EXPECT_TRUE(s->run([&] { s->client.command(QStringLiteral("NOOP")); }).ok);
    }
}
