#pragma once

#include "platform/panelhub/PanelHubRecords.h"
#include "platform/win32/Win32Types.h"
#include <cstdint>

// The window registry: it loads the plug-in modules, keeps their registrations and open
// windows, hands out the configuration and data folders and the main window handle, and
// starts and stops the lock-screen hook. Results are 0 on success and -1 on failure unless
// said otherwise; every buffer handed out is freed with TZ_RegistWnd_ReleasePointer.
// All calls but TZ_GetMainHwnd belong to the GUI thread.

// Loads every module "<program folder>/plugins/*.so" not loaded yet and lets each register.
int TZ_StartLoad_Init();
// The frame's first call of its initialisation: the registry serves again after an exit.
int TZ_Init();
// Ends the registry's service (open windows forgotten, hook released) once, and ends the
// GUI thread's running event loops on every call; nothing more when no loop runs.
int TZ_ExitSystem();

// Called by a module from its TZ_RegistInit. -1 for a group or window id of 0 or a pair
// that is registered already.
int TZ_RegistWndInfo(int groupId, int windowId, int kind, const char* name, const char* title,
                     void* moduleInstance, void* runtimeClass, const char* maxSizeKey,
                     const char* minSizeKey, int embed, const char* text, int collectState);
// Every registration, in the order of registering (PluginRegistration, stride 1182).
int TZ_GetRegitWnd(void*& records, int& count);

// The frame's window becomes the system's main window; modules send it the frame messages.
int TZ_OnSetActiveHwnd(HWND hwnd);
HWND TZ_GetMainHwnd();

// Folders as NUL-terminated GBK texts without a trailing slash.
int TZ_OnGetConfigPath(char*& path);
int TZ_OnGetDataFilePath(char*& path);
// The account that the frame's login used; kept for the lock screen.
int TZ_OnSetLoginAccInfo(const char* account);

// Open windows that match (OpenWindowRecord, stride 1214): group and window id 0 match any
// type, instance -1 any instance; the newest instance comes first.
int TZ_GetWnd(std::int64_t instance, int groupId, int windowId, void*& records, int& count);
// The open instances of one window type, oldest first.
int TZ_GetActiveWnd(int groupId, int windowId, void*& records, int& count);

// Instance 0 creates a new widget through the module's TZ_CreateQtWidget (isNew true), unless
// the module hands out a widget that is open already (isNew false); the number of an open
// instance hands that one out again (isNew false). widget stays null when nothing can be shown.
int TZ_ActivaQtWidget(std::int64_t instance, int groupId, int windowId, void* parent, void*& widget,
                      bool& isNew);
// The same for a module that registered a runtime class; hwnd stays 0 when nothing is shown.
int TZ_ActivaWnd(std::int64_t instance, int groupId, int windowId, RECT rect, HWND& hwnd);
// The registry forgets the instance of that window; -1 when it does not know it.
int TZ_OnExitWindow(HWND hwnd);

// The frame's lock-screen hook (a CTZ_LockScreenHook) and its GUI thread, so that dialogs can
// stop it and start it again.
int TZ_RegistWnd_SetHookHandle(void* hook, unsigned long threadId);
// -1 when no hook is set.
int TZ_RegistWnd_StartOrStopHook(bool start);

// Frees a buffer handed out above and nulls the pointer; nothing for null.
void TZ_RegistWnd_ReleasePointer(void*& p, bool isArray);

template <typename T>
void TZ_RegistWnd_ReleasePointer(T*& p, bool isArray)
{
    void* raw = p;
    TZ_RegistWnd_ReleasePointer(raw, isArray);
    p = nullptr;
}
