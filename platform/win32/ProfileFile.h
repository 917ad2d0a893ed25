#pragma once

#include "platform/win32/Win32Types.h"

// The private profile functions over INI files. Texts are in the local code page (GBK) and
// pass byte for byte; a write changes only the one key's line (adding the section or key
// when missing) and leaves every other byte of the file as it was. File names are in the local
// code page too and may use backslashes (".\config\UserConfig.ini"); a relative name is taken
// from the program folder (win32::programFolder), wherever the program was started from.
// Section and key names compare without regard to ASCII case.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                               char* buffer, DWORD size, const char* fileName);
UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* fileName);
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName);
