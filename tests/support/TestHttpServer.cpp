/*
 * Serves scripted HTTP answers on loopback, plain or over TLS. Each accepted socket gets a
 * Connection buffer. onReadyRead adds data to it and, when no answer is pending, takeRequest cuts
 * one whole request out of it, which is logged and answered. answer() looks in the raw routes
 * first. Otherwise routeFor() checks proxy credentials and then the routes, and sendResponse
 * writes the answer whole, delayed or in timed pieces. finishResponse frees the connection for its
 * next request, and a disconnect forgets the connection.
 */
#include "support/TestHttpServer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

// Any code not listed gets the word "Status", unless the route gives its own reason.
QByteArray usualReason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 404:
        return "Not Found";
    case 407:
        return "Proxy Authentication Required";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

// Per-socket state: bytes not yet taken as a request, and whether an answer is still being
// written.
struct TestHttpServer::Connection
{
    QByteArray buffer;
    bool answering = false; // one request at a time per connection
};

// The first header whose name matches without regard to case wins; a missing header gives empty
// bytes.
QByteArray TestHttpRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray TestHttpRequest::pathAndQuery() const
{
    if (!viaProxy())
        return target;
    const QUrl url(QString::fromLatin1(target));
    QByteArray result = url.path(QUrl::FullyEncoded).toLatin1();
    if (result.isEmpty())
        result = "/";
    if (url.hasQuery())
        result += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    return result;
}

// Listens at once on a loopback port the system picks; port() tells which.
TestHttpServer::TestHttpServer(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    listen();
}

TestHttpServer::TestHttpServer(const QSslConfiguration& tls, QObject* parent)
    : QObject(parent)
    , m_tls(true)
{
    // QSslServer completes the handshake with this configuration before it hands out a connection.
    auto* server = new QSslServer(this);
    server->setSslConfiguration(tls);
    m_server = server;
    listen();
}

void TestHttpServer::listen()
{
    m_server->listen(QHostAddress::LocalHost, 0);
    // Emitted for a TLS connection only once its handshake is done.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &TestHttpServer::onNewConnection);
}

QSslConfiguration TestHttpServer::selfSignedTls()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    const std::pair<int, const char*> extensions[] = {{NID_subject_alt_name, "IP:127.0.0.1"},
                                                      {NID_basic_constraints, "critical,CA:TRUE"}};
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* made = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        X509_add_ext(cert, made, -1);
        X509_EXTENSION_free(made);
    }
    X509_sign(cert, key, EVP_sha256());

    // The bytes are copied out before BIO_free, since the data pointer belongs to the BIO.
    auto pem = [](auto write) {
        BIO* bio = BIO_new(BIO_s_mem());
        write(bio);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        QByteArray text(data, size);
        BIO_free(bio);
        return text;
    };
    const QByteArray certPem = pem([cert](BIO* bio) { PEM_write_bio_X509(bio, cert); });
    const QByteArray keyPem =
        pem([key](BIO* bio) { PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); });
    X509_free(cert);
    EVP_PKEY_free(key);

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(certPem));
    // Read as an EC key, matching the P-256 key made above.
    tls.setPrivateKey(QSslKey(keyPem, QSsl::Ec));
    return tls;
}

TestHttpServer::~TestHttpServer()
{
    // Frees the parse state of connections still open; the sockets themselves are children of the
    // QTcpServer.
    qDeleteAll(m_connections);
}

quint16 TestHttpServer::port() const
{
    return m_server->serverPort();
}

QString TestHttpServer::url(const QString& pathAndQuery) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port())
        .arg(pathAndQuery);
}

QString TestHttpServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

// Keyed by exact path and query; a second route for the same key replaces the first.
void TestHttpServer::addRoute(const QByteArray& pathAndQuery, const TestHttpRoute& route)
{
    m_routes.insert(pathAndQuery, route);
}

// Raw routes are looked up before ordinary ones, so a raw route wins for the same key.
void TestHttpServer::addRawRoute(const QByteArray& pathAndQuery, const TestRawAnswer& answer)
{
    m_rawRoutes.insert(pathAndQuery, answer);
}

