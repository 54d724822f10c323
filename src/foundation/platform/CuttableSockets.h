#pragma once
#include <mutex>
#include <set>

/// The sockets one connection owner opened, which any thread can cut at once: shutting a socket down wakes
/// whatever waits on it (in another thread, inside a library's own poll loop) with the end of the
/// connection. Sockets are opened and closed only through this object, so a cut never reaches a number the
/// system has handed out again.
class CuttableSockets final
{
public:
    /// A new socket as `::socket` makes it (close-on-exec), or -1; -1 too while the sockets are cut, so
    /// that nothing reconnects until `allowNew`.
    int open(int family, int type, int protocol);
    /// Closes a socket this object opened; 0, or -1 as `::close` gives.
    int close(int socket);

    /// Shuts every open socket down for reading and writing; sockets stay open until closed.
    void cut();
    /// Sockets may be opened again after a cut.
    void allowNew();

private:
    std::mutex m_mutex;
    std::set<int> m_open;
    bool m_cut = false;
};
