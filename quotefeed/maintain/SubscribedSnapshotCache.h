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

// The log texts of one snapshot cache; the formats take the arguments of the shared calls.
struct SnapshotCacheTexts
{
    const char* tag;               // source name written with every line
    const char* notLoggedIn;       // request while the server is not logged in
    const char* subscribeCodes;    // per code sent: subType, subDataType, time, market, code
    const char* cancelCodes;       // per code cancelled: the same arguments
    const char* dataFailed;        // data answer with an error: message
    const char* dataOk;
    const char* dataEmpty;         // data answer without layout or data
    const char* subscribeAnswer;   // marketType, identity, subType, subDataType, failed count
    const char* failedCode;        // code, marketType
};

// How one snapshot cache subscribes: its API constants, its record sizes and the points where
// the caches have grown their own rules.
struct SnapshotCacheRules
{
    int marketType;               // market class of the subscription and of the code table
    int subDataType;
    std::size_t apiRecordSize;    // record kept per code, as the API delivers it
    std::size_t outRecordSize;    // record handed out by GetData
    // The first request marks the subscription before the call, so that a failed call is
    // retried as an addition; otherwise the flag is set after a successful call.
    bool markBeforeSend;
    // The re-subscription after a reconnect clears the flag itself and always opens a new
    // subscription; otherwise it adds to a subscription that is still marked.
    bool resubscribeAsNew;
    // The re-update clears the subscribed flag.
    bool reUpdateClearsSubscribed;
    // The retry holds its lock through the call and empties the list; otherwise it sends a copy
    // and removes only the codes it sent.
    bool retryHeldThroughCall;
    int retrySentLevel;           // log level of a successful retry call
    int retryFailedLevel;         // log level of a failed retry call
};

// A cache of the latest record per subscribed code, with the windows that watch each code, the
// windows that asked and the codes to subscribe again. The derived cache says which markets it
// takes, where its codes are looked up, how its records are keyed, logged and handed out.
class SubscribedSnapshotCache : public CTZ_MarketMaintian
{
public:
    SubscribedSnapshotCache(const SnapshotCacheTexts& texts, const SnapshotCacheRules& rules);

    void OnTimer(int reserved) override;
    void CheckWnd() override;
    void ClearCache() override;
    void ReUpdate() override;
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;
    void OnRspSubscribe(const MDAPI_AnsSubscription* answer) override;
    int ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char* list2, char* list3,
                char* list4, char* list5) override;
    // Drops a window's interest in some or all codes, then cancels what nobody watches.
    int ReSubscribeWnd(HWND hwnd, char* codes, int count) override;
    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;

    virtual void NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd);
    virtual int SendSubscribe();

    std::int64_t SubscriptionIdentity() const { return m_identity.load(); }
    bool IsSubscribed() const { return m_subscribed.load() != 0; }

protected:
    // Whether a request's code of this (converted) market belongs to the cache.
    virtual bool AcceptsMarket(int market) const = 0;
    // The code table's item of a key.
    virtual bool FindTableCode(const std::string& key, MarketCodeItem* item) const = 0;
    // Key of an API record (apiRecordSize bytes).
    virtual std::string RecordKey(const char* record) const = 0;
    virtual void LogRecord(const char* record) const = 0;
    // Writes the handed-out record (outRecordSize bytes, zeroed) of a cached API record.
    virtual void CopyOut(const std::string& key, const char* record, char* out) = 0;

    // The registered item of a key.
    bool FindRegistered(const std::string& key, MarketCodeItem* item) const;

private:
    int SubscribeNewCodes(const std::vector<MarketCodeItem>& items, const std::vector<std::string>& keys);
    void ReSubscribeAll();
    int SendRetryHeld();
    int SendRetryCopy();
    void PutIntoRetry(const std::vector<MarketCodeItem>& items, const std::vector<std::string>& keys);
    void LogCodes(int level, const char* format, int subType, const MarketCodeItem* items, int count);

    const SnapshotCacheTexts m_texts;
    const SnapshotCacheRules m_rules;
    CodeRegistrations m_registrations;
    WindowRegistrations m_windows;   // window -> keys of its latest request
    RetryCodeSet m_retryList;
    std::atomic<std::int64_t> m_identity{0};
    std::atomic<int> m_subscribed{0};
    std::atomic<int> m_identityHeard{0};   // the first answer's identity is kept
    std::map<std::string, std::vector<char>> m_cache;
    std::mutex m_cacheLock;
};