void TestHttpServer::addPage(const QByteArray& pathAndQuery,
                             const QByteArray& body,
                             const QByteArray& contentType)
{
    TestHttpRoute route;
    route.body = body;
    route.headers = {{"Content-Type", contentType}};
    addRoute(pathAndQuery, route);
}

// With from "/r", hops 3 and to "/end" it adds "/r" to "/r-hop1", "/r-hop1" to "/r-hop2" and
// "/r-hop2" to "/end", each a 302. Zero or fewer hops add no route.
void TestHttpServer::addRedirectChain(const QByteArray& from, int hops, const QByteArray& to)
{
    QByteArray current = from;
    for (int hop = 1; hop <= hops; ++hop) {
        const QByteArray next = hop == hops ? to : from + "-hop" + QByteArray::number(hop);
        TestHttpRoute route;
        route.status = 302;
        route.headers = {{"Location", next}};
        addRoute(current, route);
        current = next;
    }
}

// Stored Base64-encoded, as it appears after "Basic "; from now on, proxied requests without it
// get 407.
void TestHttpServer::requireProxyAuth(const QByteArray& user, const QByteArray& password)
{
    m_proxyCredentials = (user + ':' + password).toBase64();
}

void TestHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        m_connections.insert(socket, new Connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // The socket is deleted later because it is still emitting this signal.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            delete m_connections.take(socket);
            ++m_closedConnections;
            socket->deleteLater();
            emit connectionClosed();
        });
    }
}

void TestHttpServer::onReadyRead(QTcpSocket* socket)
{
    // Data from a socket already forgotten is ignored.
    Connection* connection = m_connections.value(socket);
    if (!connection)
        return;
    connection->buffer += socket->readAll();
    // While an answer is pending, data is only buffered; finishResponse picks it up.
    if (connection->answering)
        return;
    TestHttpRequest request;
    if (!takeRequest(*connection, request))
        return;
    connection->answering = true;
    m_requests.append(request);
    // Logged and signalled before answering, so a listener sees the request even when its answer
    // is delayed or never sent.
    emit requestReceived();
    answer(socket, request);
}

bool TestHttpServer::takeRequest(Connection& connection, TestHttpRequest& request)
{
    // Needs a full header block ending in an empty line. Lines are split on LF, and trimming drops
    // the CR.
    const qsizetype headEnd = connection.buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = connection.buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qsizetype contentLength = 0;
    // Lines without a colon, or starting with one, are skipped. The last Content-Length seen sets
    // the body size, which is 0 when none is given.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    const qsizetype bodyStart = headEnd + 4;
    // For example, a head ending at 40 with Content-Length 10 needs 54 bytes; with fewer, the
    // buffer is left for the next read.
    if (connection.buffer.size() < bodyStart + contentLength)
        return false;
    request.body = connection.buffer.mid(bodyStart, contentLength);
    // Only this request's bytes go, so a pipelined next request stays in the buffer.
    connection.buffer.remove(0, bodyStart + contentLength);
    return true;
}

TestHttpRoute TestHttpServer::routeFor(const TestHttpRequest& request) const
{
    // Checked before the routes, so any proxied request with wrong or missing credentials gets 407
    // whatever its path; direct requests are not challenged.
    if (request.viaProxy() && !m_proxyCredentials.isEmpty()
        && request.header("Proxy-Authorization") != "Basic " + m_proxyCredentials) {
        TestHttpRoute route;
        route.status = 407;
        route.headers = {{"Proxy-Authenticate", "Basic realm=\"test proxy\""}};
        route.body = "proxy authentication required";
        return route;
    }
    const auto found = m_routes.constFind(request.pathAndQuery());
    if (found != m_routes.constEnd())
        return *found;
    TestHttpRoute route;
    route.status = 404;
    route.body = "not found";
    return route;
}

