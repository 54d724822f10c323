#pragma once
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

class QSocketNotifier;
class QTimer;

/// A libcurl multi handle driven by the Qt event loop of its thread: libcurl's sockets are watched by
/// notifiers and its deadlines by a timer. Connections stay in the handle's pool for reuse until `reset`.
/// For HTTP no call waits; for FTP libcurl waits inside its own calls for the reply that ends a transfer and
/// for the reply to QUIT, so an FTP session runs this on a thread of its own.
class CurlMulti final : public QObject
{
    Q_OBJECT
public:
    explicit CurlMulti(QObject* parent = nullptr);
    ~CurlMulti() override;

    /// Starts an easy handle's transfer; it runs from the event loop, so `transferDone` never comes from
    /// inside this call. False when libcurl refuses the handle.
    [[nodiscard]] bool add(void* easy);
    /// Takes an unfinished transfer out; its connection is closed, not kept.
    void remove(void* easy);
    /// A fresh multi handle: every kept connection is dropped.
    void reset();

    bool isRunning(void* easy) const { return m_transfers.contains(easy); }

signals:
    /// A transfer ended with this libcurl code; it is no longer in the handle.
    void transferDone(void* easy, int curlCode);
    /// libcurl has done its work of one wake-up (its callbacks ran inside it).
    void performed();

private:
    struct SocketWatch
    {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    void drive();
    /// Notifiers for exactly the sockets libcurl now watches.
    void watchSockets();
    static void dropWatch(const SocketWatch& watch);
    void dropSockets();

    void* m_multi = nullptr;
    QTimer* m_timer;
    QHash<qintptr, SocketWatch> m_sockets;
    QSet<void*> m_transfers;
};
