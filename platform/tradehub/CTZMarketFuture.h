#pragma once

#include "include/FutureRecords.h"
#include "platform/tradehub/CTZMarketBase.h"

// The market-data object of the futures server: snapshots are CTZDCM_struFutureMarketData (1103).
class CTZMarketFuture : public CTZMarketBase
{
public:
    CTZMarketFuture();

    const CTZDCM_struFutureMarketData* snapshots() const
    {
        return reinterpret_cast<const CTZDCM_struFutureMarketData*>(m_pSnapShot);
    }
};
