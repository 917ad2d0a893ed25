#pragma once

#include "platform/quotewire/MDApiStreamRecords.h"
#include "quotefeed/maintain/TickSeriesMaintian.h"

// Tick series of Hong Kong stocks (data type 1113 on the Hong Kong server); a tick is kept
// only when it is later than the last one of its stock.
class CMaintianHKStkTickTrans : public TickSeriesMaintian
{
public:
    CMaintianHKStkTickTrans();

    virtual void ConvertRecord(const MDAPI_HKStockTick* tick, CTZDCM_struTickTransData* out);
    virtual void SaveAnswer(const MDAPI_HKStockTick* tick);

protected:
    bool FindCode(const std::string& key, MarketCodeItem* item) const override;
    void StoreTick(const Tick& tick) override;
    void LogTick(const Tick& tick) const override;
    void FillRecord(const Tick& tick, bool found, const MarketCodeItem& item, CTZDCM_struTickTransData* out) override;
};
