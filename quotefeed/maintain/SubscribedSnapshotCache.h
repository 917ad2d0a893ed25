#pragma once

#include "quotefeed/CTZ_MarketMaintian.h"
#include "quotefeed/maintain/engine/SubscriptionEngine.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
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

// How one snapshot cache subscribes: its API constants, its record sizes and the levels of
// its retry lines.
struct SnapshotCacheRules
{
    int marketType;               // market class of the subscription and of the code table
    int subDataType;
    std::size_t apiRecordSize;    // record kept per code, as the API delivers it
    std::size_t outRecordSize;    // record handed out by GetData
    int retrySentLevel;           // log level of a successful retry call
    int retryFailedLevel;         // log level of a failed retry call
};

// A cache of the latest record per subscribed code, with the windows that watch each code, the
// windows that asked and the codes to subscribe again, on the subscription engine (the markets
// and the code table of its market class). The derived cache says how its records are keyed,
// logged and handed out.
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
    std::size_t RequestCodeBytes(const MarketRequestHead& head) const override;
    // Drops a window's interest in some or all codes, then cancels what nobody watches.
    int ReSubscribeWnd(HWND hwnd, char* codes, int count) override;
    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;

    virtual void NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd);
    virtual int SendSubscribe();

    std::int64_t SubscriptionIdentity() const { return m_engine.Identity(); }
    bool IsSubscribed() const { return m_engine.Subscribed(); }

protected:    // Key of an API record (apiRecordSize bytes).
    virtual std::string RecordKey(const char* record) const = 0;
    virtual void LogRecord(const char* record) const = 0;
    // Writes the handed-out record (outRecordSize bytes, zeroed) of a cached API record.
    virtual void CopyOut(const std::string& key, const char* record, char* out) = 0;

    // The registered item of a key.
    bool FindRegistered(const std::string& key, MarketCodeItem* item) const;

private:
    const SnapshotCacheTexts m_texts;
    const SnapshotCacheRules m_rules;
    SubscriptionPolicy m_policy;
    SubscriptionEngine m_engine;   // the codes, window -> keys of its latest request, the subscription
    std::unordered_map<std::string, std::vector<char>> m_cache;   // code key -> latest record
    std::mutex m_cacheLock;
};
