/*
 * Runs posted calls on one worker thread, with a mutex and a condition variable shared by posters,
 * waiters and the worker. Calls posted before start wait in the queue.
 */
#include "platform/quotewire/CallbackDispatcher.h"

#include <chrono>

namespace quotewire {

CallbackDispatcher::~CallbackDispatcher()
{
    stop();
}

void CallbackDispatcher::start()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_thread.joinable())
        return;
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
}

void CallbackDispatcher::stop()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // A thread cannot join itself, so a stop made from inside a call returns with the worker
        // still running.
        if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id())
            return;
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
    std::lock_guard<std::mutex> guard(m_mutex);
    m_thread = std::thread();
}

void CallbackDispatcher::post(std::function<void()> call)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_queue.push_back(std::move(call));
    }
    m_changed.notify_all();
}

bool CallbackDispatcher::waitIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_mutex);
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                              [this] { return m_queue.empty() && !m_running; });
}

bool CallbackDispatcher::onDispatcherThread() const
{
    return m_thread.get_id() == std::this_thread::get_id();
}

void CallbackDispatcher::run()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    for (;;) {
        m_changed.wait(guard, [this] { return m_stopping || !m_queue.empty(); });
        // Testing the queue rather than m_stopping lets leftover calls run before the thread ends.
        if (m_queue.empty())
            return;
        std::function<void()> call = std::move(m_queue.front());
        m_queue.pop_front();
        m_running = true;
        // Unlocked during the call, so that the call may post; m_running keeps waitIdle waiting
        // meanwhile.
        guard.unlock();
        call();
        guard.lock();
        m_running = false;
        m_changed.notify_all();
    }
}

} // namespace quotewire
