#include "crawler/PageFetcher.h"

#include <algorithm>

#include <curl/curl.h>

#include <QEventLoop>
#include <QNetworkProxy>
#include <QStringDecoder>
#include <QTimer>

#include "crawler/FetchProxy.h"
#include "foundation/CurlMulti.h"
#include "foundation/CurlTrust.h"
#include "foundation/Files.h"
#include "foundation/SafeText.h"
#include "foundation/Strings.h"

namespace {

/// Longest reason phrase kept from a status line; it ends up in error texts, logs and message boxes.
constexpr qsizetype kMaxReasonCharacters = 200;

const QString kBuiltInUserAgent = QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)");
constexpr int kMaxRedirects = 10;
// Without waiting for the answer, a fetch takes what has arrived after this long.
constexpr int kNoWaitMs = 500;

/// The transport failures a fetch reports, with the numbers its error texts have always shown.
enum class TransportError
{
    ConnectionRefused = 1,
    RemoteHostClosed = 2,
    HostNotFound = 3,
    Timeout = 4,
    SslHandshakeFailed = 6,
    NetworkUnavailable = 7,
    TooManyRedirects = 10,
    InsecureRedirect = 11,
    Unknown = 99,
    ProxyConnectionRefused = 101,
    ProxyConnectionClosed = 102,
    ProxyNotFound = 103,
    ProxyTimeout = 104,
    ProxyAuthenticationRequired = 105,
    AnswerTruncated = 301,
    HeadersTooLarge = 302,
    BrokenChunks = 303,
    BrokenCompression = 304,
    ConflictingLengths = 305,
    ProtocolFailure = 399,
};

/// A short description of a transport failure; libcurl's own texts may hold the host or the URL.
QString transportDescription(TransportError error)
{
    switch (error) {
    case TransportError::ConnectionRefused:
        return QStringLiteral("Connection refused");
    case TransportError::RemoteHostClosed:
        return QStringLiteral("The server closed the connection");
    case TransportError::HostNotFound:
        return QStringLiteral("Host not found");
    case TransportError::Timeout:
        return QStringLiteral("The connection timed out");
    case TransportError::SslHandshakeFailed:
        return QStringLiteral("Secure connection failed (certificate not accepted)");
    case TransportError::NetworkUnavailable:
        return QStringLiteral("The network is not available");
    case TransportError::TooManyRedirects:
        return QStringLiteral("Max redirects reached (%1)").arg(kMaxRedirects);
    case TransportError::InsecureRedirect:
        return QStringLiteral("Redirect from https to http refused");
    case TransportError::ProxyConnectionRefused:
        return QStringLiteral("The proxy refused the connection");
    case TransportError::ProxyConnectionClosed:
        return QStringLiteral("The proxy closed the connection");
    case TransportError::ProxyNotFound:
        return QStringLiteral("Proxy not found");
    case TransportError::ProxyTimeout:
        return QStringLiteral("The proxy timed out");
    case TransportError::ProxyAuthenticationRequired:
        return QStringLiteral("The proxy asks for valid credentials");
    case TransportError::AnswerTruncated:
        return QStringLiteral("The answer ended before it was complete");
    case TransportError::HeadersTooLarge:
        return QStringLiteral("The answer's headers exceed %1 KB").arg(PageFetcher::kMaxHeaderBytes / 1024);
    case TransportError::BrokenChunks:
        return QStringLiteral("The answer's chunked encoding is broken");
    case TransportError::BrokenCompression:
        return QStringLiteral("The answer's compression is broken");
    case TransportError::ConflictingLengths:
        return QStringLiteral("The answer gives two different lengths");
    case TransportError::ProtocolFailure:
        return QStringLiteral("The server's answer could not be read");
    case TransportError::Unknown:
        break;
    }
    return QStringLiteral("Network error");
}

/// The text of a transport failure: "WinHTTP-Error: ", the error number, " - " and its description.
QString transportText(TransportError error)
{
    return QStringLiteral("WinHTTP-Error: %1 - %2").arg(int(error)).arg(transportDescription(error));
}

