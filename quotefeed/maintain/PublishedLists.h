#pragma once

#include "platform/baseutil/CRWLock.h"
#include "platform/baseutil/ReadLockGuard.h"
#include "platform/baseutil/WriteLockGuard.h"
#include "quotefeed/maintain/ListCacheMaintian.h"

#include <cstring>
#include <map>
#include <vector>

// The lists a list cache hands out, one per market, under their own lock: a market's list is
// replaced whole when a new one came, and the callers' threads copy them out.
template <class Record>
class PublishedLists
{
public:
    using Lists = std::map<int, std::vector<Record>>;

    // Publishes the candidates' lists that hold records (moved out of them); true when any was.
    bool Publish(Lists& candidates)
    {
        util::WriteLockGuard guard(m_lock);
        return ListCacheMaintian::MoveFilledLists(m_lists, candidates);
    }

    bool HoldsAny(const std::vector<int>& markets) const
    {
        util::ReadLockGuard guard(m_lock);
        for (int market : markets) {
            auto it = m_lists.find(market);
            if (it != m_lists.end() && !it->second.empty())
                return true;
        }
        return false;
    }

    // The lists of the markets, in the order given, as one array for GetData: 0, with count 0
    // and no array when they hold no record; -1 without memory (logged under tag).
    int CopyOut(const std::vector<int>& markets, const char* tag, char*& out, int& count) const
    {
        util::ReadLockGuard guard(m_lock);
        std::size_t total = 0;
        for (int market : markets) {
            auto it = m_lists.find(market);
            if (it != m_lists.end())
                total += it->second.size();
        }
        count = static_cast<int>(total);
        if (total == 0)
            return 0;
        out = ListCacheMaintian::NewOutArray(tag, total * sizeof(Record), count);
        if (!out)
            return -1;
        char* at = out;
        for (int market : markets) {
            auto it = m_lists.find(market);
            if (it == m_lists.end() || it->second.empty())
                continue;
            std::memcpy(at, it->second.data(), it->second.size() * sizeof(Record));
            at += it->second.size() * sizeof(Record);
        }
        return 0;
    }

private:
    Lists m_lists;   // market -> records
    mutable util::CRWLock m_lock;
};
