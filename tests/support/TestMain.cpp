#include <QCoreApplication>

#include <gtest/gtest.h>

#include "foundation/AppPaths.h"
#include "support/TestHome.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    // Nothing a test writes may land in the user's real folders.
    TestHome home;
    return RUN_ALL_TESTS();
}
