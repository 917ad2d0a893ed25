#pragma once

#include "platform/quotewire/MDApiStreamRecords.h"
#include "quotefeed/maintain/TickSeriesMaintian.h"

// Tick series of futures contracts (data type 1113 on the futures server): the day's ticks of
// each requested contract, kept in time order and followed by subscription.
class CMaintianFutTickTrans : public TickSeriesMaintian
{
public:
    CMaintianFutTickTrans();

    virtual void ConvertRecord(const MDAPI_FutureTick* tick, CTZDCM_struTickTransData* out);
    // Puts the tick into its contract's series at its time; an exact repeat is dropped.
    virtual void SaveAnswer(const MDAPI_FutureTick* tick);

protected:
    bool FindCode(const std::string& key, MarketCodeItem* item) const override;
    void StoreTick(const Tick& tick) override;
    void LogTick(const Tick& tick) const override;
    void FillRecord(const Tick& tick, bool found, const MarketCodeItem& item, CTZDCM_struTickTransData* out) override;
};
