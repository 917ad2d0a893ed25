#pragma once

#include "include/TickRecords.h"
#include "platform/quotewire/MDApiStockSeries.h"
#include "quotefeed/maintain/TickSeriesMaintian.h"

// Tick series of Shanghai and Shenzhen options (data type 1113 on the option server): the
// day's ticks of each requested option in arrival order, followed by subscription.
class CMaintianOptTickTrans : public TickSeriesMaintian
{
public:
    CMaintianOptTickTrans();

    static void ConvertRecord(const ApiOptionTickRecord& tick, TickRecord& out);
    // Appends the tick to its option's series; the series has no limit.
    void SaveAnswer(const ApiOptionTickRecord& tick);

protected:
    bool FindCode(const std::string& key, MarketCodeItem* item) const override;
    void StoreTick(const Tick& tick) override;
    void LogTick(const Tick& tick) const override;
    void FillOut(const Tick& tick, bool found, const MarketCodeItem& item, char* out) override;
    std::size_t OutRecordSize() const override { return sizeof(TickRecord); }
};
