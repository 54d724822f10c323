#pragma once

class QObject;

namespace EventLoopWait {

/// Waits the given seconds while the event loop keeps running, so that timers and windows stay alive.
/// The wait is measured on a monotonic clock. It ends early, with the result false, when `guard` (for
/// instance the window that waits) is destroyed meanwhile or the application quits; the caller then must
/// not touch what it had before the wait. Zero or fewer seconds return at once with true.
bool wait(double seconds, const QObject* guard = nullptr);

} // namespace EventLoopWait
