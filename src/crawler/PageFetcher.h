#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QUrl>

#include "crawler/FetchOptions.h"
#include "crawler/FetchResult.h"

class CurlMulti;
class QTimer;

/// The program's one HTTP client: fetches one URL with GET (HEAD when only the headers are wanted) and
/// reports status, headers, body, final URL and an error text as a `FetchResult`. Only http and https are
/// fetched.
///
/// Fetch result code: 200 for status 200; minus the status minus 1000 for any other status (404 gives -1404;
/// a body above `MaxPageSizeKB`, also once decompressed, counts as status 999); -101 for a URL that cannot be
/// fetched (also as the target of a redirect), -102 when this object is still busy with another fetch, -103
/// for no complete answer within `TimeoutSec` (the connection is closed then), -110 for a transport failure
/// (connection, TLS, too many redirects, a header block above 64 KB, two different Content-Length values,
/// broken chunks or compression, an answer shorter than announced, one closed before its headers end...).
///
/// Runs on libcurl, driven by the event loop; each object keeps its connections for reuse. The proxy is fixed
/// by the first fetch of an object. `start` + `finished` is the asynchronous form; `getPage` waits in a local
/// event loop.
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

    /// Largest header block of one answer, in bytes.
    static constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

signals:
    void finished(const FetchResult& result);

private:
    friend struct PageFetcherCallbacks;

    void sendRequest();
    void setProxy();
    void onTransferDone(void* easy, int curlCode);
    [[nodiscard]] bool followRedirect(int status);
    void onDeadline();
    void takeHeaderLine(const char* data, size_t size);
    void takeContentLength(const QByteArray& line);
    void takeStatus(int status, const QString& statusText);
    void failTransport(int code, const QString& text);
    void complete(int code);
    void completeLater(int code);
    void stopTransfer();

    FetchOptions m_options;
    /// The proxy settings of the first fetch.
    FetchOptions m_proxy;
    bool m_proxyFixed = false;
    FetchRequest m_request;
    FetchResult m_result;
    CurlMulti* m_multi;
    void* m_easy = nullptr;
    QTimer* m_deadline;
    QElapsedTimer m_clock;
    QByteArray m_body;
    /// The header lines of the latest answer ("Name: value\r\n" each) and its status line's parts.
    QByteArray m_headers;
    qsizetype m_headerBytes = 0;
    int m_status = 0;
    QByteArray m_reason;
    /// The blank line that ends the headers of the latest final (not 1xx) answer has arrived.
    bool m_headersComplete = false;
    bool m_headersTooLarge = false;
    /// The first Content-Length value of the latest answer (its number without leading zeros), and whether
    /// another one differed from it.
    QByteArray m_contentLength;
    bool m_lengthsConflict = false;
    bool m_bodyTooLarge = false;
    bool m_viaProxy = false;
    QUrl m_currentUrl;
    bool m_running = false;
    int m_redirects = 0;
    char m_errorBuffer[256] = {};
};
