#include "foundation/CurlMulti.h"

#include <curl/curl.h>

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

namespace {

/// Longest wait between two looks at the transfers.
constexpr int kPollCeilingMs = 100;

CURLM* multiOf(void* handle)
{
    return static_cast<CURLM*>(handle);
}

/// libcurl's global set-up, once per process.
void initialiseCurl()
{
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(done);
}

} // namespace

CurlMulti::CurlMulti(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    initialiseCurl();
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &CurlMulti::drive);
    m_multi = curl_multi_init();
}

CurlMulti::~CurlMulti()
{
    for (void* easy : std::as_const(m_transfers))
        curl_multi_remove_handle(multiOf(m_multi), static_cast<CURL*>(easy));
    // The notifiers go before libcurl closes their sockets.
    for (const SocketWatch& watch : std::as_const(m_sockets)) {
        delete watch.read;
        delete watch.write;
    }
    curl_multi_cleanup(multiOf(m_multi));
}

bool CurlMulti::add(void* easy)
{
    if (curl_multi_add_handle(multiOf(m_multi), static_cast<CURL*>(easy)) != CURLM_OK)
        return false;
    m_transfers.insert(easy);
    m_timer->start(0);
    return true;
}

void CurlMulti::remove(void* easy)
{
    if (!m_transfers.remove(easy))
        return;
    curl_multi_remove_handle(multiOf(m_multi), static_cast<CURL*>(easy));
    watchSockets();
    if (m_transfers.isEmpty())
        m_timer->stop();
}

void CurlMulti::reset()
{
    for (void* easy : std::as_const(m_transfers))
        curl_multi_remove_handle(multiOf(m_multi), static_cast<CURL*>(easy));
    m_transfers.clear();
    dropSockets();
    curl_multi_cleanup(multiOf(m_multi));
    m_timer->stop();
    m_multi = curl_multi_init();
}

void CurlMulti::drive()
{
    int running = 0;
    curl_multi_perform(multiOf(m_multi), &running);
    QList<QPair<void*, int>> done;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multiOf(m_multi), &left)) {
        if (message->msg != CURLMSG_DONE || !m_transfers.contains(message->easy_handle))
            continue;
        done.append({message->easy_handle, int(message->data.result)});
    }
    for (const auto& [easy, code] : std::as_const(done)) {
        m_transfers.remove(easy);
        curl_multi_remove_handle(multiOf(m_multi), static_cast<CURL*>(easy));
    }
    // Before anything else runs: libcurl may have closed sockets, and no notifier may outlive its socket.
    watchSockets();
    // Receivers may start the next transfer, or delete this object.
    QPointer<CurlMulti> self(this);
    for (const auto& [easy, code] : std::as_const(done)) {
        emit transferDone(easy, code);
        if (!self)
            return;
    }
    emit performed();
    if (!self)
        return;
    if (m_transfers.isEmpty()) {
        m_timer->stop();
        return;
    }
    watchSockets();
    // libcurl names its next deadline; a short ceiling also covers a step that waits on no socket it
    // reports.
    long timeoutMs = -1;
    curl_multi_timeout(multiOf(m_multi), &timeoutMs);
    m_timer->start(int(timeoutMs < 0 || timeoutMs > kPollCeilingMs ? kPollCeilingMs : timeoutMs));
}

void CurlMulti::watchSockets()
{
    fd_set reading;
    fd_set writing;
    fd_set failing;
    FD_ZERO(&reading);
    FD_ZERO(&writing);
    FD_ZERO(&failing);
    int highest = -1;
    if (!m_transfers.isEmpty())
        curl_multi_fdset(multiOf(m_multi), &reading, &writing, &failing, &highest);
    // A socket libcurl no longer watches may be closed by it at any later call: its notifiers go now.
    for (auto it = m_sockets.begin(); it != m_sockets.end();) {
        const int fd = int(it.key());
        const bool read = fd <= highest && FD_ISSET(fd, &reading);
        const bool write = fd <= highest && FD_ISSET(fd, &writing);
        if (!read && !write) {
            dropWatch(*it);
            it = m_sockets.erase(it);
            continue;
        }
        it->read->setEnabled(read);
        it->write->setEnabled(write);
        ++it;
    }
    for (int fd = 0; fd <= highest; ++fd) {
        const bool read = FD_ISSET(fd, &reading);
        const bool write = FD_ISSET(fd, &writing);
        if ((!read && !write) || m_sockets.contains(fd))
            continue;
        SocketWatch watch;
        watch.read = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        watch.write = new QSocketNotifier(fd, QSocketNotifier::Write, this);
        connect(watch.read, &QSocketNotifier::activated, this, &CurlMulti::drive);
        connect(watch.write, &QSocketNotifier::activated, this, &CurlMulti::drive);
        watch.read->setEnabled(read);
        watch.write->setEnabled(write);
        m_sockets.insert(fd, watch);
    }
}

void CurlMulti::dropWatch(const SocketWatch& watch)
{
    // Disabled at once; deleted later, since this may run inside one of their own signals.
    watch.read->setEnabled(false);
    watch.read->deleteLater();
    watch.write->setEnabled(false);
    watch.write->deleteLater();
}

void CurlMulti::dropSockets()
{
    for (const SocketWatch& watch : std::as_const(m_sockets))
        dropWatch(watch);
    m_sockets.clear();
}