TransportError transportErrorOf(CURLcode code, bool viaProxy, const char* detail)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        return viaProxy ? TransportError::ProxyConnectionRefused : TransportError::ConnectionRefused;
    case CURLE_COULDNT_RESOLVE_HOST:
        return TransportError::HostNotFound;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return TransportError::ProxyNotFound;
    case CURLE_OPERATION_TIMEDOUT:
        return viaProxy ? TransportError::ProxyTimeout : TransportError::Timeout;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return TransportError::SslHandshakeFailed;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
        return TransportError::RemoteHostClosed;
    case CURLE_PARTIAL_FILE:
        return TransportError::AnswerTruncated;
    case CURLE_BAD_CONTENT_ENCODING:
        return TransportError::BrokenCompression;
    case CURLE_RECV_ERROR:
        // libcurl names a chunk error in its own text only.
        if (QByteArray(detail).contains("hunk"))
            return TransportError::BrokenChunks;
        return TransportError::ProtocolFailure;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_OUT_OF_MEMORY:
        return TransportError::ProtocolFailure;
    default:
        return TransportError::Unknown;
    }
}

/// A status line's reason phrase as the error texts show it: on one line, a long one cut and ending in "…".
QString readableReason(const QByteArray& reason)
{
    QString text = SafeText::singleLine(QString::fromLatin1(reason)).trimmed();
    if (text.size() > kMaxReasonCharacters)
        text = text.left(kMaxReasonCharacters - 1) + QChar(0x2026);
    return text;
}

bool isFetchable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

/// The host without one leading "www.", in lower case.
QString siteName(const QUrl& url)
{
    const QString host = url.host().toLower();
    return host.startsWith(QLatin1String("www.")) ? host.mid(4) : host;
}

/// `to` is on the site of `from`: the same host, or that host with or without a leading "www.".
bool isSameSite(const QUrl& from, const QUrl& to)
{
    return !to.host().isEmpty() && siteName(from) == siteName(to);
}

QByteArray charsetOf(const QByteArray& contentType)
{
    const qsizetype at = contentType.toLower().indexOf("charset=");
    if (at < 0)
        return {};
    QByteArray charset = contentType.mid(at + 8);
    const qsizetype end = charset.indexOf(';');
    if (end >= 0)
        charset.truncate(end);
    return charset.trimmed().replace('"', "").replace('\'', "");
}

/// A Content-Length value as the number it writes: "061" and "61" are one length. A value of anything but
/// digits stays as it is.
QByteArray lengthNumber(const QByteArray& value)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (value.isEmpty() || !std::all_of(value.begin(), value.end(), isDigit))
        return value;
    // Leading zeros go; a length of nothing but zeros is "0".
    qsizetype zeros = 0;
    while (zeros + 1 < value.size() && value.at(zeros) == '0')
        ++zeros;
    return value.mid(zeros);
}

/// The body as text: by the declared character set, else as text of the system code page.
QString decodeBody(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder declared(charset.constData());
        if (declared.isValid())
            return declared.decode(body);
    }
    return Files::decodeText(body);
}

/// The value of the first header of that name in "Name: value\r\n" lines.
QByteArray headerValue(const QByteArray& headers, const QByteArray& name)
{
    qsizetype start = 0;
    while (start < headers.size()) {
        qsizetype end = headers.indexOf("\r\n", start);
        if (end < 0)
            end = headers.size();
        const QByteArray line = headers.mid(start, end - start);
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
        start = end + 2;
    }
    return {};
}

CURL* easyOf(void* handle)
{
    return static_cast<CURL*>(handle);
}

} // namespace

QString FetchResult::header(const QString& name) const
{
    return QString::fromLatin1(headerValue(headers.toLatin1(), name.toLatin1()));
}

