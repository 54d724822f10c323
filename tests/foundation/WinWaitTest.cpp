#include "foundation/WinWait.h"

#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

TEST(Win_Wait, KeepsTimersRunningWhileItWaits)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(0);
    EXPECT_TRUE(Win_Wait(0.05));
    EXPECT_GT(ticks, 0);
}

TEST(Win_Wait, ReturnsAtOnceForNoTime)
{
    int ticks = 0;
    QObject context;
    QTimer::singleShot(0, &context, [&ticks] { ++ticks; });
    EXPECT_TRUE(Win_Wait(0));
    EXPECT_TRUE(Win_Wait(-3));
    // Nothing ran: no event loop was entered.
    EXPECT_EQ(ticks, 0);
}

TEST(Win_Wait, EndsEarlyWhenTheWaitingObjectGoesAway)
{
    auto* window = new QObject;
    QTimer::singleShot(0, window, &QObject::deleteLater);
    // A long wait: the guard going away ends it long before.
    EXPECT_FALSE(Win_Wait(600, window));
}
