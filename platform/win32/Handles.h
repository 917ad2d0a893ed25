#pragma once

#include "platform/win32/Win32Types.h"

// Kernel objects (mutexes, events, processes) are HANDLEs closed with CloseHandle;
// GetLastError reports the outcome of the calling thread's last call, as on Windows.
DWORD GetLastError();
void SetLastError(DWORD error);
BOOL CloseHandle(HANDLE handle);

// Waits for an event to be set or a process to end; WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
