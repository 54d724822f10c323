/*
 * Drives an FtpClient through one log-in: start() checks every setting for control characters,
 * builds an FtpLoginRequest from the settings and the proxy kind, and hands it to the client.
 * onFinished then walks a small step machine (Login, ProxyTarget, ProxyUser, ProxyPass), sending
 * each further command on the proxy's connection and setting the prefix its failure is logged
 * with. A sequence ends in end(), which drops the two signal connections made in start(), returns
 * to Idle and emits finished. Running again needs a new start().
 */
#include "publish/FtpLogin.h"

#include "foundation/Translator.h"
#include "publish/FtpReply.h"
#include "publish/FtpSettings.h"

namespace {

const QString kHost = QStringLiteral("Host");
const QString kPort = QStringLiteral("Port");
const QString kUsername = QStringLiteral("Username");
const QString kPassword = QStringLiteral("Password");
const QString kProxyHost = QStringLiteral("ProxyHost");
const QString kProxyPort = QStringLiteral("ProxyPort");
const QString kProxyUsername = QStringLiteral("ProxyUsername");
const QString kProxyPassword = QStringLiteral("ProxyPassword");

// C0 controls (below 32) and DEL (127) count, so a carriage return (13) or line feed (10) in a
// setting is caught.
bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 32 || c.unicode() == 127)
            return true;
    }
    return false;
}

// Any number outside 1..65535 falls back to 21: 70000 and 0 both give 21, while 2121 stays 2121.
quint16 portOf(int number)
{
    return number >= 1 && number <= 65535 ? quint16(number) : quint16(21);
}

} // namespace

