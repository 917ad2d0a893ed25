/*
 * Puts the Win32 event calls on top of EventObject: creation stores a new object in the handle
 * table, and setting or resetting finds it again by handle and kind, so a closed handle or one of
 * another kind gives FALSE and ERROR_INVALID_HANDLE.
 */
#include "platform/win32/Event.h"

#include "platform/win32/EventObject.h"
#include "platform/win32/Win32Log.h"

namespace {

std::shared_ptr<win32::EventObject> eventOf(HANDLE handle)
{
    auto event = win32::KernelObject::find<win32::EventObject>(handle, win32::KernelObject::Kind::Event);
    if (!event)
        SetLastError(ERROR_INVALID_HANDLE);
    return event;
}

} // namespace

// Events serve the threads of one process, so a name changes nothing here.
HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, const wchar_t* name)
{
    if (name && *name)
        qCDebug(lcWin32) << "event name ignored: events are local to the process";
    HANDLE handle = win32::KernelObject::open(std::make_shared<win32::EventObject>(manualReset != FALSE, initialState != FALSE));
    // Cleared explicitly, so a caller that checks for ERROR_ALREADY_EXISTS sees a new event.
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL SetEvent(HANDLE event)
{
    auto object = eventOf(event);
    if (!object)
        return FALSE;
    object->set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    auto object = eventOf(event);
    if (!object)
        return FALSE;
    object->reset();
    return TRUE;
}
