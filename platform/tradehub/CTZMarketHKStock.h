#pragma once

#include "include/BasicInfoRecords.h"
#include "include/HKStockSnapshotRecords.h"
#include "platform/tradehub/CTZMarketBase.h"

// The market-data object of the Hong Kong server: the Hong Kong code table (1013), basic
// information (1035) and 520-byte snapshots (1106). The ETF module's market worker and the
// single-order panes derive from it.
class CTZMarketHKStock : public CTZMarketBase
{
public:
    CTZMarketHKStock();
    ~CTZMarketHKStock() override;

    // Basic information of every Hong Kong code from the given server (this object's server
    // when the id is 0 or less): the count, -1 (the records kept) when there is none.
    virtual int GetHKStockBasioInfo(int serverId);
    // The basic information of one code after GetHKStockBasioInfo; null when absent.
    const CTZDCM_HKStockBasicInfoData* basicInfo(const char* code) const;

    // Without a window there is nobody to answer: nothing is sent.
    int ReqMarketSnapShot(HWND window, const char* code, int market, int reserved) override;
    int ReqMarketSnapShot(HWND window) override;

    const CTZDCM_struHKStockMarketData* snapshots() const
    {
        return reinterpret_cast<const CTZDCM_struHKStockMarketData*>(m_pSnapShot);
    }

    CTZDCM_HKStockBasicInfoData* m_pHKStockBasicInfo = nullptr;
    int m_nHKStockBasicInfoCount = 0;
};
