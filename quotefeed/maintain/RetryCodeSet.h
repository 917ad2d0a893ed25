#pragma once

#include "include/MarketRecords.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Codes whose subscription or request failed and is to be sent again, by code key, under a
// recursive lock of their own (a sender may hold it across its API call).
class RetryCodeSet
{
public:
    // Stores the items under the keys of their code and market; an existing entry is overwritten.
    void Put(const std::vector<MarketCodeItem>& items);
    void Put(const std::string& key, const MarketCodeItem& item);
    // Stores items[i] under keys[i], for as many as both lists hold.
    void Put(const std::vector<std::string>& keys, const std::vector<MarketCodeItem>& items);
    void Remove(const std::string& key);
    void Clear();
    bool Empty() const;
    // The items in key order.
    std::vector<MarketCodeItem> Items() const;
    // Every entry (key, item) in key order.
    std::vector<std::pair<std::string, MarketCodeItem>> Entries() const;

    std::recursive_mutex& Lock() { return m_lock; }

private:
    mutable std::recursive_mutex m_lock;
    std::map<std::string, MarketCodeItem> m_items;
};
