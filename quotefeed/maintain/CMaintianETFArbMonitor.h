#pragma once

#include "include/ETFMonitorRecords.h"
#include "platform/quotewire/MDApiStreamRecords.h"
#include "quotefeed/maintain/KeyedRecordCache.h"

// Arbitrage figures of Shenzhen and Shanghai ETFs (data type 6302 on the stock server), as the
// market-data servers compute them: the last record of each subscribed ETF.
class CMaintianETFArbMonitor : public KeyedRecordCache<MDAPI_ETFArbMonitor>
{
public:
    CMaintianETFArbMonitor();
    ~CMaintianETFArbMonitor() override;

    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;
    int ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char* list2, char* list3, char* list4,
                char* list5) override;
    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;

    virtual void ConvertRecord(const MDAPI_ETFArbMonitor* record, CTZDCM_struETFArbMonitorData* out);
};
