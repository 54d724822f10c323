#pragma once

/// The watch window's timer ticks every second; a refresh runs only when `CrawlerWatchRefresh` seconds
/// have passed since the last one, or at once when the clock passed midnight.
class WatchRefreshThrottle
{
public:
    /// True when a tick at `secondsSinceMidnight` is to refresh; it then counts as the last refresh.
    bool due(double secondsSinceMidnight, int periodSeconds);

private:
    double m_lastRefresh = 0;
};
