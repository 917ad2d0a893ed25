#pragma once

// Everything the terminal takes from the Windows API, in one include.
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/CriticalSection.h"
#include "platform/win32/Event.h"
#include "platform/win32/Handles.h"
#include "platform/win32/MessageReceiver.h"
#include "platform/win32/ModuleFile.h"
#include "platform/win32/NamedMutex.h"
#include "platform/win32/Process.h"
#include "platform/win32/ProfileFile.h"
#include "platform/win32/Win32Types.h"
#include "platform/win32/WindowMessages.h"
