#pragma once
#include <QObject>
#include <QString>

class QProcess;

/// vsftpd on 127.0.0.1 as a second FTPS implementation: anonymous uploads into "up" of its folder, TLS
/// forced on control and data connections, explicit or implicit. It needs root (it changes to the "ftp"
/// user); `unavailableReason` says why it cannot run elsewhere.
class VsftpdTestServer final : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        bool implicitTls = false;
        QString folder; ///< made traversable; its "up" folder receives the uploads
        QString certificate;
        QString key;
    };

    explicit VsftpdTestServer(QObject* parent = nullptr);
    ~VsftpdTestServer() override;

    /// Empty when vsftpd can run here.
    static QString unavailableReason();

    bool start(const Options& options, int timeoutMs = 15000);
    void stop();

    quint16 port() const { return m_port; }

    QString error() const { return m_error; }

private:
    QProcess* m_process = nullptr;
    quint16 m_port = 0;
    QString m_error;
};
