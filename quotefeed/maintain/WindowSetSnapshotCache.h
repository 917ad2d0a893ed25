#pragma once

#include "quotefeed/CTZ_MarketMaintian.h"
#include "quotefeed/maintain/CodeRegistrations.h"
#include "quotefeed/maintain/RetryCodeSet.h"
#include "quotefeed/maintain/WindowRegistrations.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The log texts of one stock-side snapshot cache. Nullable entries leave their line (and, for
// emptyCodeList, the check) out.
struct WindowSetCacheTexts
{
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

    // Posts WM_MARKET_ANSWER: to hwnd when given; else once to each live window of the keys
    // (every live window when the list is empty), in handle order.
    virtual void NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd);
    // The retry of failed subscriptions, at most every 10 s: 0 sent or not due, -1 nothing to send.
    virtual int SendSubscribe();

    std::int64_t SubscriptionIdentity() const { return m_identity.load(); }
    bool IsSubscribed() const { return m_subscribed.load() != 0; }

protected:
    virtual std::string RecordKey(const char* record) const = 0;
    virtual void LogRecord(const char* record) const = 0;
    // Who hears of the keys of a data answer.
    virtual void NotifyChanged(const std::vector<std::string>& keys);

    // Copies the cached record of the key (apiRecordSize bytes) into out.
    bool FindCached(const std::string& key, void* out);
    bool FindRegistered(const std::string& key, MarketCodeItem* item) const;
    std::vector<std::string> RetryKeyList() const;

private:
    int SubscribeNewCodes(const std::vector<MarketCodeItem>& items, const std::vector<std::string>& keys);
    void ReSubscribeAll();
    void PutIntoRetry(const std::vector<MarketCodeItem>& items, const std::vector<std::string>& keys);
    void LogCodes(int level, const char* format, int subType, const MarketCodeItem* items, int count);

    const WindowSetCacheTexts m_texts;
    const WindowSetCacheRules m_rules;
    CodeRegistrations m_registrations;
    WindowRegistrations m_windows;   // every window that sent a request
    RetryCodeSet m_retryList;
    std::atomic<std::int64_t> m_identity{0};   // the API's subscription; 0 none
    std::atomic<int> m_subscribed{0};
    // Set once an answer delivered the identity of the current subscription: the first answer
    // is kept even when the flag was set by the accepted call before it arrived.
    std::atomic<int> m_identityHeard{0};
    std::map<std::string, std::vector<char>> m_cache;   // code key -> latest record
    mutable std::mutex m_cacheLock;
};
