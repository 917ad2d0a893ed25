/*
 * Keeps the last error per thread, and closes or waits on handles through KernelObject's table.
 */
#include "platform/win32/Handles.h"

#include "platform/win32/KernelObject.h"

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

} // namespace

DWORD GetLastError()
{
    return lastError;
}

void SetLastError(DWORD error)
{
    lastError = error;
}

BOOL CloseHandle(HANDLE handle)
{
    if (!win32::KernelObject::close(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    // This reference keeps the object alive during the wait, even if another thread closes the
    // handle meanwhile.
    std::shared_ptr<win32::KernelObject> object = win32::KernelObject::find(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    const DWORD result = object->wait(milliseconds);
    // A kind that cannot be waited on is reported like an unknown handle.
    if (result == WAIT_FAILED)
        SetLastError(ERROR_INVALID_HANDLE);
    return result;
}
