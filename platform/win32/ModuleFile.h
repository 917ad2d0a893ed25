#pragma once

#include "platform/win32/Win32Types.h"

// The full path of the running program (module null) or of the shared object that holds
// the given address; characters written without the NUL, 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size);
DWORD GetModuleFileNameW(HMODULE module, wchar_t* buffer, DWORD size);
