#include "publish/FtpSession.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <QFile>
#include <QTimer>
#include <QUrl>

#include "foundation/CurlMulti.h"
#include "publish/FtpReply.h"

namespace {

QString nameText(X509_NAME* name)
{
    // "CN=host,O=Company" with UTF-8 kept as it is.
    BIO* out = BIO_new(BIO_s_mem());
    if (!out)
        return QString();
    X509_NAME_print_ex(out, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    const QString text = QString::fromUtf8(data, qsizetype(size));
    BIO_free(out);
    return text;
}

QDateTime timeOf(const ASN1_TIME* time)
{
    tm parts = {};
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return QDateTime();
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec),
                     Qt::UTC);
}

QString keyPinOf(X509* cert)
{
    unsigned char* der = nullptr;
    const int size = i2d_PUBKEY(X509_get0_pubkey(cert), &der);
    if (size <= 0)
        return QString();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    EVP_Digest(der, size_t(size), digest, &digestSize, EVP_sha256(), nullptr);
    OPENSSL_free(der);
    const QByteArray bytes(reinterpret_cast<const char*>(digest), qsizetype(digestSize));
    return QStringLiteral("sha256//") + QString::fromLatin1(bytes.toBase64());
}

QString fingerprintOf(X509* cert)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    if (X509_digest(cert, EVP_sha256(), digest, &digestSize) != 1)
        return QString();
    const QByteArray bytes(reinterpret_cast<const char*>(digest), qsizetype(digestSize));
    return QString::fromLatin1(bytes.toHex(':').toUpper());
}

/// Notes a failed check of the chain under the three headings a user is told about.
void classify(int error, FtpCertificateInfo& info)
{
    switch (error) {
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
        info.datesValid = false;
        break;
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
    case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
        info.signatureValid = false;
        break;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_REJECTED:
    case X509_V_ERR_INVALID_CA:
    case X509_V_ERR_PATH_LENGTH_EXCEEDED:
    case X509_V_ERR_CERT_CHAIN_TOO_LONG:
        info.issuerTrusted = false;
        break;
    default:
        break; // named in the problems only
    }
}

CURL* easyOf(void* handle)
{
    return static_cast<CURL*>(handle);
}

/// The line with a password replaced: "PASS ****".
QString masked(const QString& line)
{
    if (line.startsWith(QStringLiteral("PASS"), Qt::CaseInsensitive)
        && (line.size() == 4 || line.at(4) == QLatin1Char(' ')))
        return QStringLiteral("PASS ****");
    return line;
}

FtpCommand commandOf(const QString& line)
{
    const QString verb = line.section(QLatin1Char(' '), 0, 0).toUpper();
    if (verb == QStringLiteral("PASS"))
        return FtpCommand::Pass;
    if (verb == QStringLiteral("QUIT"))
        return FtpCommand::Quit;
    if (verb == QStringLiteral("RETR"))
        return FtpCommand::Retr;
    if (verb == QStringLiteral("STOR"))
        return FtpCommand::Stor;
    if (verb == QStringLiteral("STOU"))
        return FtpCommand::Stou;
    if (verb == QStringLiteral("APPE"))
        return FtpCommand::Appe;
    return FtpCommand::Other;
}

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 32 || c.unicode() == 127)
            return true;
    }
    return false;
}

/// Transfer progress alone goes out at most this often: a window shows no more, and its thread is never
/// flooded by a fast upload.
constexpr int kProgressIntervalMs = 50;

} // namespace

/// The C callbacks libcurl calls on the session's thread; they only record or queue.
struct FtpSessionCallbacks
{
    static int debug(CURL*, curl_infotype type, char* data, size_t size, void* client)
    {
        if (type != CURLINFO_TEXT && type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
            return 0;
        const QString text = QString::fromUtf8(data, qsizetype(size));
        for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (!line.isEmpty())
                static_cast<FtpSession*>(client)->debugLine(int(type), line);
        }
        return 0;
    }

