#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace sim {

// The last `limit` entries of a series in one buffer that grows to the limit and no further:
// a full ring overwrites its oldest entry, so a long run neither grows nor churns the heap.
template <typename Entry>
class HistoryRing
{
public:
    void setLimit(std::size_t limit)
    {
        m_limit = limit;
        clear();
    }
    void clear()
    {
        std::vector<Entry>().swap(m_entries);
        m_oldest = 0;
    }
    void push(const Entry& entry)
    {
        if (m_limit == 0)
            return;
        if (m_entries.size() < m_limit) {
            if (m_entries.size() == m_entries.capacity())
                m_entries.reserve(std::min(m_limit, std::max<std::size_t>(16, m_entries.capacity() * 2)));
            m_entries.push_back(entry);
            return;
        }
        m_entries[m_oldest] = entry;
        m_oldest = (m_oldest + 1) % m_entries.size();
    }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    // i = 0 is the oldest entry kept.
    const Entry& at(std::size_t i) const { return m_entries[(m_oldest + i) % m_entries.size()]; }
    const Entry& newest() const { return at(m_entries.size() - 1); }
    std::size_t capacity() const { return m_entries.capacity(); }

private:
    std::vector<Entry> m_entries;
    std::size_t m_oldest = 0;   // position of the oldest entry once the ring is full
    std::size_t m_limit = 0;
};

} // namespace sim
