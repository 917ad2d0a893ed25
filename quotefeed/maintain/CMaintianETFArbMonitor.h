#pragma once

#include "include/ETFMonitorRecords.h"
#include "platform/quotewire/MDApiStreamRecords.h"
#include "quotefeed/CTZ_MarketMaintian.h"
#include "quotefeed/maintain/engine/SubscriptionEngine.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <mutex>
#include <string>
#include <vector>

// Arbitrage figures of Shenzhen and Shanghai ETFs (data type 6302 on the stock server), as the
// market-data servers compute them: the last record of each subscribed ETF.
class CMaintianETFArbMonitor : public CTZ_MarketMaintian
{
public:
    CMaintianETFArbMonitor();
    ~CMaintianETFArbMonitor() override;

    void OnTimer(int reserved) override;
    void CheckWnd() override;
    void ClearCache() override;
    void ReUpdate() override;
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;
    void OnRspSubscribe(const MDAPI_AnsSubscription* answer) override;
    int ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char* list2, char* list3, char* list4,
                char* list5) override;
    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;

    // Posts WM_MARKET_ANSWER to the window; without one, to the live windows that watch the
    // keys, once each (with no keys: to every live window of the window set).
    virtual void NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd);
    virtual void ConvertRecord(const MDAPI_ETFArbMonitor* record, CTZDCM_struETFArbMonitorData* out);
    // Sends the retry set again, at most every 10 s.
    virtual int SendSubscribe();

    std::int64_t Identity() const { return m_engine.Identity(); }

private:
    SubscriptionPolicy m_policy;
    SubscriptionEngine m_engine;        // the ETFs, the set of windows that asked, the subscription
    std::unordered_map<std::string, MDAPI_ETFArbMonitor> m_cache;   // code key -> last record
    mutable std::mutex m_cacheLock;
};