    /// Notes the server's certificate and each failed check (libcurl keeps none after a chain failure),
    /// and a request for a client certificate when none is set.
    static CURLcode sslContext(CURL*, void* context, void* client)
    {
        auto* ssl = static_cast<SSL_CTX*>(context);
        auto* self = static_cast<FtpSession*>(client);
        SSL_CTX_set_app_data(ssl, client);
        SSL_CTX_set_verify(ssl, SSL_CTX_get_verify_mode(ssl), &FtpSessionCallbacks::verify);
        if (self->m_clientCertificate.certificateFile.isEmpty()) {
            SSL_CTX_set_client_cert_cb(ssl, [](SSL* connection, X509**, EVP_PKEY**) {
                auto* owner = static_cast<FtpSession*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(connection)));
                owner->m_certificateRequested = true;
                return 0; // nothing to show
            });
        }
        return CURLE_OK;
    }

    static int verify(int passed, X509_STORE_CTX* store)
    {
        auto* connection =
            static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
        auto* self = static_cast<FtpSession*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(connection)));
        FtpCertificateInfo& info = self->m_serverCertificate;
        if (!passed) {
            const int error = X509_STORE_CTX_get_error(store);
            const QString problem = QString::fromUtf8(X509_verify_cert_error_string(error));
            if (!info.problems.contains(problem))
                info.problems << problem;
            classify(error, info);
        }
        X509* cert = X509_STORE_CTX_get_current_cert(store);
        if (cert && X509_STORE_CTX_get_error_depth(store) == 0 && !self->m_serverCertificateSeen) {
            self->m_serverCertificateSeen = true;
            const FtpLoginRequest& request = self->m_loginRequest;
            info.subject = nameText(X509_get_subject_name(cert));
            info.issuer = nameText(X509_get_issuer_name(cert));
            info.notBefore = timeOf(X509_get0_notBefore(cert));
            info.notAfter = timeOf(X509_get0_notAfter(cert));
            info.keyPin = keyPinOf(cert);
            info.fingerprint = fingerprintOf(cert);
            info.server = request.host + QLatin1Char(':') + QString::number(request.port);
            const QByteArray host = request.host.toUtf8();
            const bool matches =
                X509_check_ip_asc(cert, host.constData(), 0) == 1
                || X509_check_host(cert, host.constData(), size_t(host.size()), 0, nullptr) == 1;
            if (!matches) {
                info.hostMatches = false;
                info.problems << QStringLiteral("the certificate is not made out for ") + request.host;
            }
        }
        // The walk goes on past a failed check so that every failure is named; the decision stays
        // libcurl's, which refuses the connection after the handshake when the chain's result is a
        // failure (checks on) or the key is not the pinned one.
        return 1;
    }

    static size_t read(char* buffer, size_t size, size_t count, void* client)
    {
        QFile* file = static_cast<FtpSession*>(client)->m_upload.get();
        if (!file)
            return CURL_READFUNC_ABORT;
        const qint64 got = file->read(buffer, qint64(size * count));
        return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
    }

    static int transferInfo(void* client, curl_off_t, curl_off_t, curl_off_t upTotal, curl_off_t upNow)
    {
        auto* self = static_cast<FtpSession*>(client);
        // libcurl calls here at least once a second, also while it waits inside its own call for a
        // reply: an abort or a close asked for meanwhile ends the operation here.
        if (self->m_link->abortWanted || self->m_link->closeWanted)
            return 1;
        const bool stalled =
            self->m_operation == FtpSession::Operation::Put && putStalled(*self, upTotal, upNow);
        // libcurl may not return for a while (it sends a small file and waits for the reply in one call):
        // what happened so far goes out from here, also while it waits.
        self->flushEvents();
        return stalled ? 1 : 0;
    }

    /// Notes the bytes of a put that moved; true once none moved for the stall limit.
    static bool putStalled(FtpSession& self, curl_off_t upTotal, curl_off_t upNow)
    {
        const qint64 now = self.m_clock.elapsed();
        if (upNow == self.m_uploaded) {
            if (now - self.m_lastMove <= self.m_stallLimitMs)
                return false;
            self.m_stalled = true;
            return true;
        }
        self.m_lastMove = now;
        if (upNow > 0) {
            self.m_uploaded = upNow;
            self.queueTransferProgress(
                {FtpCommand::Stor, FtpStatus::Running, QString(), qint64(upNow), qint64(upTotal)});
        }
        return false;
    }

    /// Every socket of the session is opened and closed here, so that a close from the client's thread
    /// can shut them down.
    static curl_socket_t openSocket(void* client, curlsocktype, curl_sockaddr* address)
    {
        auto* self = static_cast<FtpSession*>(client);
        // Before a step's own commands begin, a socket is a new control connection (its data connections
        // come later): libcurl found the old one closed.
        if (!self->m_requestBegun && self->boundToLoginConnection()) {
            self->m_loginConnectionGone = true;
            return CURL_SOCKET_BAD;
        }
        self->m_stepOpenedSocket = true;
        const int made = self->m_link->sockets.open(address->family, address->socktype, address->protocol);
        return made < 0 ? CURL_SOCKET_BAD : curl_socket_t(made);
    }

    /// libcurl calls here when the step's connection is ready (logged in, when it is new), before the
    /// step's own commands.
    static int beforeRequest(void* client, char*, char*, int, int)
    {
        auto* self = static_cast<FtpSession*>(client);
        // A socket opened for this step by now made a new connection: libcurl tries a step again on one
        // when its reused connection died as the step began.
        if (self->m_stepOpenedSocket && self->boundToLoginConnection()) {
            self->m_loginConnectionGone = true;
            return CURL_PREREQFUNC_ABORT;
        }
        self->m_requestBegun = true;
        return CURL_PREREQFUNC_OK;
    }

    static int closeSocket(void* client, curl_socket_t socket)
    {
        return static_cast<FtpSession*>(client)->m_link->sockets.close(int(socket));
    }
};

