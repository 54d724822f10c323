/*
 * Stores one process-wide sink; write drops the text while none, or an empty one, is installed.
 */
#include "foundation/AutoLog.h"

namespace AutoLog {

namespace {

Sink& installed()
{
    static Sink sink;
    return sink;
}

} // namespace

void install(Sink sink)
{
    installed() = std::move(sink);
}

void write(const QString& text)
{
    if (installed())
        installed()(text);
}

} // namespace AutoLog
