#pragma once
#include <memory>

#include <QObject>
#include <QString>

#include "publish/FtpClient.h"

class FtpSettings;

/// The log-in sequence of the FTP windows: from a project's FTP settings it logs the client in, directly
/// or through an FTP proxy, writes each step as a log line and ends with the success or failure banner.
class FtpLogin final : public QObject
{
    Q_OBJECT
public:
    FtpLogin(FtpClient& client, std::shared_ptr<const FtpSettings> settings, QObject* parent = nullptr);

    /// Runs the sequence; `finished` follows, also when a step fails before anything is sent.
    void start();

signals:
    /// One line of the session log; never holds a password.
    void logLine(const QString& line);
    void finished(bool ok);

private:
    enum class Step
    {
        Idle,
        Login,
        ProxyTarget, ///< USER user@host, OPEN host or SITE host
        ProxyUser,   ///< USER user after OPEN/SITE
        ProxyPass,
    };

    void onFinished(const FtpResult& result);
    void onCertificate(const FtpCertificateInfo& certificate);
    void fail(const QString& prefix, const FtpResult& result);
    void sendCommand(Step step, const QString& line, const QString& failurePrefix);
    void end();
    /// The first field holding a control character, or "" when there is none.
    QString fieldWithControlCharacter() const;

    FtpClient& m_client;
    std::shared_ptr<const FtpSettings> m_settings;
    QMetaObject::Connection m_connection;
    QMetaObject::Connection m_certificateConnection;
    Step m_step = Step::Idle;
    int m_proxyKind = 0;
    bool m_failed = false;
    QString m_failurePrefix;
};
