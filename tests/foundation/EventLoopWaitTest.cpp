#include "foundation/EventLoopWait.h"

#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

TEST(EventLoopWaitWait, KeepsTimersRunningWhileItWaits)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(0);
    EXPECT_TRUE(EventLoopWait::wait(0.05));
    EXPECT_GT(ticks, 0);
}

TEST(EventLoopWaitWait, ReturnsAtOnceForNoTime)
{
    int ticks = 0;
    QObject context;
    QTimer::singleShot(0, &context, [&ticks] { ++ticks; });
    EXPECT_TRUE(EventLoopWait::wait(0));
    EXPECT_TRUE(EventLoopWait::wait(-3));
    // Nothing ran: no event loop was entered.
    EXPECT_EQ(ticks, 0);
}

TEST(EventLoopWaitWait, EndsEarlyWhenTheWaitingObjectGoesAway)
{
    auto* window = new QObject;
    QTimer::singleShot(0, window, &QObject::deleteLater);
    // A long wait: the guard going away ends it long before.
    EXPECT_FALSE(EventLoopWait::wait(600, window));
}
