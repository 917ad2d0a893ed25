/*
 * Follows one child process to its end. reapIfEnded() records the end and the exit code once,
 * under the mutex, and wait(), exitCode() and the destructor all go through it. A wait without
 * limit blocks in the kernel; one with a timeout polls.
 */
#include "platform/win32/ProcessObject.h"

#include "platform/win32/Win32Log.h"
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/wait.h>
#include <thread>

namespace win32 {
namespace {

// Exit status 3 gives 3; death by SIGKILL (9) gives 128 + 9 = 137.
int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

ProcessObject::ProcessObject(pid_t pid)
    : KernelObject(Kind::Process)
    , m_pid(pid)
{
}

ProcessObject::~ProcessObject()
{
    if (reapIfEnded())
        return;
    // The detached thread may outlive this object, so it captures the pid by value and not this.
    const pid_t pid = m_pid;
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

bool ProcessObject::reapIfEnded()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Once reaped, the pid may be reused by the system, so it is not waited for again.
    if (m_ended)
        return true;
    int status = 0;
    pid_t result;
    do
        result = ::waitpid(m_pid, &status, WNOHANG);
    while (result < 0 && errno == EINTR);
    if (result == 0)
        return false;
    // A failed waitpid counts as ended, with code -1, so that polling callers do not go on waiting
    // for it.
    if (result < 0) {
        qCWarning(lcWin32) << "process" << m_pid << "cannot be waited for:" << std::strerror(errno);
        m_exitCode = -1;
    } else {
        m_exitCode = exitCodeOf(status);
    }
    m_ended = true;
    return true;
}

// Blocks until the child has ended without reaping it, so that several waiters may block
// at once; the one that comes first reaps it.
bool ProcessObject::blockUntilEnded()
{
    siginfo_t info{};
    int result;
    do
        result = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT);
    while (result < 0 && errno == EINTR);
    return reapIfEnded();
}

// Waits in real time: a timeout is the system's, not one of the terminal's timing rules.
DWORD ProcessObject::wait(DWORD milliseconds)
{
    if (milliseconds == INFINITE)
        return blockUntilEnded() ? WAIT_OBJECT_0 : WAIT_FAILED;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!reapIfEnded()) {
        const Clock::time_point now = Clock::now();
        // Checked after the process state, so a timeout of 0 still reports a process that has
        // ended.
        if (now >= deadline)
            return WAIT_TIMEOUT;
        std::this_thread::sleep_for(std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(2)));
    }
    return WAIT_OBJECT_0;
}

bool ProcessObject::exitCode(int& code)
{
    if (!reapIfEnded())
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    code = m_exitCode;
    return true;
}

} // namespace win32
