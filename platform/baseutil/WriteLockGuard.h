#pragma once

#include "platform/baseutil/CRWLock.h"

namespace util {

// Holds a CRWLock as writer for a scope.
class WriteLockGuard
{
public:
    explicit WriteLockGuard(CRWLock& lock) : m_lock(lock) { m_lock.WriteLock(); }
    ~WriteLockGuard() { m_lock.WriteUnlock(); }
    WriteLockGuard(const WriteLockGuard&) = delete;
    WriteLockGuard& operator=(const WriteLockGuard&) = delete;

private:
    CRWLock& m_lock;
};

} // namespace util
