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
#include <ctime>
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
// The path with the crash time in place of its marks; only the first crash writes it
// (SA_RESETHAND), and a time is longer than no mark, so the pattern's capacity is kept.
char crashPath[pathCapacity];
// Local time minus UTC in seconds, taken at install: the local time functions are not
// async-signal-safe, so the handler shifts the clock's UTC time by it.
std::atomic<long> localOffsetSeconds{0};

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

// The names of the codes that <signal.h> gives, so that a report reads without the header at hand.
const char* codeName(int signal, int code)
{
    switch (code) {
    case SI_USER: return "SI_USER";
    case SI_KERNEL: return "SI_KERNEL";
    case SI_QUEUE: return "SI_QUEUE";
    case SI_TIMER: return "SI_TIMER";
    case SI_MESGQ: return "SI_MESGQ";
    case SI_ASYNCIO: return "SI_ASYNCIO";
    case SI_SIGIO: return "SI_SIGIO";
    case SI_TKILL: return "SI_TKILL";
    default: break;
    }
    struct Named { int signal; int code; const char* name; };
    static constexpr Named named[] = {
        {SIGSEGV, SEGV_MAPERR, "SEGV_MAPERR"}, {SIGSEGV, SEGV_ACCERR, "SEGV_ACCERR"},
        {SIGBUS, BUS_ADRALN, "BUS_ADRALN"},    {SIGBUS, BUS_ADRERR, "BUS_ADRERR"},
        {SIGBUS, BUS_OBJERR, "BUS_OBJERR"},    {SIGFPE, FPE_INTDIV, "FPE_INTDIV"},
        {SIGFPE, FPE_INTOVF, "FPE_INTOVF"},    {SIGFPE, FPE_FLTDIV, "FPE_FLTDIV"},
        {SIGFPE, FPE_FLTOVF, "FPE_FLTOVF"},    {SIGFPE, FPE_FLTUND, "FPE_FLTUND"},
        {SIGFPE, FPE_FLTRES, "FPE_FLTRES"},    {SIGFPE, FPE_FLTINV, "FPE_FLTINV"},
        {SIGFPE, FPE_FLTSUB, "FPE_FLTSUB"},    {SIGILL, ILL_ILLOPC, "ILL_ILLOPC"},
        {SIGILL, ILL_ILLOPN, "ILL_ILLOPN"},    {SIGILL, ILL_ILLADR, "ILL_ILLADR"},
        {SIGILL, ILL_ILLTRP, "ILL_ILLTRP"},    {SIGILL, ILL_PRVOPC, "ILL_PRVOPC"},
        {SIGILL, ILL_PRVREG, "ILL_PRVREG"},    {SIGILL, ILL_COPROC, "ILL_COPROC"},
        {SIGILL, ILL_BADSTK, "ILL_BADSTK"},
    };
    for (const Named& n : named)
        if (n.signal == signal && n.code == code)
            return n.name;
    return nullptr;
}

// si_code is signed: the codes of a kill or a queued signal are negative.
void writeCode(int fd, int signal, int code)
{
    if (code < 0)
        writeText(fd, "-");
    writeNumber(fd, static_cast<std::uintptr_t>(code < 0 ? -static_cast<long long>(code) : code), 10);
    if (const char* name = codeName(signal, code)) {
        writeText(fd, " (");
        writeText(fd, name);
        writeText(fd, ")");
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
    writeCode(fd, signal, info ? info->si_code : 0);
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

// yyyyMMddhhmmss of a count of seconds since 1970 (days to a civil date by Howard
// Hinnant's algorithm): plain arithmetic, safe inside the handler.
void formatStamp(long long seconds, char* out)
{
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shifted = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const long long month = shifted < 10 ? shifted + 3 : shifted - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    const long long parts[] = {year, month, day, rest / 3600, rest / 60 % 60, rest % 60};
    const int widths[] = {4, 2, 2, 2, 2, 2};
    for (int p = 0; p < 6; ++p) {
        long long value = parts[p];
        for (int w = widths[p] - 1; w >= 0; --w) {
            out[w] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        out += widths[p];
    }
}

// The report path of this crash: the pattern with the time in place of each mark.
const char* pathOfCrash(const char* pattern)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char stamp[14];
    formatStamp(static_cast<long long>(now.tv_sec) + localOffsetSeconds.load(), stamp);
    const size_t markLength = sizeof(crashTimeMark) - 1;
    size_t out = 0;
    for (size_t in = 0; pattern[in] && out + sizeof(stamp) < pathCapacity;) {
        if (std::strncmp(pattern + in, crashTimeMark, markLength) == 0) {
            std::memcpy(crashPath + out, stamp, sizeof(stamp));
            out += sizeof(stamp);
            in += markLength;
        } else {
            crashPath[out++] = pattern[in++];
        }
    }
    crashPath[out] = 0;
    return crashPath;
}

// Writes the report, then lets the signal end the process as if no handler had been there.
void onCrash(int signal, siginfo_t* info, void*)
{
    const char* pattern = reportPath.load();
    const char* path = pattern ? pathOfCrash(pattern) : nullptr;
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
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local))
        localOffsetSeconds.store(local.tm_gmtoff);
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