/// The C callbacks libcurl calls while a transfer runs; they only record.
struct PageFetcherCallbacks
{
    static size_t header(char* data, size_t size, size_t count, void* fetcher)
    {
        auto* self = static_cast<PageFetcher*>(fetcher);
        const size_t bytes = size * count;
        self->m_headerBytes += qsizetype(bytes);
        if (self->m_headerBytes > PageFetcher::kMaxHeaderBytes) {
            self->m_headersTooLarge = true;
            return 0;
        }
        self->takeHeaderLine(data, bytes);
        // No length can be trusted: the transfer ends here, and with it the connection.
        return self->m_lengthsConflict ? 0 : bytes;
    }

    static size_t body(char* data, size_t size, size_t count, void* fetcher)
    {
        auto* self = static_cast<PageFetcher*>(fetcher);
        const size_t bytes = size * count;
        // libcurl hands over the decompressed body, so the cap holds for what a page unpacks to as well.
        if (self->m_body.size() + qint64(bytes) > qint64(self->m_options.MaxPageSizeKB) * 1024) {
            self->m_bodyTooLarge = true;
            return 0;
        }
        self->m_body.append(data, qsizetype(bytes));
        return bytes;
    }
};

PageFetcher::PageFetcher(QObject* parent)
    : QObject(parent)
    , m_multi(new CurlMulti(this))
    , m_deadline(new QTimer(this))
{
    m_easy = curl_easy_init();
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, &PageFetcher::onDeadline);
    connect(m_multi, &CurlMulti::transferDone, this, &PageFetcher::onTransferDone);
}

PageFetcher::~PageFetcher()
{
    delete m_multi;
    curl_easy_cleanup(easyOf(m_easy));
}

void PageFetcher::setOptions(const FetchOptions& options)
{
    m_options = options;
}

FetchResult PageFetcher::getPage(const FetchRequest& request)
{
    if (m_running) {
        FetchResult busy;
        busy.url = request.url;
        busy.code = -102;
        return busy;
    }
    QEventLoop loop;
    connect(this, &PageFetcher::finished, &loop, &QEventLoop::quit);
    if (start(request) && m_running)
        loop.exec();
    return m_result;
}

bool PageFetcher::start(const FetchRequest& request)
{
    if (m_running)
        return false;
    m_running = true;
    m_request = request;
    m_result = FetchResult();
    m_result.url = request.url;
    if (!m_proxyFixed) {
        // The first fetch fixes the proxy of this object.
        m_proxy = m_options;
        m_proxyFixed = true;
    }
    if (m_options.UserAgent.isEmpty())
        m_options.UserAgent = kBuiltInUserAgent;

    m_currentUrl = QUrl(request.url);
    if (!isFetchable(m_currentUrl)) {
        m_result.errorText =
            QStringLiteral("Error in WinHTTP.Get(): 0 - Only http and https addresses can be fetched");
        completeLater(-101);
        return true;
    }

    m_redirects = 0;
    m_clock.start();
    m_deadline->start(request.wait == AnswerWait::Complete ? qMax(m_options.TimeoutSec, 0) * 1000
                                                           : kNoWaitMs);
    sendRequest();
    return true;
}

void PageFetcher::sendRequest()
{
    CURL* easy = easyOf(m_easy);
    curl_easy_reset(easy);
    m_body.clear();
    m_headers.clear();
    m_headerBytes = 0;
    m_status = 0;
    m_reason.clear();
    m_headersComplete = false;
    m_headersTooLarge = false;
    m_contentLength.clear();
    m_lengthsConflict = false;
    m_bodyTooLarge = false;
    m_errorBuffer[0] = '\0';

    const QByteArray url = m_currentUrl.toEncoded();
    const QByteArray agent = m_options.UserAgent.toUtf8();
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.constData());
    // HTTP/1.1 keeps the reason phrase of the status line, which the error texts show.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Redirects are followed here, where each target is checked before it is asked for.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Every encoding libcurl can unpack; the body callback sees the unpacked bytes. A check-only request
    // asks for none, so the length it is told is the file's own.
    if (m_request.method == FetchMethod::Get)
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &PageFetcherCallbacks::header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &PageFetcherCallbacks::body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    if (m_request.method == FetchMethod::Head)
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    CurlTrust::apply(easy);
    setProxy();

    if (!m_multi->add(m_easy)) {
        m_result.errorText = transportText(TransportError::Unknown);
        completeLater(-110);
    }
}

