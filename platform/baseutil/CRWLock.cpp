#include "platform/baseutil/CRWLock.h"

#include <chrono>

namespace util {

bool CRWLock::readableFor(std::thread::id self) const
{
    if (m_writeDepth > 0)
        return m_writer == self;
    // A thread that reads already must not wait behind a writer that waits for it.
    if (m_readers.count(self) != 0)
        return true;
    return m_waitingWriters == 0;
}

bool CRWLock::writableFor(std::thread::id self) const
{
    if (m_writeDepth > 0)
        return m_writer == self;
    return m_readers.empty();
}

template <typename Ready>
bool CRWLock::waitFor(std::unique_lock<std::mutex>& guard, int waitMs, Ready ready)
{
    if (waitMs < 0) {
        m_changed.wait(guard, ready);
        return true;
    }
    return m_changed.wait_for(guard, std::chrono::milliseconds(waitMs), ready);
}

bool CRWLock::ReadLock(int waitMs)
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(m_mutex);
    if (!waitFor(guard, waitMs, [&] { return readableFor(self); }))
        return false;
    ++m_readers[self];
    return true;
}

bool CRWLock::WriteLock(int waitMs)
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(m_mutex);
    ++m_waitingWriters;
    const bool taken = waitFor(guard, waitMs, [&] { return writableFor(self); });
    --m_waitingWriters;
    if (!taken) {
        // Readers held back by this writer may go on now.
        m_changed.notify_all();
        return false;
    }
    m_writer = self;
    ++m_writeDepth;
    return true;
}

void CRWLock::ReadUnlock()
{
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_readers.find(self);
    if (it == m_readers.end())
        return;
    if (--it->second == 0)
        m_readers.erase(it);
    m_changed.notify_all();
}

void CRWLock::WriteUnlock()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_writeDepth == 0 || m_writer != std::this_thread::get_id())
        return;
    if (--m_writeDepth == 0)
        m_writer = std::thread::id();
    m_changed.notify_all();
}

} // namespace util
