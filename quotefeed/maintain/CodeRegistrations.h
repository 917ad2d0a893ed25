#pragma once

#include "include/MarketRecords.h"
#include "platform/win32/Win32Types.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The codes a cache carries, each with its code item and the windows that watch it (in
// registration order, without duplicates), under one lock of their own. The lock is
// recursive, so that a cache may hold it across an API call and still use the calls here.
class CodeRegistrations
{
public:
    using Entry = std::pair<std::string, MarketCodeItem>;   // code key, item

    // Adds the window to a registered key and returns true; otherwise registers the key with
    // the item and the window and returns false.
    bool Register(const std::string& key, const MarketCodeItem& item, HWND hwnd);
    bool Find(const std::string& key, MarketCodeItem* item) const;
    bool Empty() const;
    // Every registration in key order.
    std::vector<Entry> Entries() const;
    // The windows of the keys, each once, in the order collected.
    std::vector<HWND> WindowsOf(const std::vector<std::string>& keys) const;
    // Removes every window that is gone; the registrations left without a window are removed
    // too and returned in key order.
    std::vector<Entry> DropDeadWindows();
    // Removes a window from one registration (key) or from all (null key).
    void RemoveWindow(HWND hwnd, const std::string* key);

    std::recursive_mutex& Lock() { return m_lock; }

private:
    struct Registration
    {
        MarketCodeItem item;
        std::vector<HWND> windows;
    };

    mutable std::recursive_mutex m_lock;
    std::map<std::string, Registration> m_entries;
};
