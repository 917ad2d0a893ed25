#pragma once

#include "include/OrderQueueRecords.h"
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

// Order queues at the best prices of Shenzhen and Shanghai stocks (data type 1112 on the stock
// server): the last bid and ask queue of each subscribed stock.
class CMaintianAB50Data : public CTZ_MarketMaintian
{
public:
    // The two sides of one stock, the bid side first.
    struct QueuePair
    {
        MDAPI_OrderQueue bid;
        MDAPI_OrderQueue ask;
    };

    CMaintianAB50Data();
    ~CMaintianAB50Data() override;

    void OnTimer(int reserved) override;
    void NotifyWnd(HWND hwnd) override;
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

    // Kept in the place of the snapshot cache's per-code notification; the last push tells whom.
    virtual void NotifyCodeWnd();
    // Sends the retry set again, at most every 10 s.
    virtual int SendSubscribe();

    std::int64_t Identity() const { return m_engine.Identity(); }

private:
    static void FillSide(const MDAPI_OrderQueue& side, CTZDCM_struOrderQueueData& out);

    SubscriptionPolicy m_policy;
    SubscriptionEngine m_engine;        // the codes, the set of windows that asked, the subscription
    std::unordered_map<std::string, QueuePair> m_cache;   // code key -> last pair
    std::vector<std::string> m_lastPush;        // keys of the latest push, in key order
    mutable std::mutex m_cacheLock;
};
