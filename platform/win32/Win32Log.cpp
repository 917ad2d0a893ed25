/*
 * Defines the logging category that the header declares, under the name "win32".
 */
#include "platform/win32/Win32Log.h"

Q_LOGGING_CATEGORY(lcWin32, "win32")
