#pragma once

#include "platform/baseutil/CRWLock.h"

namespace util {

// Holds a CRWLock as reader for a scope.
class ReadLockGuard
{
public:
    explicit ReadLockGuard(CRWLock& lock) : m_lock(lock) { m_lock.ReadLock(); }
    ~ReadLockGuard() { m_lock.ReadUnlock(); }
    ReadLockGuard(const ReadLockGuard&) = delete;
    ReadLockGuard& operator=(const ReadLockGuard&) = delete;

private:
    CRWLock& m_lock;
};

} // namespace util
