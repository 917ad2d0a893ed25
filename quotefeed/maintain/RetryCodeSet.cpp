/*
 * Maps each code key to the item stored last for it and hands entries out as copies, under a
 * recursive lock that lets a thread already holding Lock() call in again without deadlocking.
 */
#include "quotefeed/maintain/RetryCodeSet.h"

#include "quotefeed/maintain/RecordText.h"

void RetryCodeSet::Put(const std::vector<MarketCodeItem>& items)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Code 600000 on market 1 gets the key 6000001; of two items with equal keys, the later one in
    // the list stays.
    for (const MarketCodeItem& item : items)
        m_items[recordtext::KeyOf(item)] = item;
}

void RetryCodeSet::Put(const std::string& key, const MarketCodeItem& item)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_items[key] = item;
}

void RetryCodeSet::Put(const std::vector<std::string>& keys, const std::vector<MarketCodeItem>& items)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (std::size_t i = 0; i < items.size() && i < keys.size(); ++i)
        m_items[keys[i]] = items[i];
}

void RetryCodeSet::Remove(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Erases nothing for an unknown key, so a repeated removal does no harm.
    m_items.erase(key);
}

void RetryCodeSet::Clear()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_items.clear();
}

bool RetryCodeSet::Empty() const
{
    // The result stays true after the return only while the caller itself holds Lock().
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_items.empty();
}

std::vector<MarketCodeItem> RetryCodeSet::Items() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::vector<MarketCodeItem> items;
    items.reserve(m_items.size());
    for (const auto& entry : m_items)
        items.push_back(entry.second);
    return items;
}

std::vector<std::pair<std::string, MarketCodeItem>> RetryCodeSet::Entries() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return std::vector<std::pair<std::string, MarketCodeItem>>(m_items.begin(), m_items.end());
}
