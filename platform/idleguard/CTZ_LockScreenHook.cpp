#include "platform/idleguard/CTZ_LockScreenHook.h"

CTZ_LockScreenHook::~CTZ_LockScreenHook()
{
    if (m_started)
        StopHook();
}

bool CTZ_LockScreenHook::StartHook(void* moduleInstance, DWORD threadId)
{
    (void)moduleInstance;   // the module of the hook procedure; there is none without a system hook
    m_threadId = threadId;
    m_started = true;
    return true;
}

void CTZ_LockScreenHook::StopHook()
{
    m_started = false;
}

void CTZ_LockScreenHook::SetProcessHWnd(HWND hwnd)
{
    m_processHwnd = hwnd;
}

void CTZ_LockScreenHook::SetIsLockState(int lockState)
{
    m_lockState = lockState;
}