void TestHttpServer::answer(QTcpSocket* socket, const TestHttpRequest& request)
{
    // Raw answers skip the proxy check, delays and HEAD handling.
    const auto raw = m_rawRoutes.constFind(request.pathAndQuery());
    if (raw != m_rawRoutes.constEnd()) {
        sendRaw(socket, *raw);
        return;
    }
    const TestHttpRoute route = routeFor(request);
    // A silent route leaves the connection marked as answering, so later requests on it stay
    // buffered.
    if (route.silent)
        return;
    const bool headOnly = request.method == "HEAD";
    if (route.delayMs <= 0) {
        sendResponse(socket, route, headOnly);
        return;
    }
    // A delayed answer is dropped if the socket is gone by the time it fires.
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(route.delayMs, this, [this, guarded, route, headOnly] {
        if (guarded)
            sendResponse(guarded, route, headOnly);
    });
}

void TestHttpServer::sendResponse(QTcpSocket* socket, const TestHttpRoute& route, bool headOnly)
{
    // Content-Length is the route's own value when it sets one, else the body size; it comes
    // before the route's headers.
    const QByteArray reason = route.reason.isEmpty() ? usualReason(route.status) : route.reason;
    const qint64 length = route.contentLength >= 0 ? route.contentLength : route.body.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reason + "\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    for (const auto& [name, value] : route.headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    socket->write(head);
    // A declared length above the body size leaves the connection marked as answering, so the
    // client waits for bytes that are not sent. For example, 100 declared with a 10-byte body.
    const bool hangAfter = !headOnly && length > route.body.size();
    if (headOnly || route.body.isEmpty()) {
        finishResponse(socket, hangAfter);
        return;
    }
    if (route.chunkSize <= 0) {
        socket->write(route.body);
        finishResponse(socket, hangAfter);
        return;
    }
    // These are plain timed pieces of the body, not chunked transfer encoding.
    sendChunks(socket, route.body, route.chunkSize, route.chunkIntervalMs, hangAfter);
}

void TestHttpServer::sendChunks(
    QTcpSocket* socket, QByteArray rest, int chunkSize, int intervalMs, bool hangAfter)
{
    socket->write(rest.left(chunkSize));
    // For example, 10 bytes in chunks of 4 are written as 4, 4 and 2, with intervalMs between
    // writes.
    rest.remove(0, qMin<qsizetype>(chunkSize, rest.size()));
    if (rest.isEmpty()) {
        finishResponse(socket, hangAfter);
        return;
    }
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(intervalMs, this, [this, guarded, rest, chunkSize, intervalMs, hangAfter] {
        // Stops if the client left between pieces.
        if (guarded && guarded->state() == QAbstractSocket::ConnectedState)
            sendChunks(guarded, rest, chunkSize, intervalMs, hangAfter);
    });
}

void TestHttpServer::finishResponse(QTcpSocket* socket, bool hangAfter)
{
    socket->flush();
    Connection* connection = m_connections.value(socket);
    // Nothing more happens for a response left hanging or a connection already forgotten.
    if (hangAfter || !connection)
        return;
    connection->answering = false;
    // A client may have sent its next request on the same connection meanwhile.
    if (!connection->buffer.isEmpty())
        QMetaObject::invokeMethod(
            this,
            [this, guarded = QPointer<QTcpSocket>(socket)] {
                if (guarded)
                    onReadyRead(guarded);
            },
            Qt::QueuedConnection);
}

// With no repeat part, the bytes are written and the connection is closed.
void TestHttpServer::sendRaw(QTcpSocket* socket, const TestRawAnswer& answer)
{
    socket->write(answer.bytes);
    if (answer.repeat.isEmpty()) {
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    repeatRaw(socket, answer.repeat);
}

void TestHttpServer::repeatRaw(QTcpSocket* socket, const QByteArray& piece)
{
    // Only as much as the client takes: the server's own buffer stays small.
    if (socket->bytesToWrite() < 4 * piece.size()) {
        socket->write(piece);
        m_repeatedBytes += piece.size();
    }
    QPointer<QTcpSocket> guarded(socket);
    // Retries every millisecond until the socket is gone or no longer connected, adding each
    // written piece to m_repeatedBytes.
    QTimer::singleShot(1, this, [this, guarded, piece] {
        if (guarded && guarded->state() == QAbstractSocket::ConnectedState)
            repeatRaw(guarded, piece);
    });
}
