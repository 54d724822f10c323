#include "foundation/EventLoopWait.h"

#include <cmath>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

bool EventLoopWait::wait(double seconds, const QObject* guard)
{
    if (!(seconds > 0))
        return true;
    if (!QCoreApplication::instance())
        return false;
    const bool guarded = guard != nullptr;
    const QPointer<const QObject> watched(guard);

    // QTimer measures on the monotonic clock, so a change of the wall clock or midnight changes nothing.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (guarded)
        QObject::connect(guard, &QObject::destroyed, &loop, &QEventLoop::quit);
    timer.start(int(std::min(std::ceil(seconds * 1000.0), 2147483647.0)));
    loop.exec();

    if (guarded && watched.isNull())
        return false;
    // A timer still running means the loop was ended from outside: the application is quitting.
    return !timer.isActive();
}
