/*
 * A QtMessageLog collects only the Qt messages written while it exists, and holding returns those
 * containing the given text; the message written between the two logs must reach neither.
 */
#include "support/QtMessageLog.h"

#include <gtest/gtest.h>

TEST(QtMessageLog, EachLogHoldsOnlyTheMessagesWrittenWhileItLived)
{
    {
        const QtMessageLog first;
        qInfo("first log's message");
        EXPECT_EQ(first.holding(QStringLiteral("message")),
                  QStringList{QStringLiteral("first log's message")});
    }
    qInfo("message between the logs");
    const QtMessageLog second;
    qInfo("second log's message");
    EXPECT_EQ(second.holding(QStringLiteral("message")), QStringList{QStringLiteral("second log's message")});
}
