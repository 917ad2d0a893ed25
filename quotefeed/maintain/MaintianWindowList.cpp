/*
 * Keeps the reply windows in one vector under a mutex. Handles of closed windows stay until
 * RemoveDead, so NotifyLive tests each before posting. Windows returns a copy that later changes
 * do not touch.
 */
#include "quotefeed/maintain/MaintianWindowList.h"

#include "include/WindowMessageIds.h"
#include "platform/win32/WindowMessages.h"

#include <algorithm>

bool MaintianWindowList::Add(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (std::find(m_windows.begin(), m_windows.end(), hwnd) != m_windows.end())
        return false;
    m_windows.push_back(hwnd);
    return true;
}

void MaintianWindowList::NotifyLive(const AnswerHead* record) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // PostMessageA queues without waiting for the receiver, so no window's handler runs to
    // completion under this lock.
    for (HWND hwnd : m_windows) {
        if (IsWindow(hwnd))
            PostMessageA(hwnd, WM_MARKET_ANSWER, reinterpret_cast<WPARAM>(record), 0);
    }
}

void MaintianWindowList::RemoveDead()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_windows.erase(std::remove_if(m_windows.begin(), m_windows.end(), [](HWND hwnd) { return !IsWindow(hwnd); }),
                    m_windows.end());
}

std::vector<HWND> MaintianWindowList::Windows() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_windows;
}
