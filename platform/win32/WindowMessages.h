#pragma once

#include "platform/win32/Win32Types.h"
#include <functional>

class QObject;

namespace win32 {

// The handle of an object: given on first use, the same one afterwards, dead with the
// object. Handles are never 0, never 100000, stay below 0x80000000 and are never reused
// within a process. Any QObject can have one; widgets receive their messages in
// nativeEvent("windows_generic_MSG", MSG*), other objects through MessageReceiver.
HWND handleOf(QObject* object);

// The live object behind a handle, or nullptr. Only for the thread that owns the object.
QObject* objectOf(HWND hwnd);

// PostMessage for parameters that point to data the sender keeps for the target: done runs
// exactly once, after the target's handler returned, when the message is dropped because
// the target died first, or before this returns false for a dead handle. Any thread.
BOOL postMessageUntilHandled(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, std::function<void()> done);

} // namespace win32

// Queues the message to the target's thread; false for an unknown or dead handle. A message
// whose target dies before delivery is dropped. Callable from any thread.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Calls the target on its own thread: directly when called there, otherwise blocking until
// the target's thread has handled it. 0 for an unknown or dead handle.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// True exactly while the object behind the handle lives.
BOOL IsWindow(HWND hwnd);

// The id of the calling thread (stable for the thread's life).
DWORD GetCurrentThreadId();

// The code page variants of the system's own calls; messages carry no text, so they are one.
inline BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) { return PostMessage(hwnd, message, wParam, lParam); }
inline BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) { return PostMessage(hwnd, message, wParam, lParam); }
inline LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) { return SendMessage(hwnd, message, wParam, lParam); }
inline LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) { return SendMessage(hwnd, message, wParam, lParam); }
