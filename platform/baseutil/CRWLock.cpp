#include "platform/baseutil/CRWLock.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace util {
namespace {

// The read locks this thread holds, by lock: a few entries at the most, kept by the thread
// itself, so that a read lock taken again needs neither the mutex nor a shared table.
struct HeldRead
{
    const CRWLock* lock;
    int depth;
};
thread_local std::vector<HeldRead> t_heldReads;

HeldRead* heldBy(const CRWLock* lock)
{
    for (HeldRead& held : t_heldReads) {
        if (held.lock == lock)
            return &held;
    }
    return nullptr;
}

void forget(const CRWLock* lock)
{
    t_heldReads.erase(std::remove_if(t_heldReads.begin(), t_heldReads.end(),
                                     [lock](const HeldRead& held) { return held.lock == lock; }),
                      t_heldReads.end());
}

} // namespace

bool CRWLock::readableFor(std::thread::id self) const
{
    if (m_writeDepth > 0)
        return m_writer == self;
    return m_waitingWriters == 0;
}

bool CRWLock::writableFor(std::thread::id self) const
{
    if (m_writeDepth > 0)
        return m_writer == self;
    return m_readerThreads == 0;
}

template <typename Ready>
bool CRWLock::waitFor(std::unique_lock<std::mutex>& guard, int waitMs, Ready ready)
{
    if (ready())
        return true;
    ++m_waiting;
    bool taken = true;
    if (waitMs < 0)
        m_changed.wait(guard, ready);
    else
        taken = m_changed.wait_for(guard, std::chrono::milliseconds(waitMs), ready);
    --m_waiting;
    return taken;
}

void CRWLock::wakeWaiters()
{
    // Nobody waits: nobody to wake.
    if (m_waiting > 0)
        m_changed.notify_all();
}

bool CRWLock::ReadLock(int waitMs)
{
    // A thread that reads already must not wait behind a writer that waits for it; it needs
    // no mutex either.
    if (HeldRead* held = heldBy(this)) {
        ++held->depth;
        return true;
    }
    const std::thread::id self = std::this_thread::get_id();
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        if (!waitFor(guard, waitMs, [&] { return readableFor(self); }))
            return false;
        ++m_readerThreads;
    }
    t_heldReads.push_back(HeldRead{this, 1});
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
        wakeWaiters();
        return false;
    }
    m_writer = self;
    ++m_writeDepth;
    return true;
}

void CRWLock::ReadUnlock()
{
    HeldRead* held = heldBy(this);
    if (!held)
        return;
    if (--held->depth > 0)
        return;
    forget(this);
    std::lock_guard<std::mutex> guard(m_mutex);
    --m_readerThreads;
    wakeWaiters();
}

void CRWLock::WriteUnlock()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_writeDepth == 0 || m_writer != std::this_thread::get_id())
        return;
    if (--m_writeDepth == 0)
        m_writer = std::thread::id();
    wakeWaiters();
}

} // namespace util
