// The second process of the win32 tests. Its first argument names what it does:
//   mutex NAME                      exit 0 when it got the name, 1 when it exists, 2 on failure
//   hold-mutex NAME READY RELEASE   holds NAME, creates READY, exits when RELEASE appears
//   exit CODE                       exits with CODE
//   sleep MS                        sleeps, then exits 0
//   fd-open FD                      exit 1 when descriptor FD is open, else 0
//   where FILE                      writes its current folder and $WIN32_TEST_VALUE to FILE
//   crash KIND REPORT [REPORT2]     installs the crash report (then REPORT2) and crashes:
//                                   segv, abort or stack (overflow)
//   crash-after MS KIND REPORT      the same, MS milliseconds after the install
#include "platform/win32/CrashReport.h"
#include "platform/win32/NamedMutex.h"
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

bool exists(const char* path)
{
    return ::access(path, F_OK) == 0;
}

int takeMutex(const char* name)
{
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name);
    if (!mutex)
        return 2;
    return GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
}

int holdMutex(const char* name, const char* ready, const char* release)
{
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name);
    if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS)
        return 3;
    if (FILE* file = std::fopen(ready, "w"))
        std::fclose(file);
    for (int i = 0; i < 2000 && !exists(release); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    CloseHandle(mutex);
    return 0;
}

int writeWhere(const char* path)
{
    char folder[4096];
    if (!::getcwd(folder, sizeof(folder)))
        return 2;
    FILE* file = std::fopen(path, "w");
    if (!file)
        return 2;
    const char* value = std::getenv("WIN32_TEST_VALUE");
    std::fprintf(file, "%s\n%s", folder, value ? value : "");
    std::fclose(file);
    return 0;
}

// The faults are made out of sight of the sanitizers, which would report them first.
__attribute__((no_sanitize_address, no_sanitize_undefined, noinline))
void writeToBadAddress()
{
    volatile std::uintptr_t address = 0x10;
    *reinterpret_cast<volatile int*>(address) = 1;
}

volatile bool deeper = true;

__attribute__((no_sanitize_address, no_sanitize_undefined, noinline))
int recurse(int depth)
{
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    return deeper ? recurse(depth + 1) + frame[0] : 0;
}

int crash(const char* kind, const char* report, const char* report2, int delayMs = 0)
{
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    win32::installCrashReport(report);
    if (report2)
        win32::installCrashReport(report2);
    // the wall clock of the crash, which no test clock can stand in for inside the handler
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    if (std::strcmp(kind, "segv") == 0)
        writeToBadAddress();
    else if (std::strcmp(kind, "abort") == 0)
        std::abort();
    else if (std::strcmp(kind, "stack") == 0)
        return recurse(0);
    return 4;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 100;
    const std::string role = argv[1];
    if (role == "mutex")
        return takeMutex(argv[2]);
    if (role == "hold-mutex" && argc >= 5)
        return holdMutex(argv[2], argv[3], argv[4]);
    if (role == "exit")
        return std::atoi(argv[2]);
    if (role == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        return 0;
    }
    if (role == "fd-open")
        return ::fcntl(std::atoi(argv[2]), F_GETFD) == -1 ? 0 : 1;
    if (role == "where")
        return writeWhere(argv[2]);
    if (role == "crash-after" && argc >= 5)
        return crash(argv[3], argv[4], nullptr, std::atoi(argv[2]));
    if (role == "crash" && argc >= 4)
        return crash(argv[2], argv[3], argc >= 5 ? argv[4] : nullptr);
    return 100;
}
