/*
 * Tracks the threads that are inside a callback, all under one mutex: enter() adds the calling
 * thread, leave() takes one of its entries out and wakes close(), which waits for the other
 * threads.
 */
#include "CallbackGuard.h"

#include <algorithm>

namespace sim {

bool CallbackGuard::enter()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed)
        return false;
    m_running.push_back(std::this_thread::get_id());
    return true;
}

void CallbackGuard::leave()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find(m_running.begin(), m_running.end(), std::this_thread::get_id());
    if (it != m_running.end())
        m_running.erase(it);
    m_idle.notify_all();
}

void CallbackGuard::close()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Set before the wait, so enter() refuses new callbacks and the list can only shrink.
    m_closed = true;
    const std::thread::id self = std::this_thread::get_id();
    // Callbacks on this thread are the caller's own stack frames: waiting for them would never end.
    m_idle.wait(lock, [&] {
        return std::all_of(m_running.begin(), m_running.end(), [&](const std::thread::id& id) { return id == self; });
    });
}

bool CallbackGuard::closed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

} // namespace sim
