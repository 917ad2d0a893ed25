#pragma once

#include "platform/win32/KernelObject.h"
#include <condition_variable>
#include <mutex>

namespace win32 {

// A Win32 event: a manual-reset one stays set until reset and releases every waiter; an
// auto-reset one releases one waiter and is reset by that release.
class EventObject : public KernelObject
{
public:
    EventObject(bool manualReset, bool initialState);

    void set();
    void reset();
    DWORD wait(DWORD milliseconds) override;

private:
    const bool m_manualReset;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_signaled;
};

} // namespace win32