void PageFetcher::setProxy()
{
    CURL* easy = easyOf(m_easy);
    m_viaProxy = false;
    // An empty proxy also keeps proxies named by the environment away.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    if (!m_proxy.ProxyOn || FetchProxy::isBypassed(m_proxy.ProxyBypass, m_currentUrl.host()))
        return;
    const QNetworkProxy proxy = FetchProxy::parse(m_proxy.ProxyServer, m_currentUrl.scheme().toLower());
    if (proxy.type() == QNetworkProxy::NoProxy)
        return;
    QUrl address;
    address.setScheme(QStringLiteral("http"));
    address.setHost(proxy.hostName());
    address.setPort(proxy.port());
    const QByteArray proxyUrl = address.toEncoded();
    curl_easy_setopt(easy, CURLOPT_PROXY, proxyUrl.constData());
    m_viaProxy = true;
    if (m_proxy.ProxyUsername.isEmpty())
        return;
    const QByteArray user = m_proxy.ProxyUsername.toUtf8();
    const QByteArray password = m_proxy.ProxyPassword.toUtf8();
    curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, user.constData());
    curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, password.constData());
    // Credentials go out only after the proxy has asked for them.
    curl_easy_setopt(easy, CURLOPT_PROXYAUTH, long(CURLAUTH_ANY));
}

void PageFetcher::takeHeaderLine(const char* data, size_t size)
{
    QByteArray line(data, qsizetype(size));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        // Each answer (a proxy's, an interim one) starts over; the last one is the page's.
        m_headers.clear();
        m_contentLength.clear();
        m_headersComplete = false;
        const QList<QByteArray> parts = line.split(' ');
        m_status = parts.size() > 1 ? parts.at(1).toInt() : 0;
        const qsizetype reasonAt = line.indexOf(' ', line.indexOf(' ') + 1);
        m_reason = reasonAt > 0 ? line.mid(reasonAt + 1) : QByteArray();
        return;
    }
    if (line.isEmpty()) {
        // The blank line ends a header block; after an interim answer (1xx) the final one is still to come.
        if (m_status < 100 || m_status >= 200)
            m_headersComplete = true;
        return;
    }
    takeContentLength(line);
    m_headers += line + "\r\n";
}

void PageFetcher::takeContentLength(const QByteArray& line)
{
    static const QByteArray kName = "content-length:";
    if (line.size() < kName.size() || qstrnicmp(line.constData(), kName.constData(), kName.size()) != 0)
        return;
    // Repeated, in one line as a list or in several lines, a length must be the same number each time.
    for (const QByteArray& value : line.mid(kName.size()).split(',')) {
        const QByteArray length = lengthNumber(value.trimmed());
        if (m_contentLength.isEmpty())
            m_contentLength = length;
        else if (length != m_contentLength)
            m_lengthsConflict = true;
    }
}

void PageFetcher::onTransferDone(void* easy, int curlCode)
{
    if (easy != m_easy || !m_running)
        return;
    if (m_headersTooLarge) {
        failTransport(-110, transportText(TransportError::HeadersTooLarge));
        return;
    }
    if (m_lengthsConflict) {
        failTransport(-110, transportText(TransportError::ConflictingLengths));
        return;
    }
    if (m_bodyTooLarge) {
        takeStatus(999, QStringLiteral("Page too large, check settings"));
        complete(-1999);
        return;
    }
    long connectCode = 0;
    curl_easy_getinfo(easyOf(m_easy), CURLINFO_HTTP_CONNECTCODE, &connectCode);
    if (curlCode != CURLE_OK && connectCode >= 400) {
        // The proxy refused the tunnel: its answer is the result.
        takeStatus(int(connectCode), readableReason(m_reason));
        complete(-int(connectCode) - 1000);
        return;
    }
    if (curlCode != CURLE_OK) {
        failTransport(-110, transportText(transportErrorOf(CURLcode(curlCode), m_viaProxy, m_errorBuffer)));
        return;
    }
    if (!m_headersComplete) {
        // libcurl calls an answer closed before its headers end a finished transfer. Nothing of it can be
        // trusted: neither its status nor a redirect's target.
        failTransport(-110, transportText(TransportError::ProtocolFailure));
        return;
    }
    if (followRedirect(m_status))
        return;
    takeStatus(m_status, readableReason(m_reason));
    m_result.contents = decodeBody(m_body, headerValue(m_headers, "Content-Type"));
    complete(m_result.statusCode == 200 ? 200 : -m_result.statusCode - 1000);
}

