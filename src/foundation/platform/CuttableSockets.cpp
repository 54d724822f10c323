#include "foundation/platform/CuttableSockets.h"

#include <sys/socket.h>
#include <unistd.h>

int CuttableSockets::open(int family, int type, int protocol)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_cut)
        return -1;
    const int made = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (made >= 0)
        m_open.insert(made);
    return made;
}

int CuttableSockets::close(int socket)
{
    // Under the lock: a cut running now sees the socket either open or gone, never its number reused.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_open.erase(socket);
    return ::close(socket);
}

void CuttableSockets::cut()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_cut = true;
    for (const int socket : m_open)
        (void)::shutdown(socket, SHUT_RDWR); // a socket not yet connected has nothing to shut down
}

void CuttableSockets::allowNew()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_cut = false;
}
