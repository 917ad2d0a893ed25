#include "platform/win32/CrashReport.h"

#include "platform/win32/Win32Log.h"
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

// Everything the handler runs is async-signal-safe: no allocation, no locks, no stdio. The
// report path is formed by the caller and copied here beforehand; numbers are formatted by
// hand; the backtrace library is loaded at install so that the crash does not load it.
namespace win32 {
namespace {

constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t pathCapacity = 4096;
constexpr int maxFrames = 128;

// Two slots, so that a later install never rewrites the path a crash may be reading.
char reportPaths[2][pathCapacity];
std::atomic<const char*> reportPath{nullptr};

// The handler runs here, so that a stack overflow, which leaves no stack, reports too.
alignas(16) char alternateStack[256 * 1024];

size_t textLength(const char* text)
{
    size_t length = 0;
    while (text[length])
        ++length;
    return length;
}

void writeAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        length -= static_cast<size_t>(written);
    }
}

void writeText(int fd, const char* text)
{
    writeAll(fd, text, textLength(text));
}

void writeNumber(int fd, std::uintptr_t value, unsigned base)
{
    char digits[32];
    size_t count = 0;
    do {
        const unsigned digit = static_cast<unsigned>(value % base);
        digits[sizeof(digits) - 1 - count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value > 0);
    writeAll(fd, digits + sizeof(digits) - count, count);
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "unknown";
    }
}

void writeModules(int fd)
{
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(maps, buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        writeAll(fd, buffer, static_cast<size_t>(count));
    }
    ::close(maps);
}

void writeReport(int fd, int signal, const siginfo_t* info)
{
    writeText(fd, "crash report\nsignal ");
    writeNumber(fd, static_cast<std::uintptr_t>(signal), 10);
    writeText(fd, " (");
    writeText(fd, signalName(signal));
    writeText(fd, ")\ncode ");
    writeNumber(fd, static_cast<std::uintptr_t>(static_cast<unsigned>(info ? info->si_code : 0)), 10);
    writeText(fd, "\nfault address 0x");
    writeNumber(fd, reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr), 16);
    writeText(fd, "\nprocess ");
    writeNumber(fd, static_cast<std::uintptr_t>(::getpid()), 10);
    writeText(fd, " thread ");
    writeNumber(fd, static_cast<std::uintptr_t>(::syscall(SYS_gettid)), 10);
    writeText(fd, "\n\nbacktrace:\n");
    void* frames[maxFrames];
    const int count = ::backtrace(frames, maxFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    writeText(fd, "\nloaded modules:\n");
    writeModules(fd);
}

// Writes the report, then lets the signal end the process as if no handler had been there.
void onCrash(int signal, siginfo_t* info, void*)
{
    const char* path = reportPath.load();
    if (path) {
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            writeReport(fd, signal, info);
            ::close(fd);
        }
    }
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
    sigset_t pending;
    sigemptyset(&pending);
    sigaddset(&pending, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &pending, nullptr);
}

void installAlternateStack()
{
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    if (::sigaltstack(&stack, nullptr) != 0)
        qCWarning(lcWin32) << "crash report: no alternate signal stack:" << std::strerror(errno);
}

void installHandlers()
{
    struct sigaction action{};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : crashSignals) {
        if (::sigaction(signal, &action, nullptr) != 0)
            qCWarning(lcWin32) << "crash report: no handler for signal" << signal << std::strerror(errno);
    }
}

} // namespace

void installCrashReport(const char* path)
{
    static std::mutex installing;
    static bool prepared = false;
    if (!path || !*path || std::strlen(path) >= pathCapacity) {
        qCWarning(lcWin32) << "crash report not installed: the report path is empty or too long";
        return;
    }
    std::lock_guard<std::mutex> lock(installing);
    char* slot = reportPaths[reportPath.load() == reportPaths[0] ? 1 : 0];
    std::memcpy(slot, path, std::strlen(path) + 1);
    reportPath.store(slot);
    if (!prepared) {
        // The first backtrace loads the unwinder, which a signal handler must not do.
        void* frames[4];
        ::backtrace(frames, 4);
        // The stack serves the installing thread, the GUI thread of the terminal.
        installAlternateStack();
        prepared = true;
    }
    installHandlers();
}

} // namespace win32
