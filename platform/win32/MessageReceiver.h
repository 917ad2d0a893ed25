#pragma once

#include "platform/win32/Win32Types.h"

namespace win32 {

// An object that is not a widget but owns a window handle implements this to receive the
// messages posted or sent to that handle, on the thread the object lives on.
class MessageReceiver
{
public:
    // Defined in the library, so that its type is one across every module that casts to it.
    virtual ~MessageReceiver();
    // Returns true when the message was handled; *result is what SendMessage returns.
    virtual bool onWindowMessage(const MSG& msg, LRESULT* result) = 0;
};

} // namespace win32
