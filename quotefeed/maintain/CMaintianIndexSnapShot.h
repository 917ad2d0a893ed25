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

// Latest index snapshot per Shenzhen and Shanghai index (data type 1102), handed out in the
// stock snapshot record.
class CMaintianIndexSnapShot : public CTZ_MarketMaintian
{
public:
    CMaintianIndexSnapShot();
    ~CMaintianIndexSnapShot() override;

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

    // The family's notification: each window once, in the order first met.
    virtual void NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd);
    virtual void ConvertRecord(const ApiIndexSnapshotRecord& from, CTZDCM_struStockMarketData& to);
    virtual int SendSubscribe();

    std::int64_t SubscriptionIdentity() const { return m_identity.load(); }
    bool IsSubscribed() const { return m_subscribed.load() != 0; }

private:
    struct Registration
    {
        MarketCodeItem item;
        std::vector<HWND> windows;
    };

    int SubscribeNewCodes(const std::vector<MarketCodeItem>& items, const std::vector<std::string>& keys);
    void ReSubscribeAll();
    void PutIntoRetry(const std::vector<MarketCodeItem>& items, const std::vector<std::string>& keys);
    void LogCodes(int level, const char* format, int subType, const MarketCodeItem* items, int count);
    // Caller holds the cache lock; takes the registration lock inside it.
    void FillFromRegistration(const std::string& key, CTZDCM_struStockMarketData& record);

    std::map<std::string, Registration> m_registrations;
    CRITICAL_SECTION m_registrationLock;
    std::set<HWND> m_windows;
    CRITICAL_SECTION m_windowLock;
    std::atomic<std::int64_t> m_identity{0};
    std::atomic<int> m_subscribed{0};
    std::atomic<int> m_identityHeard{0};   // the first answer's identity is kept
    std::map<std::string, ApiIndexSnapshotRecord> m_cache;
    CRITICAL_SECTION m_cacheLock;
    std::map<std::string, MarketCodeItem> m_retryList;
    CRITICAL_SECTION m_retryLock;
};
