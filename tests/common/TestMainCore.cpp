// Test main for libraries without widgets: a QCoreApplication on the main
// thread so that queued calls and timers have a loop to run on.
#include <gtest/gtest.h>
#include <QCoreApplication>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
