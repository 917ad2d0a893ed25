/*
 * Creates mutex handles: the name is claimed in MutexNameTable, and the outcome decides whether
 * the new MutexObject owes a reference and which last error the caller sees.
 */
#include "platform/win32/NamedMutex.h"

#include "platform/win32/KernelObject.h"
#include "platform/win32/MutexNameTable.h"
#include "platform/win32/MutexObject.h"
#include <QString>

namespace {

HANDLE openMutex(const std::string& name, bool holdsName, DWORD error)
{
    HANDLE handle = win32::KernelObject::open(std::make_shared<win32::MutexObject>(name, holdsName));
    SetLastError(error);
    return handle;
}

} // namespace

// The mutex only tells processes apart by its name: nobody waits on it, so ownership is
// not tracked and initialOwner changes nothing.
HANDLE CreateMutexA(void*, BOOL, const char* name)
{
    // Unnamed mutexes skip the name table, so two of them never collide.
    if (!name || !*name)
        return openMutex(std::string(), false, ERROR_SUCCESS);
    using Outcome = win32::MutexNameTable::Outcome;
    switch (win32::MutexNameTable::instance().acquire(name)) {
    case Outcome::Acquired:
        return openMutex(name, true, ERROR_SUCCESS);
    case Outcome::HeldHere:
        return openMutex(name, true, ERROR_ALREADY_EXISTS);
    case Outcome::HeldElsewhere:
        // No reference was taken, so holdsName is false: closing this handle must not release the
        // name if this process acquires it later through another handle.
        return openMutex(name, false, ERROR_ALREADY_EXISTS);
    case Outcome::Failed:
        break;
    }
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
}

HANDLE CreateMutexW(void* security, BOOL initialOwner, const wchar_t* name)
{
    if (!name)
        return CreateMutexA(security, initialOwner, nullptr);
    const std::string utf8 = QString::fromWCharArray(name).toStdString();
    return CreateMutexA(security, initialOwner, utf8.c_str());
}