void FtpSessionLink::pushRequest(FtpSessionRequest request)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(std::move(request));
}

std::vector<FtpSessionRequest> FtpSessionLink::takeRequests()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_requests, {});
}

void FtpSessionLink::pushReport(FtpSessionReport report)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_reports.push_back(std::move(report));
}

std::optional<FtpSessionReport> FtpSessionLink::takeReport()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_reports.empty())
        return std::nullopt;
    FtpSessionReport report = std::move(m_reports.front());
    m_reports.pop_front();
    return report;
}

FtpSession::FtpSession(std::shared_ptr<FtpSessionLink> link, QObject* client)
    : m_link(std::move(link))
    , m_client(client)
    , m_multi(new CurlMulti(this))
    , m_reportTimer(new QTimer(this))
{
    m_clock.start();
    m_easy = curl_easy_init();
    m_reportTimer->setSingleShot(true);
    connect(m_reportTimer, &QTimer::timeout, this, &FtpSession::reportNow);
    connect(m_multi, &CurlMulti::transferDone, this, &FtpSession::onTransferDone);
    connect(m_multi, &CurlMulti::performed, this, &FtpSession::flushEvents);
}

FtpSession::~FtpSession()
{
    // The session's connections close with the multi handle, before the easy handle goes; their sockets
    // are cut first, so that no goodbye is waited for.
    m_link->sockets.cut();
    delete m_multi;
    curl_easy_cleanup(easyOf(m_easy));
    curl_url_cleanup(static_cast<CURLU*>(m_url));
    curl_slist_free_all(static_cast<curl_slist*>(m_quote));
}

void FtpSession::takeRequests()
{
    for (FtpSessionRequest& request : m_link->takeRequests()) {
        m_takenRequest = request.number;
        request.run(*this);
    }
}

void FtpSession::setTimeoutMs(int timeoutMs)
{
    m_timeoutMs = qMax(1, timeoutMs);
}

void FtpSession::setStallLimitMs(int stallLimitMs)
{
    m_stallLimitMs = qMax(1, stallLimitMs);
}

void FtpSession::setTrustedCertificates(const QString& pemFile)
{
    m_trustedCertificates = pemFile;
}

void FtpSession::setClientCertificate(const FtpClientCertificate& certificate)
{
    m_clientCertificate = certificate;
}

void FtpSession::login(const FtpLoginRequest& request)
{
    if (m_running) {
        finishNow({false, CURLE_AGAIN, QStringLiteral("another operation is under way"), QString()});
        return;
    }
    // A new log-in starts a new session.
    m_multi->reset();
    m_connectionLost = false;
    m_loginRequest = request;
    m_directory.clear();
    if (hasControlCharacter(request.host) || hasControlCharacter(request.user)
        || hasControlCharacter(request.password) || hasControlCharacter(request.pinnedKey)) {
        finishNow({false, CURLE_URL_MALFORMAT, QStringLiteral("control character in the log-in"), QString()});
        return;
    }
    if (request.active && request.security != FtpSecurity::Plain)
        tell(&FtpClient::logLine,
             QStringLiteral("* Active data connections are not encrypted here; using passive ones"));
    setState(FtpClient::State::Connecting);
    begin(Operation::Login, pathFor(QString(), QString()));
}

