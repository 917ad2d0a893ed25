#pragma once

#include "platform/win32/Handles.h"

// Win32 events: manual-reset or auto-reset, waited on with WaitForSingleObject.
HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, const wchar_t* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
