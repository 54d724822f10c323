/*
 * Decides whether a one-second tick runs a refresh, keeping only the time of the last refresh that
 * ran.
 */
#include "crawler/ui/WatchRefreshThrottle.h"

bool WatchRefreshThrottle::due(double secondsSinceMidnight, int periodSeconds)
{
    // A tick at or before the last refresh means the clock wrapped, e.g. last 86398, now 2: it
    // refreshes at once instead of waiting almost a day.
    const bool passedMidnight = secondsSinceMidnight <= m_lastRefresh;
    if (!passedMidnight && secondsSinceMidnight - m_lastRefresh < periodSeconds)
        return false;
    m_lastRefresh = secondsSinceMidnight;
    return true;
}
