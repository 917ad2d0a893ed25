#pragma once

#include "platform/win32/Handles.h"
#include <string>
#include <vector>

struct PROCESS_INFORMATION
{
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};

namespace win32 {

// Starts a program with the caller's environment and current folder. False when it cannot
// be started (missing, not executable). The process handle waits with WaitForSingleObject
// and is closed with CloseHandle (closing does not end the process).
bool startProcess(const std::string& program, const std::vector<std::string>& arguments,
                  PROCESS_INFORMATION& info);

// Exit code of an ended process (or the signal number + 128 when it died by a signal);
// false while it runs or for an unknown handle.
bool processExitCode(HANDLE process, int& exitCode);

} // namespace win32