FtpLogin::FtpLogin(FtpClient& client,
                   std::shared_ptr<const FtpSettings> settings,
                   FtpLoginStyle style,
                   QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_settings(std::move(settings))
    , m_style(std::move(style))
{
}

// The keys are tried in FtpSettings::keys() order; the two password keys are read through
// readPassword and every other key through value().
QString FtpLogin::fieldWithControlCharacter() const
{
    for (const QString& key : FtpSettings::keys()) {
        const QString value = key == kPassword || key == kProxyPassword ? m_settings->readPassword(key)
                                                                        : m_settings->value(key);
        if (hasControlCharacter(value))
            return key;
    }
    return QString();
}

void FtpLogin::start()
{
    const FtpSettings& settings = *m_settings;
    // Resets the per-run state, so a repeated start() does not carry over the last run's failure,
    // step or reply.
    m_failed = false;
    m_step = Step::Idle;
    m_lastReply.clear();

    // Nothing is sent for settings that could smuggle a second command into a line.
    const QString badField = fieldWithControlCharacter();
    if (!badField.isEmpty()) {
        emit logLine(QStringLiteral("Error on Login: the setting ") + badField
                     + QStringLiteral(" holds a control character"));
        m_failed = true;
        end();
        return;
    }

    emit logLine(m_style.firstLine.isEmpty()
                     ? QStringLiteral("Connecting to ") + settings.value(kHost) + QStringLiteral("...")
                     : m_style.firstLine);
    FtpLoginRequest request;
    // Active only when the style allows it and FtpActive is nonzero; any Type other than 1 or 2
    // leaves request.security at its default.
    request.active = !m_style.alwaysPassive && settings.number(QStringLiteral("FtpActive")) != 0;
    switch (settings.number(QStringLiteral("Type"))) {
    case 1:
        emit logLine(QStringLiteral("Using FTP/SSL (explicit)"));
        request.security = FtpSecurity::Explicit;
        break;
    case 2:
        emit logLine(QStringLiteral("Using FTP/SSL (implicit)"));
        request.security = FtpSecurity::Implicit;
        break;
    default:
        break;
    }

    // An out-of-range ProxyType counts as no proxy, so 7 or -1 connects directly to Host.
    m_proxyKind = settings.number(QStringLiteral("ProxyType"));
    if (m_proxyKind < 0 || m_proxyKind > 4)
        m_proxyKind = 0;

    if (m_proxyKind == 0) {
        request.host = settings.value(kHost);
        request.port = portOf(settings.number(kPort));
        request.user = settings.value(kUsername);
        request.password = settings.readPassword(kPassword);
        emit logLine(QStringLiteral("Connect to ") + request.host + QStringLiteral(":")
                     + settings.value(kPort) + QStringLiteral(" with user ") + request.user);
    } else {
        // Through a proxy the client connects to the proxy's host and port; only the LOGIN (2) and
        // SITE (4) proxies get the proxy's own credentials.
        request.host = settings.value(kProxyHost);
        request.port = portOf(settings.number(kProxyPort));
        QString line = QStringLiteral("Connect to ") + request.host + QStringLiteral(", port ")
                       + QString::number(settings.number(kProxyPort));
        if (m_proxyKind == 2 || m_proxyKind == 4) {
            request.user = settings.value(kProxyUsername);
            request.password = settings.readPassword(kProxyPassword);
            line += QStringLiteral(", user ") + request.user;
        }
        emit logLine(line);
        // The far server's log-in follows as commands on the proxy's connection, except for the USER
        // proxy, whose own log-in is USER user@host and PASS.
        request.continuedByCommands = m_proxyKind != 1;
        if (m_proxyKind == 3) {
            // libcurl logs in right after the banner; an OPEN proxy wants its command before any log-in.
            emit logLine(QStringLiteral("Error on OPEN ") + settings.value(kHost)
                         + QStringLiteral(": OPEN proxies are not supported"));
            m_failed = true;
            end();
            return;
        }
        if (m_proxyKind == 1) {
            // The USER proxy's log-in is the far server's: USER user@host, then PASS.
            request.user = settings.value(kUsername) + QStringLiteral("@") + settings.value(kHost);
            request.password = settings.readPassword(kPassword);
            emit logLine(QStringLiteral("Sending USER ") + request.user);
            m_failurePrefix = QStringLiteral("Error on USER ") + request.user + QStringLiteral(": ");
        }
    }

    // A pin is honoured only for the server it was made for.
    const QString pin = settings.value(QString::fromLatin1(FtpSettings::kPinKey)).trimmed();
    // The first word of the pin setting is the server and the rest is the key. "srv:990 sha256//…"
    // applies only to a TLS request for host srv on port 990.
    const QString pinnedServer = pin.section(QLatin1Char(' '), 0, 0);
    const QString pinnedKey = pin.section(QLatin1Char(' '), 1).trimmed();
    if (request.security != FtpSecurity::Plain && pinnedKey.startsWith(QStringLiteral("sha256//"))
        && pinnedServer == request.host + QLatin1Char(':') + QString::number(request.port)) {
        emit logLine(QStringLiteral("Using the trusted certificate key of ") + pinnedServer);
        request.pinnedKey = pinnedKey;
    }

    // Set before login() so that its reply is judged in the Login case; a USER proxy keeps the
    // prefix set above, and every other kind gets the generic one.
    m_step = Step::Login;
    if (m_proxyKind != 1)
        m_failurePrefix = QStringLiteral("Error on Login: ");
    // Both connections are kept so that end() can undo exactly these two.
    m_connection = connect(&m_client, &FtpClient::finished, this, &FtpLogin::onFinished);
    m_certificateConnection =
        connect(&m_client, &FtpClient::certificateReceived, this, &FtpLogin::onCertificate);
    m_client.login(request);
}

void FtpLogin::sendCommand(Step step, const QString& line, const QString& failurePrefix)
{
    // The step and the prefix are set before the line goes out, so its reply is judged under them.
    m_step = step;
    m_failurePrefix = failurePrefix;
    m_client.command(line);
}

void FtpLogin::fail(const QString& prefix, const FtpResult& result)
{
    m_failed = true;
    // The prefix "Error on PASS: " gives "Error on PASS: <error> - <errorText>".
    emit logLine(prefix + QString::number(result.error) + QStringLiteral(" - ") + result.errorText);
}

void FtpLogin::onFinished(const FtpResult& result)
{
    const FtpSettings& settings = *m_settings;
    const QString host = settings.value(kHost);
    const QString user = settings.value(kUsername);
    // The code is 0 for an empty or non-numeric reply, so such a reply never matches 220, 230, 331
    // or 202.
    const int code = FtpReply::code(result.reply);
    // The server's latest word, the log-in's own reply included: a direct log-in sends nothing else.
    m_lastReply = result.reply;

    switch (m_step) {
    case Step::Login:
        if (!result.ok) {
            fail(m_failurePrefix, result);
            break;
        }
        // The LOGIN proxy accepted its own log-in; the far server is named next with USER
        // user@host.
        if (m_proxyKind == 2) {
            const QString target = user + QStringLiteral("@") + host;
            emit logLine(QStringLiteral("Sending USER ") + target);
            sendCommand(Step::ProxyTarget,
                        QStringLiteral("USER ") + target,
                        QStringLiteral("Error on USER ") + target + QStringLiteral(": "));
            return;
        }
        // The far host follows the verb; only a 220 reply to it lets USER follow (ProxyTarget).
        if (m_proxyKind == 3 || m_proxyKind == 4) {
            const QString word = m_proxyKind == 3 ? QStringLiteral("OPEN") : QStringLiteral("SITE");
            emit logLine(QStringLiteral("Sending ") + word + QLatin1Char(' ') + host);
            sendCommand(Step::ProxyTarget,
                        word + QLatin1Char(' ') + host,
                        QStringLiteral("Error on ") + word + QLatin1Char(' ') + host + QStringLiteral(": "));
            return;
        }
        // Direct and USER-proxy log-ins are complete once the client's own log-in succeeds.
        break;
    case Step::ProxyTarget:
        if (!result.ok) {
            fail(m_failurePrefix, result);
            break;
        }
        // For a LOGIN proxy, 331 asks for the far server's password, 230 means logged in without
        // one, and any other code fails.
        if (m_proxyKind == 2) {
            emit logLine(QStringLiteral("Reply=") + result.reply + QStringLiteral(" (")
                         + QString::number(code) + QStringLiteral(")"));
            if (code == 331) {
                emit logLine(QStringLiteral("Sending password"));
                sendCommand(Step::ProxyPass,
                            QStringLiteral("PASS ") + settings.readPassword(kPassword),
                            QStringLiteral("Error on PASS: "));
                return;
            }
            if (code != 230) {
                m_failed = true;
                emit logLine(QStringLiteral("Error on USER: the server refused the user"));
            }
            break;
        }
        // After SITE, only 220 lets USER follow.
        if (code == 220) {
            emit logLine(QStringLiteral("Sending USER ") + user);
            sendCommand(Step::ProxyUser, QStringLiteral("USER ") + user, QStringLiteral("Error on USER: "));
            return;
        }
        m_failed = true;
        emit logLine(m_failurePrefix + QStringLiteral("the proxy refused: ") + result.reply);
        break;
    case Step::ProxyUser:
        if (!result.ok) {
            fail(m_failurePrefix, result);
            break;
        }
        // 331 asks for PASS; 230 means logged in with no password.
        if (code == 331) {
            emit logLine(QStringLiteral("Sending password"));
            sendCommand(Step::ProxyPass,
                        QStringLiteral("PASS ") + settings.readPassword(kPassword),
                        QStringLiteral("Error on PASS: "));
            return;
        }
        if (code != 230) {
            m_failed = true;
            emit logLine(m_failurePrefix + QStringLiteral("the server refused the user: ") + result.reply);
        }
        break;
    case Step::ProxyPass:
        if (!result.ok) {
            fail(m_failurePrefix, result);
            break;
        }
        // 230 and 202 both count as a successful PASS.
        if (code != 230 && code != 202) {
            m_failed = true;
            emit logLine(m_failurePrefix + QStringLiteral("the server refused the password: ")
                         + result.reply);
        }
        break;
    // A reply with no step under way is ignored, and end() does not run a second time.
    case Step::Idle:
        return;
    }
    // Reached by every step that succeeded or failed without sending another command.
    end();
}

void FtpLogin::onCertificate(const FtpCertificateInfo& certificate)
{
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'");
    // The key pin is logged in the same sha256// form that start() expects in the pin setting.
    emit logLine(QStringLiteral("Server certificate: ") + certificate.subject + QStringLiteral(", issued by ")
                 + certificate.issuer + QStringLiteral(", valid from ")
                 + certificate.notBefore.toString(format) + QStringLiteral(" to ")
                 + certificate.notAfter.toString(format));
    // The problems line is written only when the client names any.
    if (!certificate.problems.isEmpty())
        emit logLine(QStringLiteral("Certificate problems: ")
                     + certificate.problems.join(QStringLiteral("; ")));
    emit logLine(QStringLiteral("Certificate key: ") + certificate.keyPin);
}

void FtpLogin::end()
{
    // After these calls, a late reply or certificate from the client no longer reaches this
    // object, and Idle makes any stray onFinished return.
    disconnect(m_connection);
    disconnect(m_certificateConnection);
    m_step = Step::Idle;
    if (m_style.banner)
        emit logLine(bannerLine(!m_failed));
    emit finished(!m_failed);
}

QString FtpLogin::bannerLine(bool ok)
{
    // Text 293 marks success and text 292 marks failure.
    return QStringLiteral("*** ") + Translator::text(ok ? 293 : 292) + QStringLiteral(" ***");
}
