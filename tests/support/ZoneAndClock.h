#pragma once
#include <time.h>

#include <QByteArray>
#include <QDateTime>

#include "foundation/Clock.h"

/// Sets the process time zone (a TZ text such as "CET-1CEST,M3.5.0,M10.5.0/3") and the program's "now"
/// for one test, and puts both back afterwards.
class ZoneAndClock
{
public:
    ZoneAndClock(const char* zone, const QDateTime& now)
        : m_hadZone(qEnvironmentVariableIsSet("TZ"))
        , m_previousZone(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
        Clock::set([now] { return now; });
    }

    ~ZoneAndClock()
    {
        Clock::set({});
        if (m_hadZone)
            qputenv("TZ", m_previousZone);
        else
            qunsetenv("TZ");
        tzset();
    }

    ZoneAndClock(const ZoneAndClock&) = delete;
    ZoneAndClock& operator=(const ZoneAndClock&) = delete;

private:
    bool m_hadZone;
    QByteArray m_previousZone;
};
