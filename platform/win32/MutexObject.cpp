/*
 * Ties a name reference to the object's lifetime: the destructor gives back what acquire() took
 * before construction.
 */
#include "platform/win32/MutexObject.h"

#include "platform/win32/MutexNameTable.h"

namespace win32 {

MutexObject::MutexObject(std::string name, bool holdsName)
    : KernelObject(Kind::Mutex)
    , m_name(std::move(name))
    , m_holdsName(holdsName)
{
}

MutexObject::~MutexObject()
{
    if (m_holdsName)
        MutexNameTable::instance().release(m_name);
}

} // namespace win32
