#include "crawler/PageFetcher.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

#include "crawler/FetchProxy.h"
#include "foundation/Files.h"
#include "foundation/Strings.h"

namespace {

const QString kBuiltInUserAgent = QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)");
constexpr int kMaxRedirects = 10;
// Without waiting for the answer, a fetch takes what has arrived after this long.
constexpr int kNoWaitMs = 500;
// Qt's own buffer per reply; we drain it on every chunk, so memory stays near the size cap.
constexpr qint64 kReplyBufferBytes = 64 * 1024;

bool isFetchable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

/// A short description of a transport failure; Qt's own texts may hold the URL (and with it credentials).
QString transportDescription(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Connection refused");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The server closed the connection");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Host not found");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("The connection timed out");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Secure connection failed (certificate not accepted)");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("The network is not available");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("Max redirects reached (%1)").arg(kMaxRedirects);
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("Redirect from https to http refused");
    case QNetworkReply::ProxyConnectionRefusedError:
        return QStringLiteral("The proxy refused the connection");
    case QNetworkReply::ProxyConnectionClosedError:
        return QStringLiteral("The proxy closed the connection");
    case QNetworkReply::ProxyNotFoundError:
        return QStringLiteral("Proxy not found");
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("The proxy timed out");
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("The proxy asks for valid credentials");
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("The server's answer could not be read");
    default:
        return QStringLiteral("Network error");
    }
}

/// The text of a transport failure: "WinHTTP-Error: ", the error number, " - " and its description.
QString transportText(QNetworkReply::NetworkError error)
{
    return QStringLiteral("WinHTTP-Error: %1 - %2").arg(int(error)).arg(transportDescription(error));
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

QString headerText(const QNetworkReply& reply)
{
    QString text;
    for (const auto& [name, value] : reply.rawHeaderPairs())
        text += QString::fromLatin1(name) + QLatin1String(": ") + QString::fromLatin1(value)
                + QLatin1String("\r\n");
    return text;
}

} // namespace

PageFetcher::PageFetcher(QObject* parent)
    : QObject(parent)
    , m_deadline(new QTimer(this))
{
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, &PageFetcher::onDeadline);
}

PageFetcher::~PageFetcher()
{
    dropReply();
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
    ensureNetwork();
    if (m_options.UserAgent.isEmpty())
        m_options.UserAgent = kBuiltInUserAgent;

    m_currentUrl = QUrl(request.url);
    if (!isFetchable(m_currentUrl)) {
        m_result.errorText =
            QStringLiteral("Error in WinHTTP.Get(): 0 - Only http and https addresses can be fetched");
        completeLater(-101);
        return true;
    }

    m_proxyCredentialsOffered = false;
    m_redirects = 0;
    m_clock.start();
    m_deadline->start(request.wait == AnswerWait::Complete ? qMax(m_options.TimeoutSec, 0) * 1000
                                                           : kNoWaitMs);
    sendRequest();
    return true;
}

void PageFetcher::sendRequest()
{
    QNetworkRequest request(m_currentUrl);
    request.setHeader(QNetworkRequest::UserAgentHeader, m_options.UserAgent);
    // HTTP/1.1 keeps the reason phrase of the status line, which the error texts show.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Redirects are followed here, where each target is checked before it is asked for.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    m_body.clear();
    m_reply = m_request.method == FetchMethod::Head ? m_network->head(request) : m_network->get(request);
    m_reply->setReadBufferSize(kReplyBufferBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &PageFetcher::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &PageFetcher::onReplyFinished);
}

void PageFetcher::ensureNetwork()
{
    if (m_network)
        return;
    // The first fetch fixes the proxy of this object.
    m_network = std::make_unique<QNetworkAccessManager>();
    m_network->setProxyFactory(new FetchProxyFactory(m_options));
    connect(m_network.get(),
            &QNetworkAccessManager::proxyAuthenticationRequired,
            this,
            [this, user = m_options.ProxyUsername, password = m_options.ProxyPassword](const QNetworkProxy&,
                                                                                       QAuthenticator* auth) {
                // Offer the credentials once per fetch: refused credentials end in the proxy's 407.
                if (user.isEmpty() || m_proxyCredentialsOffered)
                    return;
                m_proxyCredentialsOffered = true;
                auth->setUser(user);
                auth->setPassword(password);
            });
}

void PageFetcher::onReadyRead()
{
    if (!takeBody()) {
        takeStatus(999, QStringLiteral("Page too large, check settings"));
        complete(m_result.statusCode == 200 ? 200 : -m_result.statusCode - 1000);
    }
}

bool PageFetcher::takeBody()
{
    m_body += m_reply->readAll();
    return m_body.size() <= qint64(m_options.MaxPageSizeKB) * 1024;
}

bool PageFetcher::followRedirect(int status)
{
    static const int kRedirectStatuses[] = {301, 302, 303, 307, 308};
    const QByteArray location = m_reply->rawHeader("Location");
    if (location.isEmpty()
        || std::find(std::begin(kRedirectStatuses), std::end(kRedirectStatuses), status)
               == std::end(kRedirectStatuses))
        return false;
    if (++m_redirects > kMaxRedirects) {
        failTransport(-110, transportText(QNetworkReply::TooManyRedirectsError));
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
        failTransport(-110, transportText(QNetworkReply::InsecureRedirectError));
        return true;
    }
    dropReply();
    m_currentUrl = next;
    sendRequest();
    return true;
}

void PageFetcher::onReplyFinished()
{
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        failTransport(-110, transportText(m_reply->error()));
        return;
    }
    if (followRedirect(status.toInt()))
        return;
    if (!takeBody()) {
        takeStatus(999, QStringLiteral("Page too large, check settings"));
    } else {
        takeStatus(status.toInt(), m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        m_result.contents = decodeBody(m_body, m_reply->rawHeader("Content-Type"));
    }
    complete(m_result.statusCode == 200 ? 200 : -m_result.statusCode - 1000);
}

void PageFetcher::onDeadline()
{
    if (!m_running || !m_reply)
        return;
    if (m_request.wait == AnswerWait::Complete) {
        m_result.errorText =
            QStringLiteral("Timeout waiting for answer: 0 - no complete answer within %1 seconds")
                .arg(qMax(m_options.TimeoutSec, 0));
        dropReply();
        complete(-103);
        return;
    }
    // Not waiting: take whatever has arrived.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Whatever has arrived is the answer, also above the size cap.
    [[maybe_unused]] const bool withinCap = takeBody();
    takeStatus(status, m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    m_result.contents = decodeBody(m_body, m_reply->rawHeader("Content-Type"));
    complete(m_result.statusCode == 200 ? 200 : -m_result.statusCode - 1000);
}

void PageFetcher::takeStatus(int status, const QString& statusText)
{
    m_result.statusCode = status;
    m_result.statusText = statusText;
    m_result.headers = headerText(*m_reply);
    m_result.realUrl = m_reply->url().toString();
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
    dropReply();
    m_body.clear();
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

void PageFetcher::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}
