#pragma once

#include "include/SnapshotRecords.h"
#include "platform/quotewire/MDApiSnapshotRecords.h"
#include "platform/win32/CriticalSection.h"
#include "quotefeed/CTZ_MarketMaintian.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class CMaintianLevel2StkSnapShot;

// Latest stock snapshot per Shenzhen and Shanghai code (data type 1101), with the windows
// that watch each code; the Level2 book is merged in while the user configuration selects it.
class CMaintianStkSnapShot : public CTZ_MarketMaintian
{
public:
    CMaintianStkSnapShot();
    ~CMaintianStkSnapShot() override;

    void OnTimer(int reserved) override;
    void CheckWnd() override;
    void ClearCache() override;
    void ReUpdate() override;
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;
    void OnRspSubscribe(const MDAPI_AnsSubscription* answer) override;
    int ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char* list2, char* list3,
                char* list4, char* list5) override;
    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;

    // Posts WM_MARKET_ANSWER: to hwnd when given; else once to each live window of the keys
    // (every live window when the list is empty).
    void NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd);
    static void ConvertRecord(const ApiStockSnapshotRecord& from, CTZDCM_struStockMarketData& to);
    // The retry of failed subscriptions, at most every 10 s: 0 sent or not due, -1 nothing to send.
    int SendSubscribe();

    // The Level2 cache of the same server; set by the server when it creates both.
    void SetLevel2Link(CMaintianLevel2StkSnapShot* level2) { m_level2 = level2; }

    // What the tests look at.
    std::int64_t SubscriptionIdentity() const { return m_identity.load(); }
    bool IsSubscribed() const { return m_subscribed.load() != 0; }
    std::vector<std::string> RetryKeys();

private:
    struct Registration
    {
        MarketCodeItem item;
        std::vector<HWND> windows;   // each window once
    };

    int SubscribeNewCodes(const std::vector<MarketCodeItem>& items, const std::vector<std::string>& keys);
    void ReSubscribeAll();
    void PutIntoRetry(const std::vector<MarketCodeItem>& items, const std::vector<std::string>& keys);
    void LogCodes(int level, const char* format, int subType, const MarketCodeItem* items, int count);
    void FillFromRegistration(const std::string& key, CTZDCM_struStockMarketData& record);

    std::map<std::string, Registration> m_registrations;   // code key -> watching windows
    CRITICAL_SECTION m_registrationLock;
    std::set<HWND> m_windows;                              // every window that sent a request
    CRITICAL_SECTION m_windowLock;
    std::atomic<std::int64_t> m_identity{0};               // the API's subscription; 0 none
    std::atomic<int> m_subscribed{0};
    // Set once an answer delivered the identity of the current subscription: the first answer
    // is kept even when the flag was set by the accepted call before it arrived.
    std::atomic<int> m_identityHeard{0};
    std::map<std::string, ApiStockSnapshotRecord> m_cache;   // code key -> latest snapshot
    CRITICAL_SECTION m_cacheLock;
    std::map<std::string, MarketCodeItem> m_retryList;           // code key -> item to send again
    CRITICAL_SECTION m_retryLock;
    CMaintianLevel2StkSnapShot* m_level2 = nullptr;
};
