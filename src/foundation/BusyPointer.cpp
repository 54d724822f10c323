/*
 * Counts live holders in one shared record and calls the handler only when the count goes from 0
 * to 1 and back to 0.
 */
#include "foundation/BusyPointer.h"

namespace {

struct PointerState
{
    BusyPointer::Handler handler;
    int holders = 0;
};

PointerState& state()
{
    static PointerState instance;
    return instance;
}

} // namespace

void BusyPointer::setHandler(Handler handler)
{
    state().handler = std::move(handler);
}

BusyPointer::BusyPointer()
{
    if (state().holders++ == 0 && state().handler)
        state().handler(true);
}

BusyPointer::~BusyPointer()
{
    release();
}

void BusyPointer::release()
{
    // m_held keeps a later destructor from counting down twice.
    if (!m_held)
        return;
    m_held = false;
    if (--state().holders == 0 && state().handler)
        state().handler(false);
}
