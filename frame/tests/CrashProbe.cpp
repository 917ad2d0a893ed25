// Installs the frame's crash handler and crashes, so that a test can find the report:
//   deskhost_crash_probe [MS]       crashes MS milliseconds after the install (default 0)
#include "signon/CrashDumpRoutine.h"
#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    InstallCrashHandler();
    // the wall clock of the crash, which no test clock can stand in for inside the handler
    std::this_thread::sleep_for(std::chrono::milliseconds(argc > 1 ? std::atoi(argv[1]) : 0));
    std::abort();
}