void FtpSession::command(const QString& line)
{
    if (hasControlCharacter(line)) {
        finishNow({false,
                   CURLE_BAD_FUNCTION_ARGUMENT,
                   QStringLiteral("control character in the command"),
                   QString()});
        return;
    }
    m_commandLine = line;
    m_commandReply.clear();
    begin(Operation::Command, pathFor(m_directory, QString()));
}

void FtpSession::changeDirectory(const QString& directory)
{
    if (hasControlCharacter(directory)) {
        finishNow({false, CURLE_URL_MALFORMAT, QStringLiteral("control character in the folder"), QString()});
        return;
    }
    m_pendingDirectory = directory;
    begin(Operation::ChangeDirectory, pathFor(directory, QString()));
}

void FtpSession::put(const QString& remoteName, const QString& localFile)
{
    if (m_running) {
        finishNow({false, CURLE_AGAIN, QStringLiteral("another operation is under way"), QString()});
        return;
    }
    if (remoteName.isEmpty() || hasControlCharacter(remoteName) || remoteName.contains(QLatin1Char('/'))) {
        finishNow({false, CURLE_URL_MALFORMAT, QStringLiteral("not a file name: ") + remoteName, QString()});
        return;
    }
    auto file = std::make_unique<QFile>(localFile);
    if (!file->open(QIODevice::ReadOnly)) {
        finishNow(
            {false, CURLE_READ_ERROR, file->errorString() + QStringLiteral(": ") + localFile, QString()});
        return;
    }
    m_uploadSize = file->size();
    m_uploadName = remoteName;
    m_upload = std::move(file);
    begin(Operation::Put, pathFor(m_directory, remoteName));
}

void FtpSession::logout()
{
    if (m_connectionLost && !m_running && m_state == FtpClient::State::Connected) {
        // Nothing is left to say goodbye on: a new connection would log in only to send QUIT. A connection
        // the server closed is found by libcurl, which is refused another one (`boundToLoginConnection`).
        setState(FtpClient::State::Closed);
        finishNow({true, CURLE_OK, QString(), QString()});
        return;
    }
    begin(Operation::Logout, pathFor(m_directory, QString()));
}

void FtpSession::abort()
{
    m_link->abortWanted = false;
    if (m_running)
        endAborted();
}

void FtpSession::forceClose()
{
    if (m_running)
        dropOperation(QStringLiteral("connection closed"), false);
    closeConnections();
}

FtpSession::Operation FtpSession::dropOperation(const QString& text, bool tellError)
{
    const Operation dropped = m_operation;
    m_multi->remove(m_easy); // nothing to do when libcurl has ended it already
    m_running = false;
    m_upload.reset();
    m_operation = Operation::None;
    if (tellError)
        tell(&FtpClient::error, int(CURLE_ABORTED_BY_CALLBACK), text);
    tell(&FtpClient::finished, FtpResult{false, CURLE_ABORTED_BY_CALLBACK, text, m_lastReply});
    return dropped;
}

void FtpSession::endAborted()
{
    const Operation dropped = dropOperation(QStringLiteral("aborted"), true);
    // The reply to what was aborted may still be on its way: the connection is not used again.
    dropConnections();
    setState(stateAfterDrop(dropped));
    flushEvents();
}

void FtpSession::dropConnections()
{
    // Its sockets are cut first: nothing waits for the server's goodbye.
    m_link->sockets.cut();
    m_multi->reset();
    m_link->sockets.allowNew();
    m_connectionLost = true;
}

FtpClient::State FtpSession::stateAfterDrop(Operation dropped) const
{
    // A fresh log-in repeats only the request, never the commands after it: through such a proxy it would
    // reach the proxy's own session, and every later step would go there.
    if (dropped == Operation::Login || dropped == Operation::Logout || m_loginRequest.continuedByCommands)
        return FtpClient::State::Closed;
    return FtpClient::State::Connected;
}

bool FtpSession::boundToLoginConnection() const
{
    // A log-out only says goodbye on the connection there is: a new one would log in just to send QUIT.
    if (m_operation == Operation::Logout)
        return true;
    // A new connection would log in to the proxy only, and the step would go to the proxy's own session.
    return m_loginRequest.continuedByCommands && m_operation != Operation::Login;
}

