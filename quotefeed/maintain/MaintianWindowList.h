#pragma once

#include "include/AnswerHead.h"
#include "platform/win32/Win32Types.h"

#include <mutex>
#include <vector>

// The reply windows of a list maintainer, in order of their first request, each once.
// Posting to all of them happens under the list's own lock, so a window that registers
// meanwhile is told by its own request instead.
class MaintianWindowList
{
public:
    // Registers a window (a null handle like any other); false when it was registered already.
    bool Add(HWND hwnd);
    // Posts WM_MARKET_ANSWER with the record to every registered window that is alive.
    void NotifyLive(const AnswerHead* record) const;
    // Forgets every window that no longer exists.
    void RemoveDead();
    std::vector<HWND> Windows() const;

private:
    mutable std::mutex m_mutex;
    std::vector<HWND> m_windows;
};
