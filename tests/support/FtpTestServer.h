#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

/// A real FTP server on 127.0.0.1 for the tests: pyftpdlib run by /usr/bin/python3 (or a silent socket that
/// never answers), with a port the system picks, its own passive ports, one account and every received
/// command recorded. It ends with the object, and by itself after its lifetime.
class FtpTestServer final : public QObject
{
    Q_OBJECT
public:
    enum class Mode
    {
        Plain,
        Explicit,   ///< AUTH TLS required on control and data connections
        Implicit,   ///< TLS from the first byte
        Silent,     ///< accepts connections and never says a word
        Gateway,    ///< an FTP proxy's replies to USER user@host, SITE host and OPEN host (`farPort`)
        Truncating, ///< plain FTP that answers 226 to an upload but keeps only its first half
    };

    struct Options
    {
        Mode mode = Mode::Plain;
        QString home; ///< the account's folder
        QString user = QStringLiteral("user");
        QString password = QStringLiteral("secret");
        QString certificate; ///< PEM files for the TLS modes
        QString key;
        QString clientAuthority;    ///< when set, clients must show a certificate it signed
        QString sizeReply;          ///< when set, the reply to every SIZE command
        int readBytesPerSecond = 0; ///< when set, uploads are read no faster (a slow line)
        QString heldReply;          ///< when set, the first reply starting with it comes `holdMs` late
        int holdMs = 0;
        int logIns =
            0; ///< when set, only this many log-ins are accepted; later ones get "530 Log-ins closed..."
        int idleCloseMs = 0; ///< when set, a control connection idle this long is closed without a word
        /// Gateway: when set, the FTP server on this port of 127.0.0.1 is the far server, to which the
        /// control connection is relayed after the proxy's log-in; else the gateway answers alone.
        quint16 farPort = 0;
        int lifetimeSeconds = 120;
    };

    explicit FtpTestServer(QObject* parent = nullptr);
    ~FtpTestServer() override;

    /// False (with `error()`) when the server did not name its port within `timeoutMs`.
    bool start(const Options& options, int timeoutMs = 15000);
    void stop();

    quint16 port() const { return m_port; }

    /// A project's FTP settings text that uploads by plain FTP to this server's account with `password`:
    /// the plain files when `plain`, the gzip copies when `gzip`.
    QString projectSettings(const QString& password, bool plain, bool gzip) const;

    /// The command lines received so far, in order.
    QStringList commands();

    QString error() const { return m_error; }

private:
    void readOutput();

    QProcess* m_process = nullptr;
    QByteArray m_pending;
    QStringList m_commands;
    quint16 m_port = 0;
    QString m_error;
};
