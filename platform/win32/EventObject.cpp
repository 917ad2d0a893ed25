/*
 * Implements an event as a flag under a mutex, with a condition variable that wakes the threads
 * blocked in wait().
 */
#include "platform/win32/EventObject.h"

#include <chrono>

namespace win32 {

EventObject::EventObject(bool manualReset, bool initialState)
    : KernelObject(Kind::Event)
    , m_manualReset(manualReset)
    , m_signaled(initialState)
{
}

void EventObject::set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signaled = true;
    }
    // One wake-up is enough for auto-reset: the first waiter through clears the flag again.
    if (m_manualReset)
        m_changed.notify_all();
    else
        m_changed.notify_one();
}

void EventObject::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signaled = false;
}

// Waits in real time: a timeout is the system's, not one of the terminal's timing rules.
DWORD EventObject::wait(DWORD milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Tested before sleeping, so an event already set succeeds even with a timeout of 0.
    const auto signaled = [this] { return m_signaled; };
    if (milliseconds == INFINITE)
        m_changed.wait(lock, signaled);
    else if (!m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), signaled))
        return WAIT_TIMEOUT;
    // Still under the lock, so no second waiter sees the same signal.
    if (!m_manualReset)
        m_signaled = false;
    return WAIT_OBJECT_0;
}

} // namespace win32
