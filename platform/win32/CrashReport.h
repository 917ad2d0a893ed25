#pragma once

namespace win32 {

// Installs the crash report that stands in for a minidump: on SIGSEGV, SIGBUS, SIGFPE,
// SIGILL and SIGABRT a text report (signal, fault address, backtrace, loaded modules) is
// written with async-signal-safe calls to reportPath, which the caller forms before any
// crash, and the process then dies by the same signal. Every crashTimeMark in the path
// becomes the local time of the crash, "yyyyMMddhhmmss", formed inside the handler. A later
// install replaces the path.
void installCrashReport(const char* reportPath);

constexpr char crashTimeMark[] = "<crash-time>";

} // namespace win32
