#include "publish/FtpClient.h"

#include <QPointer>
#include <QThread>

#include "publish/FtpSession.h"

FtpClient::FtpClient(QObject* parent)
    : QObject(parent)
    , m_link(std::make_shared<FtpSessionLink>())
    , m_thread(new QThread(this))
    , m_session(new FtpSession(m_link, this))
{
    m_session->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_session, &QObject::deleteLater);
    m_thread->setObjectName(QStringLiteral("FTP session"));
    m_thread->start();
}

FtpClient::~FtpClient()
{
    // Cut sockets end whatever libcurl waits for at once, so the session's thread ends without delay; the
    // session is deleted there.
    m_link->closeWanted = true;
    m_link->sockets.cut();
    m_thread->quit();
    m_thread->wait();
}

void FtpClient::post(std::function<void(FtpSession&)> request)
{
    m_link->pushRequest({++m_posted, std::move(request)});
    QMetaObject::invokeMethod(m_session, "takeRequests", Qt::QueuedConnection);
}

void FtpClient::takeReports()
{
    const QPointer<FtpClient> self(this); // a receiver may delete this client
    while (const std::optional<FtpSessionReport> report = m_link->takeReport()) {
        deliver(*report);
        if (!self)
            return;
    }
}

void FtpClient::deliver(const FtpSessionReport& report)
{
    // Every signal of the report sees the state the session had after them, as it would have there.
    if (report.request >= m_closedAt) {
        m_state = report.state;
        m_directory = report.directory;
    }
    const QPointer<FtpClient> self(this);
    for (const auto& event : report.events) {
        event(*this);
        if (!self)
            return;
    }
}

void FtpClient::setTimeoutMs(int timeoutMs)
{
    post([timeoutMs](FtpSession& session) { session.setTimeoutMs(timeoutMs); });
}

void FtpClient::setStallLimitMs(int stallLimitMs)
{
    post([stallLimitMs](FtpSession& session) { session.setStallLimitMs(stallLimitMs); });
}

void FtpClient::setTrustedCertificates(const QString& pemFile)
{
    post([pemFile](FtpSession& session) { session.setTrustedCertificates(pemFile); });
}

void FtpClient::setClientCertificate(const FtpClientCertificate& certificate)
{
    post([certificate](FtpSession& session) { session.setClientCertificate(certificate); });
}

void FtpClient::login(const FtpLoginRequest& request)
{
    post([request](FtpSession& session) { session.login(request); });
}

void FtpClient::command(const QString& line)
{
    post([line](FtpSession& session) { session.command(line); });
}

void FtpClient::changeDirectory(const QString& directory)
{
    post([directory](FtpSession& session) { session.changeDirectory(directory); });
}

void FtpClient::put(const QString& remoteName, const QString& localFile)
{
    post([remoteName, localFile](FtpSession& session) { session.put(remoteName, localFile); });
}

void FtpClient::logout()
{
    post([](FtpSession& session) { session.logout(); });
}

void FtpClient::abort()
{
    // The session may be inside libcurl's own wait, where no request reaches it; it reads the flag there.
    m_link->abortWanted = true;
    post([](FtpSession& session) { session.abort(); });
}

void FtpClient::forceClose()
{
    // Cut sockets wake libcurl wherever it waits on them; the session then drops its connections.
    m_link->closeWanted = true;
    m_link->sockets.cut();
    post([](FtpSession& session) { session.forceClose(); });
    m_closedAt = m_posted;
    m_state = State::Closed;
}
