#include <gtest/gtest.h>
#include <QApplication>
#include "platform/testkit/TestSupport.h"
#include "platform/win32/ProgramFolder.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

// Every test executable runs inside one QApplication on the offscreen platform, so that
// widgets can be created and posted window messages reach their targets' event loops.
int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // The test runs as the terminal does, in its program folder, wherever it was started from;
    // but in a working folder of its own, where the program folder's entries are links and
    // log/ is a real folder, so that what the run writes (its logs) stays out of the program
    // folder and goes with the folder at the end.
    const QString program = testkit::programFolder();
    QTemporaryDir working(QDir::tempPath() + "/terminal-test-XXXXXX");
    if (program.isEmpty() || !working.isValid()) {
        std::fprintf(stderr, "the program folder beside %s is missing\n", qPrintable(QCoreApplication::applicationDirPath()));
        return 1;
    }
    const QDir programDir(program);
    for (const QString& entry : programDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry != "log")
            QFile::link(programDir.filePath(entry), working.filePath(entry));
    }
    QDir(working.path()).mkdir("log");
    if (!QDir::setCurrent(working.path())) {
        std::fprintf(stderr, "the working folder %s cannot be entered\n", qPrintable(working.path()));
        return 1;
    }
    // the terminal takes its relative names from its program folder: here the working folder
    win32::setProgramFolder(working.path());
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QDir::setCurrent(QDir::tempPath());
    return result;
}
