/*
 * Reads the peak resident size from the VmHWM line of /proc/self/status and turns its kB into
 * bytes, e.g. "VmHWM: 2048 kB" gives 2,097,152. malloc_trim first hands freed heap back, so the
 * new peak starts lower.
 */
#include "support/PeakMemory.h"

#include <malloc.h>

#include <QByteArray>
#include <QFile>

qint64 peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

void resetPeakMemory()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
