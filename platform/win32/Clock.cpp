#include "platform/win32/Clock.h"

#include <chrono>
#include <thread>

namespace win32 {
namespace {

std::atomic<Clock*> installedClock{nullptr};
// Readers inside a clock's nowMs: a clock is taken away only once none reads it any more.
std::atomic<int> readersInClock{0};

std::uint64_t steadyMs()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

std::uint64_t tickCount64()
{
    // Counted before the clock is read (both sequentially consistent): setClock sees this
    // reader once the old clock may still be in its hands.
    readersInClock.fetch_add(1);
    Clock* clock = installedClock.load();
    const std::uint64_t now = clock ? clock->nowMs() : steadyMs();
    readersInClock.fetch_sub(1);
    return now;
}

void setClock(Clock* clock)
{
    installedClock.store(clock);
    // The clock replaced may be destroyed once this returns: wait for its readers.
    while (readersInClock.load() != 0)
        std::this_thread::yield();
}

} // namespace win32

DWORD GetTickCount()
{
    return static_cast<DWORD>(win32::tickCount64());
}

ULONGLONG GetTickCount64()
{
    return win32::tickCount64();
}
