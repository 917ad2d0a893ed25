// Installs the frame's crash handler and crashes, so that a test can find the report:
//   deskhost_crash_probe
#include "frame/CrashDumpHandler.h"
#include <QCoreApplication>
#include <cstdlib>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    InstallCrashDumpHandler();
    std::abort();
}
