/*
 * Turns the bytes done so far into a rate string, measured against a base sample that is at least
 * two seconds old and at most a few seconds old. The clock can be injected.
 */
#include "publish/ui/TransferRate.h"

#include <chrono>
#include <utility>

#include <QLocale>

TransferRate::TransferRate(std::function<double()> seconds)
    : m_seconds(std::move(seconds))
{
    // With no clock given, the steady clock's count in seconds is used.
    if (!m_seconds) {
        m_seconds = [] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            return std::chrono::duration<double>(now).count();
        };
    }
    reset();
}

void TransferRate::reset()
{
    const double now = m_seconds();
    m_samples[0] = {now, 0};
    m_samples[1] = {now, 0};
    m_base = 0;
}

QString TransferRate::text(qint64 done)
{
    const double now = m_seconds();
    const Sample base = m_samples[m_base];
    const double dt = now - base.time;
    // Example: base (0 s, 0), call at 3 s with 3000 bytes: dt 3, sample 1 becomes (3, 3000),
    // giving 1000 B/s. At 5 s with 5000, dt 5 moves the base to sample 1, and sample 0 becomes (5,
    // 5000). The figure of this call still uses the old base: 5000/5.
    qint64 db = done - base.bytes;
    // The base moves on every few seconds so the figure follows the recent speed, not the average.
    if (dt > 4)
        m_base = 1 - m_base;
    if (dt > 2)
        m_samples[1 - m_base] = {now, done};
    // A count below the base's, when a new file started without `reset`, is measured from zero.
    if (db < 0)
        db = done;
    const double rate = dt > 0 ? static_cast<double>(db) / dt : 0.0;

    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // For example, 1536 B/s gives "1.5 KB/s".
    if (rate > 1048576.0)
        return locale.toString(rate / 1048576.0, 'f', 1) + QStringLiteral(" MB/s");
    if (rate > 1024.0)
        return locale.toString(rate / 1024.0, 'f', 1) + QStringLiteral(" KB/s");
    return locale.toString(rate, 'f', 0) + QStringLiteral(" B/s");
}
