/*
 * Checks that a new progress window starts with the import title, an empty plain-text label and an
 * empty bar, and that Esc leaves it open.
 */
#include "foundation/ui/ProgressWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

TEST(ProgressWindow, StartsEmptyAndStaysOpenUntilTheOperationClosesIt)
{
    ProgressWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Importing log file ..."));
    EXPECT_EQ(window.lblInfo()->text(), QString());
    EXPECT_EQ(window.lblInfo()->textFormat(), Qt::PlainText);
    EXPECT_EQ(window.pbStatus()->value(), 0);

    window.show();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
}
