#pragma once

#include "platform/win32/Win32Types.h"

// The business core's virtual safe keyboard (CVirtualSafeKeyboard), held by its users as an
// opaque object. Shows it for the owner window, creating the object on the first show, or
// closes it (owner may then be 0). Returns 0.
int ShowOrCloseKeyboard(void*& keyboard, HWND owner, bool show);
// Deletes the object and nulls the pointer; nothing for null.
void VirtualSafeKeyboardDeleteObject(void*& keyboard);
