#pragma once

#include "platform/win32/Handles.h"
#include <string>

// A named mutex visible to every process of the machine: a lock file in the runtime folder
// whose name is derived from the mutex name. When another process (or this one) holds the
// name already, the handle is still returned and GetLastError gives ERROR_ALREADY_EXISTS.
// Closing the last handle releases the name. The name is UTF-8 (wide names are converted).
HANDLE CreateMutexW(void* security, BOOL initialOwner, const wchar_t* name);
HANDLE CreateMutexA(void* security, BOOL initialOwner, const char* name);
