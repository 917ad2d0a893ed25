#pragma once

#include "include/OrderQueueRecords.h"
#include "platform/quotewire/MDApiStreamRecords.h"
#include "quotefeed/maintain/KeyedRecordCache.h"

#include <string>
#include <vector>

// Order queues at the best prices of Shenzhen and Shanghai stocks (data type 1112 on the stock
// server): the last bid and ask queue of each subscribed stock.
// The two sides of one stock, the bid side first.
struct OrderQueuePair
{
    MDAPI_OrderQueue bid;
    MDAPI_OrderQueue ask;
};

class CMaintianAB50Data : public KeyedRecordCache<OrderQueuePair>
{
public:
    using QueuePair = OrderQueuePair;

    CMaintianAB50Data();
    ~CMaintianAB50Data() override;

    void NotifyWnd(HWND hwnd) override;
    void ClearCache() override;
    void ReUpdate() override;
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;
    int ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char* list2, char* list3, char* list4,
                char* list5) override;
    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;

    // Kept in the place of the snapshot cache's per-code notification; the last push tells whom.
    virtual void NotifyCodeWnd();

private:
    static void FillSide(const MDAPI_OrderQueue& side, CTZDCM_struOrderQueueData& out);

    std::vector<std::string> m_lastPush;        // keys of the latest push, in key order; cache lock
};
