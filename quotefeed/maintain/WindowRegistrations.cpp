/*
 * Keeps a map from window handle to code keys and answers questions about it. Each method holds
 * m_lock for its whole body and none calls another, which matters because one thread must not lock
 * a std::mutex twice. The lists and the map are returned as copies, so a caller can work through
 * them without the lock.
 */
#include "quotefeed/maintain/WindowRegistrations.h"

#include "platform/win32/WindowMessages.h"

#include <algorithm>

void WindowRegistrations::Reset(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_windows[hwnd].clear();
}

void WindowRegistrations::Add(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_windows[hwnd];
}

void WindowRegistrations::AppendKey(HWND hwnd, const std::string& key)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A window that is not registered yet is registered by this, and a key given twice is kept
    // twice.
    m_windows[hwnd].push_back(key);
}

void WindowRegistrations::Remove(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_windows.erase(hwnd);
}

void WindowRegistrations::RemoveKey(HWND hwnd, const std::string& key)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_windows.find(hwnd);
    if (it == m_windows.end())
        return;
    std::vector<std::string>& keys = it->second;
    // Removes each copy of the key. A window whose list becomes empty stays registered until
    // Remove or DropDeadWindows takes it out.
    keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
}

void WindowRegistrations::DropDeadWindows()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // erase returns the next entry, so the iterator is advanced by hand only past windows that are
    // alive.
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        if (IsWindow(it->first))
            ++it;
        else
            it = m_windows.erase(it);
    }
}

bool WindowRegistrations::Empty() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_windows.empty();
}

bool WindowRegistrations::Has(HWND hwnd) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_windows.count(hwnd) > 0;
}

std::vector<HWND> WindowRegistrations::Windows() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<HWND> windows;
    for (const auto& entry : m_windows)
        windows.push_back(entry.first);
    return windows;
}

std::vector<HWND> WindowRegistrations::LiveWindows() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<HWND> windows;
    for (const auto& entry : m_windows) {
        if (IsWindow(entry.first))
            windows.push_back(entry.first);
    }
    return windows;
}

std::map<HWND, std::vector<std::string>> WindowRegistrations::Entries() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_windows;
}
