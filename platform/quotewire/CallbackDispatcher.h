#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quotewire {

// One of the API's callback threads: runs queued calls one after the other, in order.
class CallbackDispatcher
{
public:
    CallbackDispatcher() = default;
    ~CallbackDispatcher();
    CallbackDispatcher(const CallbackDispatcher&) = delete;
    CallbackDispatcher& operator=(const CallbackDispatcher&) = delete;

    void start();
    // Runs what is queued, then ends the thread. Not from the dispatcher's own thread.
    void stop();
    void post(std::function<void()> call);
    // Waits until nothing is queued or running; false when the time ran out.
    bool waitIdle(int timeoutMs);
    bool onDispatcherThread() const;

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
    bool m_running = false;   // a call is being made
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace quotewire