void FtpSession::closeConnections()
{
    dropConnections();
    m_link->closeWanted = false;
    setState(FtpClient::State::Closed);
    flushEvents();
}

QString FtpSession::pathFor(const QString& directory, const QString& fileName) const
{
    // Segments are escaped; an absolute folder starts at the root ("%2F"), else at the log-in folder.
    QString path = QStringLiteral("/");
    QString rest = directory;
    if (rest.startsWith(QLatin1Char('/'))) {
        path += QStringLiteral("%2F");
        rest = rest.mid(1);
    }
    for (const QString& segment : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        path += QString::fromLatin1(QUrl::toPercentEncoding(segment)) + QLatin1Char('/');
    if (path.endsWith(QStringLiteral("%2F")))
        path += QLatin1Char('/');
    path += QString::fromLatin1(QUrl::toPercentEncoding(fileName));
    return path;
}

bool FtpSession::begin(Operation operation, const QString& path)
{
    if (m_running) {
        finishNow({false, CURLE_AGAIN, QStringLiteral("another operation is under way"), QString()});
        return false;
    }
    if (operation != Operation::Login && m_state == FtpClient::State::Closed) {
        finishNow({false, CURLE_FAILED_INIT, QStringLiteral("not logged in"), QString()});
        return false;
    }
    CURL* easy = easyOf(m_easy);
    curl_easy_reset(easy);

    auto* url = static_cast<CURLU*>(m_url);
    if (!url) {
        url = curl_url();
        m_url = url;
    }
    const QByteArray scheme = m_loginRequest.security == FtpSecurity::Implicit ? "ftps" : "ftp";
    const QByteArray host = m_loginRequest.host.toUtf8();
    const QByteArray port = QByteArray::number(m_loginRequest.port);
    const QByteArray encodedPath = path.toUtf8();
    if (curl_url_set(url, CURLUPART_SCHEME, scheme.constData(), 0) != CURLUE_OK
        || curl_url_set(url, CURLUPART_HOST, host.constData(), 0) != CURLUE_OK
        || curl_url_set(url, CURLUPART_PORT, port.constData(), 0) != CURLUE_OK
        || curl_url_set(url, CURLUPART_PATH, encodedPath.constData(), 0) != CURLUE_OK) {
        m_upload.reset();
        if (operation == Operation::Login)
            setState(FtpClient::State::Closed);
        finishNow({false,
                   CURLE_URL_MALFORMAT,
                   QStringLiteral("not a valid server address: ") + m_loginRequest.host,
                   QString()});
        return false;
    }
    curl_easy_setopt(easy, CURLOPT_CURLU, url);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    const QByteArray user = m_loginRequest.user.toUtf8();
    const QByteArray password = m_loginRequest.password.toUtf8();
    curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
    m_errorBuffer[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(m_timeoutMs));
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(qMax(1, (m_timeoutMs + 999) / 1000)));
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &FtpSessionCallbacks::debug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &FtpSessionCallbacks::openSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &FtpSessionCallbacks::closeSocket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &FtpSessionCallbacks::beforeRequest);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
    // Every operation hears of an abort or a close through the progress callback.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &FtpSessionCallbacks::transferInfo);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    // A name lookup still under way when the session ends is left to finish on its own.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    if (m_loginRequest.security != FtpSecurity::Plain) {
        curl_easy_setopt(easy, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        // TLS 1.2 exactly: under TLS 1.3 the server's session tickets arrive on the upload's data
        // connection, which libcurl never reads; closing it with them unread resets it, and the server
        // keeps a truncated file (pyftpdlib answers 226) or reports 426 (vsftpd).
        curl_easy_setopt(easy,
                         CURLOPT_SSLVERSION,
                         static_cast<long>(CURL_SSLVERSION_TLSv1_2)
                             | (static_cast<long>(CURL_SSLVERSION_TLSv1_2) << 16));
        // A pinned key replaces the certificate checks: the user trusts that key and no other.
        const bool pinned = !m_loginRequest.pinnedKey.isEmpty();
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, pinned ? 0L : 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, pinned ? 0L : 2L);
        if (pinned) {
            const QByteArray pin = m_loginRequest.pinnedKey.toLatin1();
            curl_easy_setopt(easy, CURLOPT_PINNEDPUBLICKEY, pin.constData());
        }
        const FtpClientCertificate& own = m_clientCertificate;
        if (!own.certificateFile.isEmpty()) {
            const QString lower = own.certificateFile.toLower();
            const bool pkcs12 =
                lower.endsWith(QStringLiteral(".p12")) || lower.endsWith(QStringLiteral(".pfx"));
            const QByteArray certificateFile = QFile::encodeName(own.certificateFile);
            curl_easy_setopt(easy, CURLOPT_SSLCERTTYPE, pkcs12 ? "P12" : "PEM");
            curl_easy_setopt(easy, CURLOPT_SSLCERT, certificateFile.constData());
            if (!own.keyFile.isEmpty()) {
                const QByteArray keyFile = QFile::encodeName(own.keyFile);
                curl_easy_setopt(easy, CURLOPT_SSLKEY, keyFile.constData());
            }
            if (!own.passphrase.isEmpty()) {
                const QByteArray passphrase = own.passphrase.toUtf8();
                curl_easy_setopt(easy, CURLOPT_KEYPASSWD, passphrase.constData());
            }
        }
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &FtpSessionCallbacks::sslContext);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
        if (!m_trustedCertificates.isEmpty()) {
            const QByteArray caFile = m_trustedCertificates.toLocal8Bit();
            curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.constData());
        }
    }
    // libcurl leaves an active data connection of an FTPS session unencrypted: TLS uses passive ones.
    if (m_loginRequest.active && m_loginRequest.security == FtpSecurity::Plain)
        curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));

    curl_slist_free_all(static_cast<curl_slist*>(m_quote));
    m_quote = nullptr;
    switch (operation) {
    case Operation::Put:
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &FtpSessionCallbacks::read);
        curl_easy_setopt(easy, CURLOPT_READDATA, this);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(m_upload->size()));
        {
            // A server may answer 226 before it has all the bytes: its size of the file tells. "*": the
            // answer is judged afterwards (`uploadSizeProblem`), where a server without SIZE fails nothing.
            const QByteArray sizeLine = QByteArray("*SIZE ") + m_uploadName.toUtf8();
            m_quote = curl_slist_append(nullptr, sizeLine.constData());
            curl_easy_setopt(easy, CURLOPT_POSTQUOTE, m_quote);
        }
        break;
    case Operation::Command: {
        // "*": a refusing reply does not fail the transfer; the caller judges the reply.
        const QByteArray line = QByteArray("*") + m_commandLine.toUtf8();
        m_quote = curl_slist_append(nullptr, line.constData());
        curl_easy_setopt(easy, CURLOPT_QUOTE, m_quote);
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        break;
    }
    case Operation::Logout:
        // Closing the connection after this step sends QUIT.
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        break;
    default:
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        break;
    }

    m_operation = operation;
    m_uploaded = 0;
    m_stalled = false;
    m_lastMove = m_clock.elapsed();
    m_certificateRequested = false;
    m_serverCertificateSeen = false;
    m_serverCertificate = FtpCertificateInfo();
    m_lastReply.clear();
    m_collectingReply = false;
    m_awaitingSize = false;
    m_sizeReply.clear();
    m_requestBegun = false;
    m_stepOpenedSocket = false;
    m_loginConnectionGone = false;
    if (m_state == FtpClient::State::Connected)
        setState(FtpClient::State::Busy);
    m_running = true;
    // The transfer starts from the event loop, so its signals never come from inside this call.
    if (!m_multi->add(m_easy)) {
        m_running = false;
        complete(CURLE_FAILED_INIT);
        return false;
    }
    flushEvents();
    return true;
}

