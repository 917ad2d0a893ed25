#include "platform/win32/Clock.h"

#include <chrono>

namespace win32 {
namespace {

std::atomic<Clock*> installedClock{nullptr};

std::uint64_t steadyMs()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

std::uint64_t tickCount64()
{
    Clock* clock = installedClock.load();
    return clock ? clock->nowMs() : steadyMs();
}

void setClock(Clock* clock)
{
    installedClock.store(clock);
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
