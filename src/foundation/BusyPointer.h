#pragma once
#include <functional>

/// The busy pointer of long work that runs without a window of its own (reading an import file, waiting
/// for a server, writing a file). The work holds a `BusyPointer` while it runs and releases it before it
/// shows its message. How the pointer shows is the program's: the window layer installs a handler; without
/// one nothing shows. Pointers nest: the handler hears "busy" at the first and "idle" at the last.
class BusyPointer final
{
public:
    using Handler = std::function<void(bool busy)>;

    /// Installs how the pointer changes; an empty handler shows nothing.
    static void setHandler(Handler handler);

    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

    /// Gives the pointer back before the end of the scope (before a message); a second call does nothing.
    void release();

private:
    bool m_held = true;
};
