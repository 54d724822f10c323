#pragma once
#include <memory>

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QUrl>

#include "crawler/FetchOptions.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

/// The program's one HTTP client: fetches one URL with GET (HEAD when only the headers are wanted) and leaves
/// status, headers, body, final URL and an error text on the object. Only http and https are fetched.
///
/// Fetch result code: 200 for status 200; minus the status minus 1000 for any other status (404 gives -1404;
/// a body above `MaxPageSizeKB` counts as status 999); -101 for a URL that cannot be fetched (also as the
/// target of a redirect), -102 when this object is still busy with another fetch, -103 for no complete answer
/// within `TimeoutSec`, -110 for a transport failure (connection, TLS, too many redirects...).
///
/// The network settings (`FetchOptions`) are public fields of the object; the proxy is fixed by the first
/// fetch of an object. `start` + `finished` is the asynchronous form; `GetPage` waits in a local event loop.
class PageFetcher final : public QObject, public FetchOptions
{
    Q_OBJECT
public:
    explicit PageFetcher(QObject* parent = nullptr);
    ~PageFetcher() override;

    /// The URL fetched; a fetch with an empty argument fetches it again.
    QString URL;
    /// False: wait only about half a second and take whatever has arrived by then.
    bool WaitForAnswer = true;
    /// Send HEAD instead of GET.
    bool OptionJustCheck = false;

    // Results of the last fetch.
    QString RealUrl;
    QString LastErrorText;
    QString Contents;
    QString Headers;
    QString StatusText;
    int StatusCode = 0;
    double TimeDownloadSecs = 0;
    double TimeParseSecs = 0;

    void setOptions(const FetchOptions& options) { static_cast<FetchOptions&>(*this) = options; }

    /// Fetches `url` (stored in `URL` first) or, when empty, `URL`; returns the fetch result code.
    int getPage(const QString& url = QString());
    /// Starts the fetch and returns at once; `finished` follows (never from inside this call). False, and
    /// nothing changes, while this object is still fetching.
    bool start(const QString& url = QString());

    bool isRunning() const { return m_running; }

    /// Result code of the last finished fetch.
    int result() const { return m_result; }

    /// Clears the results of the last fetch.
    void reset();

signals:
    void finished(int result);

private:
    void ensureNetwork();
    void onReadyRead();
    void onReplyFinished();
    void sendRequest();
    bool followRedirect(int status);
    void onDeadline();
    bool takeBody();
    void takeStatus(int status, const QString& statusText);
    void failTransport(int code, const QString& text);
    void complete(int code);
    void completeLater(int code);
    void dropReply();

    std::unique_ptr<QNetworkAccessManager> m_network;
    QNetworkReply* m_reply = nullptr;
    QTimer* m_deadline;
    QElapsedTimer m_clock;
    QByteArray m_body;
    QUrl m_currentUrl;
    bool m_running = false;
    bool m_proxyCredentialsOffered = false;
    int m_redirects = 0;
    int m_result = 0;
};
