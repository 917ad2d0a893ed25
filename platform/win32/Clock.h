#pragma once

#include "platform/win32/Win32Types.h"
#include <atomic>
#include <cstdint>

namespace win32 {

// The process's monotonic millisecond clock. Every "at most every 250 ms" or "retry
// after 10 s" of the terminal reads this clock, so that tests replace it and move time
// by hand instead of sleeping.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual std::uint64_t nowMs() const = 0;
};

// A clock that moves only when told to; tests install it with setClock.
class ManualClock : public Clock
{
public:
    explicit ManualClock(std::uint64_t startMs = 1000000) : m_now(startMs) {}
    std::uint64_t nowMs() const override { return m_now.load(); }
    void advance(std::uint64_t ms) { m_now.fetch_add(ms); }
    void set(std::uint64_t ms) { m_now.store(ms); }

private:
    std::atomic<std::uint64_t> m_now;
};

// Milliseconds of the installed clock (the steady clock unless a test replaced it).
std::uint64_t tickCount64();

// Installs a replacement clock; nullptr goes back to the steady clock. The caller keeps
// the clock alive while it is installed; once this returns, no thread reads the clock it
// replaced, which may then be destroyed (other threads may read the time meanwhile).
void setClock(Clock* clock);

// Installs a clock for the life of a scope.
class ScopedClock
{
public:
    explicit ScopedClock(Clock* clock) { setClock(clock); }
    ~ScopedClock() { setClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace win32

DWORD GetTickCount();
ULONGLONG GetTickCount64();
