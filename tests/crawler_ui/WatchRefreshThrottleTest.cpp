#include "crawler/ui/WatchRefreshThrottle.h"

#include <gtest/gtest.h>

TEST(WatchRefreshThrottle, RefreshesEveryPeriodAndAfterMidnight)
{
    struct Tick
    {
        double secondsSinceMidnight;
        bool refreshes;
    };

    // Period 5 seconds, ticks every second.
    const Tick kTicks[] = {
        {36000.2, true}, // the first tick of the day
        {36001.2, false},
        {36004.2, false},
        {36005.2, true},
        {36006.2, false},
        {36010.1, false}, // 4.9 seconds: not yet
        {36011.2, true},
        {86398.0, true},
        {86399.0, false},
        {0.4, true}, // the clock passed midnight
        {1.4, false},
        {5.4, true},
    };
    WatchRefreshThrottle throttle;
    for (const Tick& t : kTicks) {
        SCOPED_TRACE(t.secondsSinceMidnight);
        EXPECT_EQ(throttle.due(t.secondsSinceMidnight, 5), t.refreshes);
    }
}