void FtpSession::finishNow(const FtpResult& result)
{
    // Reported after the call, as every other ending: the client hears of it from its own event loop.
    if (!result.ok)
        tell(&FtpClient::error, result.error, result.errorText);
    tell(&FtpClient::finished, result);
    flushEvents();
}

void FtpSession::onTransferDone(void* easy, int curlCode)
{
    if (easy != m_easy)
        return;
    // A close or an abort asked for while libcurl waited ends the operation as it ends when asked for at
    // once.
    if (m_link->closeWanted) {
        forceClose();
        return;
    }
    if (m_link->abortWanted) {
        m_link->abortWanted = false;
        endAborted();
        return;
    }
    m_running = false;
    complete(curlCode);
    flushEvents();
}

void FtpSession::complete(int curlCode)
{
    const Operation operation = m_operation;
    m_operation = Operation::None;
    m_upload.reset();

    // A log-out that found the log-in's connection gone (the server closed it) has nothing left to say
    // goodbye on: the session ends as after a goodbye.
    if (operation == Operation::Logout && m_loginConnectionGone)
        curlCode = CURLE_OK;
    FtpResult result;
    const QString sizeProblem =
        operation == Operation::Put && curlCode == CURLE_OK ? uploadSizeProblem() : QString();
    if (!sizeProblem.isEmpty())
        curlCode = CURLE_UPLOAD_FAILED;
    result.ok = curlCode == CURLE_OK;
    result.error = curlCode;
    result.reply = operation == Operation::Command ? m_commandReply : m_lastReply;
    if (!sizeProblem.isEmpty()) {
        result.errorText = sizeProblem;
    } else if (!result.ok && m_loginConnectionGone) {
        result.errorText = QStringLiteral("the connection to the proxy was lost; the session has ended");
    } else if (curlCode == CURLE_LOGIN_DENIED && operation != Operation::Login && !m_lastReply.isEmpty()) {
        // The step logged in afresh (its connection had been dropped) and the server said no: its words.
        result.errorText = QStringLiteral("log-in refused: ") + m_lastReply;
    } else if (!result.ok) {
        result.errorText = QString::fromUtf8(m_errorBuffer);
        if (result.errorText.isEmpty())
            result.errorText = QString::fromUtf8(curl_easy_strerror(CURLcode(curlCode)));
    }
    if (operation == Operation::Command && result.ok && m_commandReply.isEmpty()) {
        result.ok = false;
        result.error = CURLE_WEIRD_SERVER_REPLY;
        result.errorText = QStringLiteral("no reply to the command");
    }

    // A step ended before its reply came (the stall watch, a time-out) leaves that reply on its way: the
    // connection is never used again. A step refused a connection other than the log-in's has none left.
    const bool replyOwed = curlCode == CURLE_ABORTED_BY_CALLBACK || curlCode == CURLE_OPERATION_TIMEDOUT;
    const bool dropped = replyOwed || m_loginConnectionGone;
    if (dropped)
        dropConnections();
    switch (operation) {
    case Operation::Login:
        setState(result.ok ? FtpClient::State::Connected : FtpClient::State::Closed);
        break;
    case Operation::Logout:
        setState(FtpClient::State::Closed);
        break;
    case Operation::ChangeDirectory:
        if (result.ok)
            m_directory = m_pendingDirectory;
        [[fallthrough]];
    default:
        if (dropped) {
            setState(stateAfterDrop(operation));
            break;
        }
        // A failed step that lost the connection ends the session.
        setState(result.ok || curlCode == CURLE_REMOTE_ACCESS_DENIED || curlCode == CURLE_UPLOAD_FAILED
                         || curlCode == CURLE_REMOTE_FILE_NOT_FOUND || curlCode == CURLE_QUOTE_ERROR
                         || curlCode == CURLE_READ_ERROR
                     ? FtpClient::State::Connected
                     : FtpClient::State::Closed);
        break;
    }
    // A step that ended in the session was logged in, on a new connection when the last one was dropped.
    if (!dropped && m_state == FtpClient::State::Connected)
        m_connectionLost = false;
    if (m_serverCertificateSeen && operation == Operation::Login) {
        FtpCertificateInfo certificate = m_serverCertificate;
        if (m_loginRequest.pinnedKey.isEmpty()) {
            certificate.accepted = certificate.problems.isEmpty();
        } else {
            certificate.pinMismatch = certificate.keyPin != m_loginRequest.pinnedKey;
            // With a pin no authority is consulted, so the chain's trust tells nothing.
            certificate.issuerTrusted = true;
            certificate.accepted = !certificate.pinMismatch;
        }
        tell(&FtpClient::certificateReceived, certificate);
    }
    if (m_stalled)
        tell(&FtpClient::stalled);
    m_stalled = false;
    if (!result.ok && m_certificateRequested)
        tell(&FtpClient::certificateRequested);
    m_certificateRequested = false;
    if (!result.ok)
        tell(&FtpClient::error, result.error, result.errorText);
    tell(&FtpClient::finished, result);
}

