#pragma once
#include <memory>

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QUrl>

#include "crawler/FetchOptions.h"
#include "crawler/FetchResult.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

/// The program's one HTTP client: fetches one URL with GET (HEAD when only the headers are wanted) and
/// reports status, headers, body, final URL and an error text as a `FetchResult`. Only http and https are
/// fetched.
///
/// Fetch result code: 200 for status 200; minus the status minus 1000 for any other status (404 gives -1404;
/// a body above `MaxPageSizeKB` counts as status 999); -101 for a URL that cannot be fetched (also as the
/// target of a redirect), -102 when this object is still busy with another fetch, -103 for no complete answer
/// within `TimeoutSec`, -110 for a transport failure (connection, TLS, too many redirects...).
///
/// The proxy is fixed by the first fetch of an object. `start` + `finished` is the asynchronous form;
/// `getPage` waits in a local event loop.
class PageFetcher final : public QObject
{
    Q_OBJECT
public:
    explicit PageFetcher(QObject* parent = nullptr);
    ~PageFetcher() override;

    /// The network settings of the next fetches (an empty user agent becomes the built-in one).
    void setOptions(const FetchOptions& options);

    const FetchOptions& options() const { return m_options; }

    /// Fetches and waits; a result with code -102 while this object is still fetching.
    FetchResult getPage(const FetchRequest& request);
    /// Starts the fetch and returns at once; `finished` follows (never from inside this call). False, and
    /// nothing changes, while this object is still fetching.
    [[nodiscard]] bool start(const FetchRequest& request);

    bool isRunning() const { return m_running; }

    /// The result of the last finished fetch.
    const FetchResult& result() const { return m_result; }

signals:
    void finished(const FetchResult& result);

private:
    void ensureNetwork();
    void onReadyRead();
    void onReplyFinished();
    void sendRequest();
    [[nodiscard]] bool followRedirect(int status);
    void onDeadline();
    [[nodiscard]] bool takeBody();
    void takeStatus(int status, const QString& statusText);
    void failTransport(int code, const QString& text);
    void complete(int code);
    void completeLater(int code);
    void dropReply();

    FetchOptions m_options;
    FetchRequest m_request;
    FetchResult m_result;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QNetworkReply* m_reply = nullptr;
    QTimer* m_deadline;
    QElapsedTimer m_clock;
    QByteArray m_body;
    QUrl m_currentUrl;
    bool m_running = false;
    bool m_proxyCredentialsOffered = false;
    int m_redirects = 0;
};
