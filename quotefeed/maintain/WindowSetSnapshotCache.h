#pragma once

#include "quotefeed/CTZ_MarketMaintian.h"
#include "quotefeed/maintain/engine/SubscriptionEngine.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The log texts of one stock-side snapshot cache. Nullable entries leave their line (and, for
// emptyCodeList, the check) out.
struct WindowSetCacheTexts
{
    // The subscription call's outcome lines that the stock and index snapshot caches share.
    static constexpr const char* CALL_SENT = "调用API接口函数 MDApi_SubscribeData() 成功";
    static constexpr const char* CALL_FAILED = "调用API接口函数 MDApi_SubscribeData() 失败";

    const char* tag;
    const char* notLoggedIn;
    const char* emptyCodeList;     // request or re-subscription before the code list came
    const char* newCode;           // code, market: a code first asked for
    const char* heldCode;          // window: a request of registered codes only
    const char* subscribeOom;
    const char* subscribeSent;
    const char* subscribeFailed;
    const char* newCodes;          // per code sent by a request: subType, subDataType, time, market, code
    const char* codes;             // per code sent by the re-subscription and the retry
    const char* dataFailed;        // message
    const char* dataOk;
    const char* dataEmpty;
    const char* identityRemoved;
    const char* subscribeAnswer;   // marketType, identity, subType, subDataType, failed count
    const char* failedCode;        // code, marketType
    const char* resubscribeOom;
    const char* resubscribeSent;
    const char* resubscribeFailed;
    const char* retryOom;
    const char* retrySent;
    const char* retryFailed;
    const char* cancelOom;
    const char* cancelSent;
    const char* cancelFailed;
    const char* cancelCodes;
    const char* cleared;
    const char* reUpdated;
};

struct WindowSetCacheRules
{
    int marketType;
    int subDataType;
    std::size_t apiRecordSize;   // record kept per code, as the API delivers it
    bool heldNotifies;           // a request of registered codes only tells its window at once
    bool reUpdateNotifies;       // the re-update tells every window
    // sent, refused, retry sent, retry refused, re-request sent, cancel sent, code lines of a
    // request (and cancel), of the re-request, of a retry
    SubscriptionPolicy::Levels levels{MLOG_DEBUG, MLOG_FATAL, MLOG_DEBUG, MLOG_ERROR, MLOG_DEBUG,
                                      MLOG_DEBUG, MLOG_TRACE, MLOG_TRACE, MLOG_TRACE};
};

// A cache of the latest record per subscribed Shenzhen/Shanghai code, with the windows that
// watch each code and the set of windows that ever asked. The re-subscription after a
// reconnect collects the codes first and clears the re-update flag only once it can send;
// a cancelled code loses its cached record.
class WindowSetSnapshotCache : public CTZ_MarketMaintian
{
public:
    WindowSetSnapshotCache(const WindowSetCacheTexts& texts, const WindowSetCacheRules& rules);

    void OnTimer(int reserved) override;
    void CheckWnd() override;
    void ClearCache() override;
    void ReUpdate() override;
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;
    void OnRspSubscribe(const MDAPI_AnsSubscription* answer) override;
    int ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char* list2, char* list3,
                char* list4, char* list5) override;
    std::size_t RequestCodeBytes(const MarketRequestHead& head) const override;
    bool NeedsCodeTable() const override;

    // Posts WM_MARKET_ANSWER: to hwnd when given; else once to each live window of the keys
    // (every live window when the list is empty), in handle order.
    virtual void NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd);
    // The retry of failed subscriptions, at most every 10 s: 0 sent or not due, -1 nothing to send.
    virtual int SendSubscribe();

    std::int64_t SubscriptionIdentity() const { return m_engine.Identity(); }
    bool IsSubscribed() const { return m_engine.Subscribed(); }

protected:
    virtual void LogRecord(const char* record) const = 0;
    // Who hears of the codes (by slot) of a data answer; windows are the live windows that
    // watch them.
    virtual void NotifyChanged(const std::vector<std::uint32_t>& codeSlots, std::vector<HWND>& windows);
    std::vector<std::string> KeysOfSlots(const std::vector<std::uint32_t>& codeSlots) const
    {
        return m_engine.KeysOf(codeSlots);
    }

    // Copies the cached record of the key (apiRecordSize bytes) into out.
    bool FindCached(const std::string& key, void* out);
    // Calls fn(i, record) for each code slot that has a cached record, under one hold of the
    // cache lock (fn must not take the cache's locks). The record lies in its slot, aligned
    // for the API record type, placed there by a copy of the pushed bytes.
    template <class Fn>
    void ForEachCached(const std::vector<std::uint32_t>& codeSlots, Fn&& fn)
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        for (std::size_t i = 0; i < codeSlots.size(); ++i) {
            if (HeldLocked(codeSlots[i]))
                fn(i, m_records.data() + static_cast<std::size_t>(codeSlots[i]) * m_rules.apiRecordSize);
        }
    }
    bool FindRegistered(const std::string& key, MarketCodeItem* item) const;
    // Replaces the registered item of a key (an item registered before the code list came).
    void RepairRegistered(const std::string& key, const MarketCodeItem& item);
    std::vector<std::string> RetryKeyList() const;
    // The registered items of many keys under one hold of the registration lock, with the
    // slot of each key for ForEachCached.
    bool FindRegisteredMany(const std::vector<std::string>& keys, std::vector<MarketCodeItem>& items,
                            std::vector<char>& found, std::vector<std::uint32_t>& codeSlots) const;

private:
    const WindowSetCacheTexts m_texts;
    const WindowSetCacheRules m_rules;
    SubscriptionPolicy m_policy;
    SubscriptionEngine m_engine;   // the codes, every window that sent a request, the subscription
    void PostInHandleOrder(std::vector<HWND>& windows);
    bool HeldLocked(std::uint32_t slot) const { return slot < m_held.size() && m_held[slot] != 0; }

    // The latest record per code at the code's slot in the engine, the slots side by side: a
    // push looks each code up once, for its windows and its place here together.
    std::vector<char> m_records;   // apiRecordSize bytes per slot
    std::vector<char> m_held;      // per slot: whether its record is cached
    mutable std::mutex m_cacheLock;
};
