#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QString>

class QTcpServer;
class QTcpSocket;

using TestHttpHeaders = QList<QPair<QByteArray, QByteArray>>;

/// What the server answers on one route.
struct TestHttpRoute
{
    int status = 200;
    QByteArray reason;       ///< empty: the usual phrase of the status
    TestHttpHeaders headers; ///< sent after Content-Length
    QByteArray body;
    int delayMs = 0;         ///< pause before the status line
    int chunkSize = 0;       ///< above 0: the body goes out in pieces of this size...
    int chunkIntervalMs = 0; ///< ...with this pause between them
    qint64 contentLength =
        -1;              ///< -1: the body's size; a larger value leaves the connection hanging after the body
    bool silent = false; ///< accept and read the request, never answer
};

/// A hostile answer: bytes sent as they are in place of status line, headers and body, and the connection
/// closed...
struct TestRawAnswer
{
    QByteArray bytes;
    /// ...unless this piece follows, sent again and again as fast as the client reads, until it leaves.
    QByteArray repeat;
};

/// One request as the server read it.
struct TestHttpRequest
{
    QByteArray method;
    QByteArray target; ///< as written on the request line (absolute form when sent to a proxy)
    TestHttpHeaders headers;
    QByteArray body;

    /// First header of that name (any case); empty when missing.
    QByteArray header(const QByteArray& name) const;

    bool viaProxy() const { return target.startsWith("http://"); }

    /// Path and query, also for a proxy request.
    QByteArray pathAndQuery() const;
};

/// A scripted HTTP/1.1 server on 127.0.0.1 with a free port: routes with status, headers, body, delay, slow
/// streaming, silence and redirect chains; records every request. Requests in absolute form are answered as a
/// forward proxy would (from the same routes), optionally only after Basic proxy authentication.
class TestHttpServer final : public QObject
{
    Q_OBJECT
public:
    explicit TestHttpServer(QObject* parent = nullptr);
    /// An https server with this certificate and key.
    explicit TestHttpServer(const QSslConfiguration& tls, QObject* parent = nullptr);
    ~TestHttpServer() override;

    /// A fresh self-signed certificate for 127.0.0.1 with its key, made for this run only.
    static QSslConfiguration selfSignedTls();

    quint16 port() const;
    /// "http://127.0.0.1:<port>" (https for a TLS server) followed by the path.
    QString url(const QString& pathAndQuery) const;
    /// "127.0.0.1:<port>", as a proxy address.
    QString hostAndPort() const;

    /// Routes match the path and query exactly; anything else gets 404.
    void addRoute(const QByteArray& pathAndQuery, const TestHttpRoute& route);
    void addRawRoute(const QByteArray& pathAndQuery, const TestRawAnswer& answer);
    void addPage(const QByteArray& pathAndQuery,
                 const QByteArray& body,
                 const QByteArray& contentType = "text/html");
    /// `from` redirects (302) through `hops` - 1 intermediate paths to `to`: `hops` redirects in all.
    void addRedirectChain(const QByteArray& from, int hops, const QByteArray& to);
    /// Proxy requests need "Proxy-Authorization: Basic" with these credentials, else 407.
    void requireProxyAuth(const QByteArray& user, const QByteArray& password);

    const QList<TestHttpRequest>& requests() const { return m_requests; }

    int closedConnections() const { return m_closedConnections; }

    /// Bytes of repeated raw pieces written so far.
    qint64 repeatedBytes() const { return m_repeatedBytes; }

signals:
    void requestReceived();
    void connectionClosed();

private:
    struct Connection;

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    bool takeRequest(Connection& connection, TestHttpRequest& request);
    void answer(QTcpSocket* socket, const TestHttpRequest& request);
    TestHttpRoute routeFor(const TestHttpRequest& request) const;
    void sendResponse(QTcpSocket* socket, const TestHttpRoute& route, bool headOnly);
    void sendChunks(QTcpSocket* socket, QByteArray rest, int chunkSize, int intervalMs, bool hangAfter);
    void finishResponse(QTcpSocket* socket, bool hangAfter);
    void sendRaw(QTcpSocket* socket, const TestRawAnswer& answer);
    void repeatRaw(QTcpSocket* socket, const QByteArray& piece);

    void listen();

    QTcpServer* m_server;
    bool m_tls = false;
    QHash<QByteArray, TestHttpRoute> m_routes;
    QHash<QByteArray, TestRawAnswer> m_rawRoutes;
    QHash<QTcpSocket*, Connection*> m_connections;
    QList<TestHttpRequest> m_requests;
    QByteArray m_proxyCredentials; ///< base64 of "user:password"; empty: no authentication asked
    int m_closedConnections = 0;
    qint64 m_repeatedBytes = 0;
};
