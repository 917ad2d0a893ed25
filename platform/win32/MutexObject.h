#pragma once

#include "platform/win32/KernelObject.h"
#include <string>

namespace win32 {

// A mutex handle. A named one that holds its name in this process gives its reference
// back when it closes; one whose name another process holds has nothing to give back.
class MutexObject : public KernelObject
{
public:
    MutexObject(std::string name, bool holdsName);
    ~MutexObject() override;

    MutexObject(const MutexObject&) = delete;
    MutexObject& operator=(const MutexObject&) = delete;

private:
    const std::string m_name;
    const bool m_holdsName;
};

} // namespace win32
