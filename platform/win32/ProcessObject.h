#pragma once

#include "platform/win32/KernelObject.h"
#include <mutex>
#include <sys/types.h>

namespace win32 {

// A started child process. Waiting reaps it once and keeps its exit code; a process whose
// last handle closes while it still runs is reaped in the background, so it leaves no zombie.
class ProcessObject : public KernelObject
{
public:
    explicit ProcessObject(pid_t pid);
    ~ProcessObject() override;

    pid_t pid() const { return m_pid; }
    DWORD wait(DWORD milliseconds) override;
    // The exit code, or 128 + the signal that ended it; false while it runs.
    bool exitCode(int& code);

private:
    bool reapIfEnded();
    bool blockUntilEnded();

    const pid_t m_pid;
    std::mutex m_mutex;
    bool m_ended = false;
    int m_exitCode = 0;
};

} // namespace win32
