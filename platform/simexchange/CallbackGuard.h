#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace sim {

// Lets an owner end a callback registration while callbacks run on another thread:
// close() marks it closed and returns only when no callback entered through it still
// runs, except one running on the calling thread itself (a callback that unregisters).
class CallbackGuard
{
public:
    bool enter();        // false when closed: the callback must not run
    void leave();
    void close();
    bool closed() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    bool m_closed = false;
    std::vector<std::thread::id> m_running;   // one entry per callback in progress
};

// Enters a guard for the life of a scope.
class GuardedCall
{
public:
    explicit GuardedCall(CallbackGuard* guard) : m_guard(guard), m_entered(guard && guard->enter()) {}
    ~GuardedCall() { if (m_entered) m_guard->leave(); }
    GuardedCall(const GuardedCall&) = delete;
    GuardedCall& operator=(const GuardedCall&) = delete;
    bool entered() const { return m_entered; }

private:
    CallbackGuard* m_guard;
    bool m_entered;
};

} // namespace sim
