#pragma once
#include <functional>
#include <memory>
#include <vector>

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

class FtpSession;
class QThread;
struct FtpSessionLink;
struct FtpSessionReport;

/// How the control connection is secured.
enum class FtpSecurity
{
    Plain = 0,    ///< no TLS
    Explicit = 1, ///< AUTH TLS on the plain connection, required
    Implicit = 2, ///< TLS from the first byte (ftps://)
};

/// Where and as whom to log in.
struct FtpLoginRequest
{
    QString host;
    quint16 port = 21;
    QString user;
    QString password;
    FtpSecurity security = FtpSecurity::Plain;
    bool active = false; ///< active data connections (plain FTP only; TLS falls back to passive)
    /// "sha256//<base64>": the server's key the user trusts. When set, only a certificate with that key is
    /// accepted, whatever its chain, dates or host name.
    QString pinnedKey;
    /// The log-in goes on by commands on its connection (an FTP proxy's USER user@host or SITE host): a
    /// fresh log-in would reach the proxy only, so every later step runs on the log-in's connection, and
    /// a lost connection ends the session.
    bool continuedByCommands = false;
};

/// The certificate the client shows when a server asks for one: PEM files (certificate, key), or one
/// PKCS#12 file (".p12", ".pfx") holding both.
struct FtpClientCertificate
{
    QString certificateFile;
    QString keyFile; ///< empty for PKCS#12, or when the PEM certificate file holds the key too
    QString passphrase;
};

/// The server's certificate as the log-in saw it, with every check it failed.
struct FtpCertificateInfo
{
    QString server; ///< "host:port" of the log-in: the server a pin of this key is made for
    QString subject;
    QString issuer;
    QDateTime notBefore;  ///< UTC
    QDateTime notAfter;   ///< UTC
    QStringList problems; ///< empty when the chain, the dates and the host name passed
    QString keyPin;       ///< "sha256//" and the Base64 of the SHA-256 of its public key
    QString fingerprint;  ///< SHA-256 of the whole certificate, as "AB:CD:..."
    bool datesValid = true;
    bool issuerTrusted = true;
    bool signatureValid = true;
    bool hostMatches = true;
    bool pinMismatch = false; ///< a pin was set for this server and the key is another one
    bool accepted = true;     ///< the log-in took it: every check passed, or its key is the pinned one
};

/// How one operation of the client ended.
struct FtpResult
{
    bool ok = false;
    int error = 0; ///< libcurl's code, 0 on success
    QString errorText;
    QString reply; ///< the server's last reply (for `command`: the reply to that command)
};

/// The command a progress report is about.
enum class FtpCommand
{
    Line = 0, ///< a line sent through `command`
    Pass = 2,
    Quit = 7,
    Retr = 14,
    Stor = 15,
    Stou = 16,
    Appe = 17,
    Other = 99,
};

enum class FtpStatus
{
    Completed = 0,
    Running = 1,
    Failed = 2,
};

/// A step of the conversation or of a transfer; `text` never holds a password.
struct FtpProgress
{
    FtpCommand command = FtpCommand::Other;
    FtpStatus status = FtpStatus::Running;
    QString text;
    qint64 done = 0;
    qint64 total = 0;
};

Q_DECLARE_METATYPE(FtpResult)
Q_DECLARE_METATYPE(FtpProgress)
Q_DECLARE_METATYPE(FtpCertificateInfo)
Q_DECLARE_METATYPE(FtpClientCertificate)

/// An FTP/FTPS session: the log-in's connection serves the later operations while it lasts. When an
/// operation ends before its reply came (Abort, the stall watch, a reply time-out), that connection is
/// dropped and the session stays Connected: the next operation logs in afresh with the same request. The
/// log-out never connects: with the connection gone (dropped here or closed by the server) it ends the
/// session at once, as after a goodbye. A log-in that went on by commands
/// (`FtpLoginRequest::continuedByCommands`) is not repeated: there a connection lost in any way (dropped
/// here, or closed by the server or by libcurl) ends the session, and the step that finds it gone fails
/// before it sends anything.
/// Each operation ends with one `finished`; none of them waits. libcurl runs on a thread of the client's
/// own, since it waits inside its own calls for some replies; the signals come on the client's thread, in
/// the order things happened there.
class FtpClient final : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        Closed = 0,
        Connecting = 1,
        Connected = 2,
        Busy = 3,
    };
    Q_ENUM(State)

    explicit FtpClient(QObject* parent = nullptr);
    ~FtpClient() override;

    /// Time allowed for connecting and for each server reply (30 s unless set).
    void setTimeoutMs(int timeoutMs);
    /// A put whose bytes do not move for this long is abandoned and reported by `stalled` (60 s unless set).
    void setStallLimitMs(int stallLimitMs);
    /// Certificates of trusted authorities in place of the system's store (PEM file).
    void setTrustedCertificates(const QString& pemFile);
    /// The certificate offered at later log-ins when a server asks for one (none: an empty one).
    void setClientCertificate(const FtpClientCertificate& certificate);

    void login(const FtpLoginRequest& request);
    /// Sends one command line and reports the server's reply in `FtpResult::reply`; a refusing reply is
    /// still a finished command (the caller reads the code). libcurl sends the line before it changes
    /// folder: it runs in the folder the operation before it left the connection in, and after a fresh
    /// log-in in the log-in folder.
    void command(const QString& line);
    /// Enters the folder (relative to the log-in folder; "/" in front: from the root); fails when the
    /// server refuses it.
    void changeDirectory(const QString& directory);
    /// Uploads the local file unchanged, streamed, under `remoteName` into the current folder. Where the
    /// server tells the file's size (SIZE), a size other than the local one fails the put.
    void put(const QString& remoteName, const QString& localFile);
    /// Says goodbye (QUIT) on the session's connection and closes the session; with that connection gone,
    /// closes at once and succeeds.
    void logout();
    /// Abandons the operation under way (it finishes as failed), within a second also while libcurl waits
    /// for a reply; the session stays open when it can.
    void abort();
    /// Drops the connection at once, also while libcurl waits for a reply: the state is Closed on return.
    /// An operation under way still ends with its `finished` ("connection closed"), which comes later, from
    /// the session's thread: a caller that starts another operation before it came must let it pass, since
    /// it comes before the new operation's own.
    void forceClose();

    State state() const { return m_state; }

    QString currentDirectory() const { return m_directory; }

signals:
    void finished(const FtpResult& result);
    void error(int code, const QString& text);
    void progress(const FtpProgress& progress);
    void stateChanged(FtpClient::State state);
    /// The server asked for a client certificate and none was set; the log-in fails, and a retry after
    /// `setClientCertificate` can show one.
    void certificateRequested();
    /// The server's certificate at a TLS log-in, before the log-in's `finished`.
    void certificateReceived(const FtpCertificateInfo& certificate);
    /// A put moved no bytes for the stall limit and was abandoned; its `finished` follows.
    void stalled();
    /// One line of the protocol conversation (">" sent, "<" received, "*" libcurl's notes), passwords masked.
    void logLine(const QString& line);

private:
    /// Runs the request on the session's thread, after every earlier one.
    void post(std::function<void(FtpSession&)> request);
    /// Emits what the session reported so far.
    Q_INVOKABLE void takeReports();
    void deliver(const FtpSessionReport& report);

    std::shared_ptr<FtpSessionLink> m_link;
    QThread* m_thread;
    FtpSession* m_session;
    quint64 m_posted = 0;
    /// The request of the last `forceClose`: reports made before the session took it up leave the state
    /// Closed.
    quint64 m_closedAt = 0;
    State m_state = State::Closed;
    QString m_directory;
};
