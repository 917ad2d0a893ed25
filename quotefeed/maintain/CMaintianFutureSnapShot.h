#pragma once

#include "include/FutureRecords.h"
#include "platform/quotewire/MDApiStreamRecords.h"
#include "quotefeed/maintain/KeyedRecordCache.h"

// Latest futures snapshot per contract (data type 1103 on the futures server), subscribed for
// the contracts that windows ask for and announced to the windows that watch each contract.
class CMaintianFutureSnapShot : public KeyedRecordCache<MDAPI_FutureSnapshot>
{
public:
    CMaintianFutureSnapShot();
    ~CMaintianFutureSnapShot() override;

    void CheckWnd() override;
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;
    int ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char* list2, char* list3, char* list4,
                char* list5) override;
    int ReSubscribeWnd(HWND hwnd, char* codes, int count) override;
    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;

    virtual void ConvertRecord(const MDAPI_FutureSnapshot* snapshot, CTZDCM_struFutureMarketData* out);
};
