#pragma once
#include <memory>

#include <QObject>
#include <QString>

#include "publish/FtpClient.h"

class FtpSettings;

/// Where a window's log-in differs from the upload's.
struct FtpLoginStyle
{
    QString firstLine;          ///< in place of "Connecting to <host>..." when not empty
    bool alwaysPassive = false; ///< passive data connections whatever `FtpActive` says
    bool banner = true;         ///< ends with the "*** <292 or 293> ***" line
};

/// The log-in sequence of the FTP windows: from a project's FTP settings it logs the client in, directly
/// or through an FTP proxy, writes each step as a log line and ends with the success or failure banner.
class FtpLogin final : public QObject
{
    Q_OBJECT
public:
    FtpLogin(FtpClient& client,
             std::shared_ptr<const FtpSettings> settings,
             FtpLoginStyle style = {},
             QObject* parent = nullptr);

    /// Runs the sequence; `finished` follows, also when a step fails before anything is sent.
    void start();

    /// The reply to the last command the sequence sent itself (USER, PASS, OPEN, SITE); empty when it sent
    /// none, as on a direct connection.
    QString lastReply() const { return m_lastReply; }

    /// The banner line of a finished sequence: "*** " text 292 or 293 " ***".
    static QString bannerLine(bool ok);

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
    FtpLoginStyle m_style;
    QString m_lastReply;
    QMetaObject::Connection m_connection;
    QMetaObject::Connection m_certificateConnection;
    Step m_step = Step::Idle;
    int m_proxyKind = 0;
    bool m_failed = false;
    QString m_failurePrefix;
};
