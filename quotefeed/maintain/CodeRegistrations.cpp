/*
 * Maps each code key to its item and the windows watching it, with every call taking the recursive
 * lock itself. Lookups hand out copies, so a caller can go on using a result after the lock is
 * released. Windows leave in two ways: RemoveWindow only shortens the window lists, while
 * DropDeadWindows also erases the entries left empty and returns them.
 */
#include "quotefeed/maintain/CodeRegistrations.h"

#include "platform/win32/WindowMessages.h"

#include <algorithm>

bool CodeRegistrations::Register(const std::string& key, const MarketCodeItem& item, HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        std::vector<HWND>& windows = it->second.windows;
        // The first registration's item stays; the one passed for a known key is ignored. The
        // result is true even when the window was already listed.
        if (std::find(windows.begin(), windows.end(), hwnd) == windows.end())
            windows.push_back(hwnd);
        return true;
    }
    Registration& registration = m_entries[key];
    registration.item = item;
    registration.windows.push_back(hwnd);
    return false;
}

bool CodeRegistrations::Find(const std::string& key, MarketCodeItem* item) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return false;
    if (item)
        *item = it->second.item;
    return true;
}

bool CodeRegistrations::Empty() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_entries.empty();
}

std::vector<CodeRegistrations::Entry> CodeRegistrations::Entries() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::vector<Entry> entries;
    entries.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        entries.emplace_back(entry.first, entry.second.item);
    return entries;
}

std::vector<HWND> CodeRegistrations::WindowsOf(const std::vector<std::string>& keys) const
{
    std::vector<HWND> windows;
    for (const std::string& key : keys) {
        // The lock is taken anew for each key, so registrations can change between two keys unless
        // the caller already holds Lock().
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        auto it = m_entries.find(key);
        if (it == m_entries.end())
            continue;
        for (HWND hwnd : it->second.windows) {
            if (std::find(windows.begin(), windows.end(), hwnd) == windows.end())
                windows.push_back(hwnd);
        }
    }
    return windows;
}

std::vector<CodeRegistrations::Entry> CodeRegistrations::DropDeadWindows()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::vector<Entry> orphans;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        std::vector<HWND>& windows = it->second.windows;
        windows.erase(std::remove_if(windows.begin(), windows.end(), [](HWND hwnd) { return !IsWindow(hwnd); }),
                      windows.end());
        // A list that RemoveWindow emptied earlier also falls through here, so its entry is
        // returned as an orphan too.
        if (!windows.empty()) {
            ++it;
            continue;
        }
        // The key and item are copied out first because erase destroys them; erase then gives the
        // next position, which is why the loop header has no increment.
        orphans.emplace_back(it->first, it->second.item);
        it = m_entries.erase(it);
    }
    return orphans;
}

void CodeRegistrations::RemoveWindow(HWND hwnd, const std::string* key)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (auto& entry : m_entries) {
        if (key && entry.first != *key)
            continue;
        std::vector<HWND>& windows = entry.second.windows;
        // An entry whose list becomes empty stays registered, and Find still reports it until
        // DropDeadWindows runs.
        windows.erase(std::remove(windows.begin(), windows.end(), hwnd), windows.end());
    }
}
