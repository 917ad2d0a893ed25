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

class CMaintianStkSnapShot;

// Latest Level2 ten-level book per stock code (data type 1107), fed by every stock snapshot
// request; merged into the stock snapshots and announced to their windows in Level2 mode.
class CMaintianLevel2StkSnapShot : public CTZ_MarketMaintian
{
public:
    CMaintianLevel2StkSnapShot();
    ~CMaintianLevel2StkSnapShot() override;

    void OnTimer(int reserved) override;
    void CheckWnd() override;
    void ClearCache() override;
    void ReUpdate() override;
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;
    void SetMarketMode(int mode) override;
    void OnRspSubscribe(const MDAPI_AnsSubscription* answer) override;
    int ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char* list2, char* list3,
                char* list4, char* list5) override;

    // The retry of failed subscriptions, as the stock snapshot cache's.
    int SendSubscribe();
    // In Level2 mode, the cached book, date, time and status of the key replace the record's.
    void MergeLevel2(const std::string& key, CTZDCM_struStockMarketData& record);

    // The stock snapshot cache of the same server; set by the server when it creates both.
    void SetStockLink(CMaintianStkSnapShot* stock) { m_stock = stock; }
    int MarketMode() const { return m_mode.load(); }
    std::int64_t SubscriptionIdentity() const { return m_identity.load(); }
    bool IsSubscribed() const { return m_subscribed.load() != 0; }

    // The user configuration that holds the market mode: "config/UserConfig.ini" of the program
    // folder unless set (tests); an empty path goes back to it.
    static void SetConfigFile(const std::string& path);
    static std::string ConfigFile();

private:
    struct Registration
    {
        MarketCodeItem item;
        std::vector<HWND> windows;
    };

    void ReadMarketMode();
    int SubscribeNewCodes(const std::vector<MarketCodeItem>& items, const std::vector<std::string>& keys);
    void ReSubscribeAll();
    void PutIntoRetry(const std::vector<MarketCodeItem>& items, const std::vector<std::string>& keys);
    void LogCodes(int level, const char* format, int subType, const MarketCodeItem* items, int count);

    std::map<std::string, Registration> m_registrations;
    CRITICAL_SECTION m_registrationLock;
    std::set<HWND> m_windows;
    CRITICAL_SECTION m_windowLock;
    std::atomic<std::int64_t> m_identity{0};
    std::atomic<int> m_subscribed{0};
    std::atomic<int> m_identityHeard{0};   // as in the stock snapshot cache
    std::map<std::string, ApiLevel2SnapshotRecord> m_cache;
    CRITICAL_SECTION m_cacheLock;
    std::map<std::string, MarketCodeItem> m_retryList;
    CRITICAL_SECTION m_retryLock;
    CMaintianStkSnapShot* m_stock = nullptr;
    // 1 Level2, 0 Level1: written by the fast tick, read on the callback and caller threads.
    std::atomic<int> m_mode{0};
};
