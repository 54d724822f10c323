#pragma once
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "foundation/platform/CuttableSockets.h"
#include "publish/FtpClient.h"

class CurlMulti;
class QFile;
class QTimer;

class FtpSession;

/// What the session tells its client in one go: the client's signals in the order they happened, then the
/// session's state and folder after them.
struct FtpSessionReport
{
    std::vector<std::function<void(FtpClient&)>> events;
    FtpClient::State state = FtpClient::State::Closed;
    QString directory;
    quint64 request = 0; ///< the last request of the client that the session had taken up
};

/// One request of the client, numbered in the order the client made them.
struct FtpSessionRequest
{
    quint64 number = 0;
    std::function<void(FtpSession&)> run;
};

/// What the client's thread and the session's thread share. Requests and reports pass under a lock (each
/// side is only woken by a queued call), so that each side sees all the other wrote before the handover.
/// Abort and close reach a session that waits inside libcurl: flags that libcurl's progress callback reads
/// at least once a second, and the session's sockets, which a close shuts down.
struct FtpSessionLink
{
    void pushRequest(FtpSessionRequest request);
    std::vector<FtpSessionRequest> takeRequests();
    void pushReport(FtpSessionReport report);
    /// The oldest report not yet taken, one at a time: its receivers may run an event loop that takes the
    /// next ones.
    std::optional<FtpSessionReport> takeReport();

    std::atomic<bool> abortWanted{false};
    std::atomic<bool> closeWanted{false};
    CuttableSockets sockets;

private:
    std::mutex m_mutex;
    std::vector<FtpSessionRequest> m_requests;
    std::deque<FtpSessionReport> m_reports;
};

/// One FTP/FTPS session on libcurl's multi interface, on a thread where libcurl may wait inside its own
/// calls (it does for the reply that ends a transfer, and for the reply to QUIT). It never calls its client:
/// everything it has to say goes out through the reporter as `FtpSessionReport`s.
class FtpSession final : public QObject
{
    Q_OBJECT
public:
    /// `client` is only woken, by a queued call of its `takeReports`; it is never touched otherwise.
    FtpSession(std::shared_ptr<FtpSessionLink> link, QObject* client);
    ~FtpSession() override;

    /// Runs the client's requests handed over so far, in order.
    Q_INVOKABLE void takeRequests();

    void setTimeoutMs(int timeoutMs);
    void setStallLimitMs(int stallLimitMs);
    void setTrustedCertificates(const QString& pemFile);
    void setClientCertificate(const FtpClientCertificate& certificate);

    void login(const FtpLoginRequest& request);
    void command(const QString& line);
    void changeDirectory(const QString& directory);
    void put(const QString& remoteName, const QString& localFile);
    void logout();
    void abort();
    void forceClose();

private:
    enum class Operation
    {
        None,
        Login,
        Command,
        ChangeDirectory,
        Put,
        Logout,
    };

    friend struct FtpSessionCallbacks;

    /// Queues one of the client's signals with its arguments.
    template <typename Signal, typename... Args> void tell(Signal signal, Args... args)
    {
        queueEvent([signal, args...](FtpClient& client) { (client.*signal)(args...); });
    }

    void queueEvent(std::function<void(FtpClient&)> event);
    void queuePendingProgress();
    /// The newest transfer progress; only the last one before a report goes out.
    void queueTransferProgress(const FtpProgress& step);
    void flushEvents();
    void reportNow();
    void onTransferDone(void* easy, int curlCode);
    void debugLine(int type, const QString& text);

    bool begin(Operation operation, const QString& path);
    void finishNow(const FtpResult& result);
    void complete(int curlCode);
    /// Ends the running operation as abandoned (libcurl lets go of it); gives the operation it was.
    Operation dropOperation(const QString& text, bool tellError);
    void endAborted();
    /// Drops every connection at once; the session's state stays as it is.
    void dropConnections();
    /// The state after a dropped connection: Connected, so that the next step logs in afresh, unless the
    /// dropped step was the log-in or the log-out, or the log-in went on by commands that a fresh log-in
    /// does not repeat.
    FtpClient::State stateAfterDrop(Operation dropped) const;
    /// The running step may use only the log-in's connection: it is the log-out, or the log-in went on by
    /// commands.
    bool boundToLoginConnection() const;
    void closeConnections();
    /// Empty when the server holds the whole upload or does not know SIZE (500, 502, 504); else why the put
    /// failed.
    QString uploadSizeProblem() const;
    void setState(FtpClient::State state);
    QString pathFor(const QString& directory, const QString& fileName) const;

    std::shared_ptr<FtpSessionLink> m_link;
    QObject* m_client;
    quint64 m_takenRequest = 0;
    CurlMulti* m_multi;
    QTimer* m_reportTimer;
    QElapsedTimer m_sinceReport;
    void* m_easy = nullptr;
    void* m_url = nullptr;
    void* m_quote = nullptr;
    std::vector<std::function<void(FtpClient&)>> m_events;
    std::optional<FtpProgress> m_transferProgress;
    bool m_reportDue = false;
    std::unique_ptr<QFile> m_upload;
    QString m_uploadName;
    qint64 m_uploadSize = 0;
    bool m_awaitingSize = false;
    QString m_sizeReply;
    qint64 m_uploaded = 0;
    QElapsedTimer m_clock;
    qint64 m_lastMove = 0;
    int m_stallLimitMs = 60000;
    bool m_stalled = false;
    char m_errorBuffer[256] = {};

    FtpLoginRequest m_loginRequest;
    int m_timeoutMs = 30000;
    QString m_trustedCertificates;
    FtpClientCertificate m_clientCertificate;
    bool m_certificateRequested = false;
    FtpCertificateInfo m_serverCertificate;
    bool m_serverCertificateSeen = false;
    FtpClient::State m_state = FtpClient::State::Closed;
    Operation m_operation = Operation::None;
    bool m_running = false;
    /// The session's connection was dropped and no step has logged in since.
    bool m_connectionLost = false;
    /// libcurl has begun the running step's own commands on its connection.
    bool m_requestBegun = false;
    /// libcurl opened a socket for the running step.
    bool m_stepOpenedSocket = false;
    /// The running step found the log-in's connection gone and was refused another one.
    bool m_loginConnectionGone = false;
    QString m_directory;
    QString m_pendingDirectory;
    QString m_commandLine;
    bool m_collectingReply = false;
    QString m_lastReply;
    QString m_commandReply;
    FtpCommand m_lastCommand = FtpCommand::Other;
};