QString FtpSession::uploadSizeProblem() const
{
    const int code = FtpReply::code(m_sizeReply);
    // Only these say that the server does not know the command; any other answer is about the file.
    if (code == 500 || code == 502 || code == 504)
        return {};
    bool number = false;
    const qint64 serverSize = code == 213 ? m_sizeReply.mid(4).trimmed().toLongLong(&number) : -1;
    if (number && serverSize == m_uploadSize)
        return {};
    if (number)
        return QStringLiteral("the server holds %1 of the file's %2 bytes").arg(serverSize).arg(m_uploadSize);
    return QStringLiteral("the server did not confirm the file's size: ")
           + (m_sizeReply.isEmpty() ? QStringLiteral("no answer") : m_sizeReply);
}

void FtpSession::setState(FtpClient::State state)
{
    if (m_state == state)
        return;
    m_state = state;
    tell(&FtpClient::stateChanged, state);
}

void FtpSession::queueEvent(std::function<void(FtpClient&)> event)
{
    queuePendingProgress();
    m_events.push_back(std::move(event));
}

void FtpSession::queuePendingProgress()
{
    // A transfer's progress keeps its place before what happened after it.
    if (!m_transferProgress)
        return;
    const FtpProgress step = *m_transferProgress;
    m_transferProgress.reset();
    m_events.push_back([step](FtpClient& client) { emit client.progress(step); });
}

