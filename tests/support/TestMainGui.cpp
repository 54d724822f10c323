/*
 * Runs every GUI test under a QApplication, on the offscreen platform unless QT_QPA_PLATFORM names
 * another, with a TestHome alive throughout.
 */
#include <QApplication>

#include <gtest/gtest.h>

#include "support/TestHome.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    TestHome home;
    return RUN_ALL_TESTS();
}
