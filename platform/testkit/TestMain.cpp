#include <gtest/gtest.h>
#include <QApplication>
#include <cstdlib>

// Every test executable runs inside one QApplication on the offscreen platform, so that
// widgets can be created and posted window messages reach their targets' event loops.
int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
