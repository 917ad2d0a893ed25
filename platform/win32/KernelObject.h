#pragma once

#include "platform/win32/Win32Types.h"
#include <memory>

namespace win32 {

// What a HANDLE stands for: a mutex, an event or a process. Handles are numbers into one
// process-wide table, never addresses, and never given twice, so a closed or made-up handle
// is refused instead of reaching freed memory; an object lives while a handle or a wait
// holds it.
class KernelObject
{
public:
    enum class Kind { Mutex, Event, Process };

    virtual ~KernelObject() = default;
    Kind kind() const { return m_kind; }

    // WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED; objects that cannot be waited on fail.
    virtual DWORD wait(DWORD milliseconds);

    static HANDLE open(std::shared_ptr<KernelObject> object);
    static std::shared_ptr<KernelObject> find(HANDLE handle);
    // False for a handle that is not open.
    static bool close(HANDLE handle);

    template <class T>
    static std::shared_ptr<T> find(HANDLE handle, Kind kind)
    {
        std::shared_ptr<KernelObject> object = find(handle);
        return object && object->kind() == kind ? std::static_pointer_cast<T>(object) : nullptr;
    }

protected:
    explicit KernelObject(Kind kind) : m_kind(kind) {}

private:
    const Kind m_kind;
};

} // namespace win32
