#pragma once

#include "include/OptionSnapshotRecords.h"
#include "platform/tradehub/CTZMarketBase.h"

// The market-data object of the option server: snapshots are OptionSnapshotRecord (1104),
// basic information CTZDCM_OptionBasicInfoData (1032). Options keep a second request list
// (the underlyings) that goes with the first in a snapshot request.
class CTZMarketOption : public CTZMarketBase
{
public:
    CTZMarketOption();
    ~CTZMarketOption() override;

    int ReqMarketSnapShot(HWND window) override;
    using CTZMarketBase::ReqMarketSnapShot;
    int GetMarketBasicInfo() override;

    const OptionSnapshotRecord* snapshots() const { return reinterpret_cast<const OptionSnapshotRecord*>(m_pSnapShot); }

    // The second request list: written, grown and freed by the callers.
    STTZ_SecurityCode* m_pReqList2 = nullptr;
    int m_nReqList2Count = 0;
    int m_nReqList2Capacity = 0;
    CTZDCM_OptionBasicInfoData* m_pOptionBasicInfo = nullptr;
    int m_nOptionBasicInfoCount = 0;
};
