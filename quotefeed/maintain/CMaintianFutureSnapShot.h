#pragma once

#include "include/FutureRecords.h"
#include "platform/quotewire/MDApiStreamRecords.h"
#include "quotefeed/CTZ_MarketMaintian.h"
#include "quotefeed/maintain/engine/SubscriptionEngine.h"

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <mutex>
#include <string>
#include <vector>

// Latest futures snapshot per contract (data type 1103 on the futures server), subscribed for
// the contracts that windows ask for and announced to the windows that watch each contract.
class CMaintianFutureSnapShot : public CTZ_MarketMaintian
{
public:
    CMaintianFutureSnapShot();
    ~CMaintianFutureSnapShot() override;

    void OnTimer(int reserved) override;
    void CheckWnd() override;
    void ClearCache() override;
    void ReUpdate() override;
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;
    void OnRspSubscribe(const MDAPI_AnsSubscription* answer) override;
    int ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char* list2, char* list3, char* list4,
                char* list5) override;
    int ReSubscribeWnd(HWND hwnd, char* codes, int count) override;
    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;

    // Posts WM_MARKET_ANSWER to the window; without one, to the live windows that watch the
    // keys, once each (with no keys: to every live registered window).
    virtual void NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd);
    virtual void ConvertRecord(const MDAPI_FutureSnapshot* snapshot, CTZDCM_struFutureMarketData* out);
    // Sends the retry set again, at most every 10 s.
    virtual int SendSubscribe();

    // The identity of the subscription, as the last answer gave it (tests).
    std::int64_t Identity() const { return m_engine.Identity(); }

private:
    SubscriptionPolicy m_policy;
    SubscriptionEngine m_engine;
    std::unordered_map<std::string, MDAPI_FutureSnapshot> m_cache;   // code key -> last snapshot
    mutable std::mutex m_cacheLock;
};
