#pragma once

#include "include/TickRecords.h"
#include "platform/quotewire/MDApiStockSeries.h"
#include "quotefeed/maintain/TickSeriesMaintian.h"

// Tick series of Shenzhen and Shanghai indices (data type 1114 on the stock server): the day's
// ticks of each requested index in arrival order, followed by subscription.
class CMaintianIndexTickTrans : public TickSeriesMaintian
{
public:
    CMaintianIndexTickTrans();

    static void ConvertRecord(const ApiIndexTickRecord& tick, TickRecord& out);
    // Appends the tick to its index's series; the series has no limit.
    void SaveAnswer(const ApiIndexTickRecord& tick);

protected:
    bool FindCode(const std::string& key, MarketCodeItem* item) const override;
    void StoreTick(const Tick& tick) override;
    void LogTick(const Tick& tick) const override;
    void FillOut(const Tick& tick, bool found, const MarketCodeItem& item, char* out) override;
    std::size_t OutRecordSize() const override { return sizeof(TickRecord); }
};
