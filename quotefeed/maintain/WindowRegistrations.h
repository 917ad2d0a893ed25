#pragma once

#include "platform/win32/Win32Types.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

// The windows that asked a cache for data, by handle, each with the code keys of its last
// request (empty for the caches that keep only the set of windows), under a lock of their own.
class WindowRegistrations
{
public:
    // Creates the window's registration or empties its list.
    void Reset(HWND hwnd);
    // Registers the window with an empty list unless it is registered already.
    void Add(HWND hwnd);
    void AppendKey(HWND hwnd, const std::string& key);
    void Remove(HWND hwnd);
    void RemoveKey(HWND hwnd, const std::string& key);
    // Removes the registrations of every window that is gone.
    void DropDeadWindows();
    bool Empty() const;
    bool Has(HWND hwnd) const;
    // The registered windows in handle order.
    std::vector<HWND> Windows() const;
    // The registered windows that are alive, in handle order.
    std::vector<HWND> LiveWindows() const;
    // Every registration in handle order.
    std::map<HWND, std::vector<std::string>> Entries() const;

private:
    mutable std::mutex m_lock;
    std::map<HWND, std::vector<std::string>> m_windows;
};
