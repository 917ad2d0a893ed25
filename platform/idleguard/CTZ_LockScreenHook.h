#pragma once

#include "platform/win32/Win32Types.h"

// The lock-screen hook that the frame window owns. On the desktop it would watch the user's
// input to lock the terminal after a quiet spell; here no global input hook exists, so the
// object only keeps the state that the frame and the window registry give it, which is what
// callers rely on (whether the hook runs, for which thread and window, and the lock switch).
class CTZ_LockScreenHook
{
public:
    CTZ_LockScreenHook() = default;
    ~CTZ_LockScreenHook();
    CTZ_LockScreenHook(const CTZ_LockScreenHook&) = delete;
    CTZ_LockScreenHook& operator=(const CTZ_LockScreenHook&) = delete;

    // Starts watching the input of the given GUI thread; a second start only updates the thread.
    bool StartHook(void* moduleInstance, DWORD threadId);
    void StopHook();
    void SetProcessHWnd(HWND hwnd);
    // 1: lock the terminal when the user stays away; 0: never lock.
    void SetIsLockState(int lockState);

    bool IsHookStarted() const { return m_started; }
    DWORD HookThreadId() const { return m_threadId; }
    HWND ProcessHWnd() const { return m_processHwnd; }
    int IsLockState() const { return m_lockState; }

private:
    bool m_started = false;
    DWORD m_threadId = 0;
    HWND m_processHwnd = 0;
    int m_lockState = 0;
};
