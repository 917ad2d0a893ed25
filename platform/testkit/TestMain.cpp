#include <gtest/gtest.h>
#include <QApplication>
#include "platform/testkit/TestSupport.h"
#include <QDir>
#include <cstdio>
#include <cstdlib>

// Every test executable runs inside one QApplication on the offscreen platform, so that
// widgets can be created and posted window messages reach their targets' event loops.
int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // the program folder is where the terminal runs, wherever the test was started from
    const QString folder = testkit::programFolder();
    if (folder.isEmpty() || !QDir::setCurrent(folder)) {
        std::fprintf(stderr, "the program folder beside %s is missing\n", qPrintable(QCoreApplication::applicationDirPath()));
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