void FtpSession::queueTransferProgress(const FtpProgress& step)
{
    m_transferProgress = step;
}

void FtpSession::flushEvents()
{
    if (m_events.empty() && !m_transferProgress)
        return;
    if (m_events.empty() && m_sinceReport.isValid() && m_sinceReport.elapsed() < kProgressIntervalMs) {
        if (!m_reportTimer->isActive())
            m_reportTimer->start(int(kProgressIntervalMs - m_sinceReport.elapsed()));
        return;
    }
    reportNow();
}

void FtpSession::reportNow()
{
    m_reportTimer->stop();
    queuePendingProgress();
    if (m_events.empty())
        return;
    FtpSessionReport report;
    report.events.swap(m_events);
    report.state = m_state;
    report.directory = m_directory;
    report.request = m_takenRequest;
    m_sinceReport.start();
    m_link->pushReport(std::move(report));
    QMetaObject::invokeMethod(m_client, "takeReports", Qt::QueuedConnection);
}

void FtpSession::debugLine(int type, const QString& text)
{
    switch (type) {
    case CURLINFO_HEADER_OUT: {
        const QString shown = masked(text);
        const bool ours = m_operation == Operation::Command && text == m_commandLine;
        m_collectingReply = ours;
        m_awaitingSize = m_operation == Operation::Put && text.startsWith(QStringLiteral("SIZE "));
        m_lastCommand = ours ? FtpCommand::Line : commandOf(text);
        const FtpProgress step{m_lastCommand, FtpStatus::Running, shown, 0, 0};
        tell(&FtpClient::logLine, QStringLiteral("> ") + shown);
        tell(&FtpClient::progress, step);
        break;
    }
    case CURLINFO_HEADER_IN: {
        // A reply ends with the line "<code> <text>"; "<code>-" lines continue it.
        const bool last = text.size() >= 4 && FtpReply::code(text) >= 100 && text.at(3) == QLatin1Char(' ');
        if (m_collectingReply)
            m_commandReply += (m_commandReply.isEmpty() ? QString() : QStringLiteral("\n")) + text;
        if (last) {
            // The size check's reply stays out of the put's result; `uploadSizeProblem` judges it.
            const bool sizeCheck = m_awaitingSize;
            (sizeCheck ? m_sizeReply : m_lastReply) = text;
            m_awaitingSize = false;
            m_collectingReply = false;
            const bool refused = !sizeCheck && FtpReply::code(text) >= 400;
            const FtpProgress step{
                m_lastCommand, refused ? FtpStatus::Failed : FtpStatus::Completed, text, 0, 0};
            tell(&FtpClient::progress, step);
        }
        tell(&FtpClient::logLine, QStringLiteral("< ") + text);
        break;
    }
    default:
        tell(&FtpClient::logLine, QStringLiteral("* ") + text);
        break;
    }
}
