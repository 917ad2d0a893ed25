#pragma once

#include "include/SnapshotRecords.h"
#include "platform/tradehub/CTZMarketBase.h"

// The market-data object of the stock server: snapshots are CTZDCM_struStockMarketData (1101).
class CTZMarketStock : public CTZMarketBase
{
public:
    CTZMarketStock();

    const CTZDCM_struStockMarketData* snapshots() const
    {
        return reinterpret_cast<const CTZDCM_struStockMarketData*>(m_pSnapShot);
    }
};
