/*
 * Replaces the position manager behind a position tab with an in-memory store, so a test can
 * choose what the tab reads and inspect what it sends. FakeStore::calls() starts from the real
 * call table and swaps in lambdas that serve the store's fields or record into them; attach()
 * installs that table and then sets the position. The lambdas hold the store's address, so the
 * store must stay where it is for as long as a tab may call it.
 */
#pragma once

#include "fundbasket/query/tz_qryposinfo.h"
#include "platform/portfoliostore/CompositionRecords.h"
#include "platform/tradehub/StockTradeRecords.h"
#include <cstring>
#include <string>
#include <vector>

namespace positiontabtest {

inline ComTradeInfoRecord component(const char* code, std::int64_t pending = 0, int direction = 1)
{
    ComTradeInfoRecord r;
    // Zeroing the record first gives the fields not set below a known value. It also terminates
    // both texts, since each copy stops one byte short of its array.
    std::memset(&r, 0, sizeof r);
    std::strncpy(r.code, code, sizeof r.code - 1);
    std::strncpy(r.name, code, sizeof r.name - 1);
    r.exchange = TRADE_EXCHANGE_SH;
    r.direction = direction;
    r.status = 1;   // opening
    r.pending = pending;
    return r;
}

// Copies of records handed out as the position manager does (an array freed by its release).
template <typename Record>
bool handOut(const std::vector<Record>& records, char** out, int* count)
{
    *out = nullptr;
    *count = 0;
    // No records is still a success: the caller gets a null array and a count of 0, with nothing
    // to release.
    if (records.empty())
        return true;
    *out = new char[records.size() * sizeof(Record)];
    // The records are copied as raw bytes, so Record must be a plain struct without owning
    // members.
    std::memcpy(*out, records.data(), records.size() * sizeof(Record));
    *count = int(records.size());
    return true;
}

// The position manager of one position as a position tab sees it; keeps what it is sent.
struct FakeStore
{
    std::vector<ComTradeInfoRecord> components;
    // Empty means the position has no combination; combinations then succeeds with a count of 0.
    std::string comId = "00000001-01";
    bool accept = true;
    // Filled by the replaced calls except close, which records only its action.
    std::vector<std::string> keys;
    std::vector<std::string> sent;   // "action position combination"
    std::vector<ComCancelItem> cancelled;
    std::vector<ComEntrustItem> entrusted;
    ComReEntrustParams params{};

    comb::TZ_QryPosInfo::StoreCalls calls()
    {
        comb::TZ_QryPosInfo::StoreCalls c = comb::TZ_QryPosInfo::StoreCalls::real();
        c.combinations = [this](const std::string& key, const std::string&, char** records, int* count) {
            keys.push_back(key);
            std::vector<ComInfoRecord> coms(comId.empty() ? 0 : 1);
            if (!coms.empty()) {
                std::memset(coms.data(), 0, sizeof(ComInfoRecord));
                std::strncpy(coms[0].id, comId.c_str(), sizeof coms[0].id - 1);
            }
            return handOut(coms, records, count);
        };
        c.components = [this](const std::string& key, const std::string&, char** records, int* count) {
            keys.push_back(key);
            return handOut(components, records, count);
        };
        c.cancel = [this](const std::string& key, const std::string& id, const std::string& com,
                          const std::vector<ComCancelItem>& items) {
            keys.push_back(key);
            // Recorded before accept is returned, so a refused request still shows up in sent.
            sent.push_back("cancel " + id + " " + com);
            cancelled = items;
            return accept;
        };
        c.repair = [this](const std::string& key, const std::string& id, const std::string& com,
                          const std::vector<ComEntrustItem>& items) {
            keys.push_back(key);
            sent.push_back("repair " + id + " " + com);
            entrusted = items;
            return accept;
        };
        c.reEntrust = [this](const std::string& key, const std::string& id, const std::string& com,
                             const std::vector<ComCancelItem>& items, const ComReEntrustParams& p) {
            keys.push_back(key);
            sent.push_back("reentrust " + id + " " + com);
            cancelled = items;
            params = p;
            return accept;
        };
        c.close = [this](const std::string&, const std::string& id, const std::string& com,
                         const std::vector<ComEntrustItem>&) {
            sent.push_back("close " + id + " " + com);
            return accept;
        };
        return c;
    }

    // The tab on this store, showing the position's components.
    void attach(TZ_QryPosInfo& tab, const char* positionId = "00000001")
    {
        // The calls go in first, so that what setPosition loads comes from this store and not from
        // the real one.
        tab.setStoreCalls(calls());
        tab.setPosition(positionId);
    }
};

} // namespace positiontabtest