bool PageFetcher::followRedirect(int status)
{
    static const int kRedirectStatuses[] = {301, 302, 303, 307, 308};
    const QByteArray location = headerValue(m_headers, "Location");
    if (location.isEmpty()
        || std::find(std::begin(kRedirectStatuses), std::end(kRedirectStatuses), status)
               == std::end(kRedirectStatuses))
        return false;
    if (++m_redirects > kMaxRedirects) {
        failTransport(-110, transportText(TransportError::TooManyRedirects));
        return true;
    }
    const QUrl next = m_currentUrl.resolved(QUrl(QString::fromUtf8(location)));
    if (!isFetchable(next)) {
        failTransport(
            -101,
            QStringLiteral("Error in WinHTTP.Get(): 0 - Redirect to an address that is not http or https"));
        return true;
    }
    if (m_currentUrl.scheme() == QLatin1String("https") && next.scheme() == QLatin1String("http")) {
        failTransport(-110, transportText(TransportError::InsecureRedirect));
        return true;
    }
    if (m_request.redirects == RedirectScope::SameSite && !isSameSite(QUrl(m_request.url), next)) {
        // The redirect is the answer; its text says where it pointed.
        takeStatus(status, readableReason(m_reason));
        m_result.errorText = QStringLiteral("Redirect to another site not followed: ") + next.toString();
        complete(-status - 1000);
        return true;
    }
    m_currentUrl = next;
    sendRequest();
    return true;
}

void PageFetcher::onDeadline()
{
    if (!m_running || !m_multi->isRunning(m_easy))
        return;
    stopTransfer();
    if (m_request.wait == AnswerWait::Complete) {
        m_result.errorText =
            QStringLiteral("Timeout waiting for answer: 0 - no complete answer within %1 seconds")
                .arg(qMax(m_options.TimeoutSec, 0));
        complete(-103);
        return;
    }
    // Not waiting: whatever has arrived is the answer.
    takeStatus(m_status, readableReason(m_reason));
    m_result.contents = decodeBody(m_body, headerValue(m_headers, "Content-Type"));
    complete(m_result.statusCode == 200 ? 200 : -m_result.statusCode - 1000);
}

void PageFetcher::takeStatus(int status, const QString& statusText)
{
    m_result.statusCode = status;
    m_result.statusText = statusText;
    m_result.headers = QString::fromLatin1(m_headers);
    m_result.realUrl = m_currentUrl.toString();
    m_result.timeDownloadSecs = double(m_clock.nsecsElapsed()) / 1e9;
    if (status != 200)
        m_result.errorText = Strings::replaceParams(
            QStringLiteral("HTTP-Error %1 %2").arg(status).arg(statusText), m_request.url);
}

void PageFetcher::failTransport(int code, const QString& text)
{
    m_result.errorText = text;
    complete(code);
}

void PageFetcher::complete(int code)
{
    stopTransfer();
    m_body.clear();
    m_headers.clear();
    m_deadline->stop();
    m_result.code = code;
    m_running = false;
    emit finished(m_result);
}

void PageFetcher::completeLater(int code)
{
    QMetaObject::invokeMethod(
        this, [this, code] { complete(code); }, Qt::QueuedConnection);
}

void PageFetcher::stopTransfer()
{
    // An unfinished transfer's connection is closed, so nothing more is read from it.
    m_multi->remove(m_easy);
}
