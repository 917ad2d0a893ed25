#pragma once

#include "include/TickRecords.h"
#include "platform/quotewire/MDApiStockSeries.h"
#include "quotefeed/maintain/SubscribedSeriesMaintian.h"

// The last 100 ticks of each subscribed Shenzhen and Shanghai stock (data type 1113 on the
// stock server), handed out as 144-byte tick records.
class CMaintianStkTickTrans : public SubscribedSeriesMaintian
{
public:
    static constexpr std::size_t TICK_LIMIT = 100;

    CMaintianStkTickTrans();

    static void ConvertRecord(const ApiStockTickRecord& tick, TickRecord& out);
    // Appends the tick to its code's list; the oldest goes beyond 100.
    void SaveAnswer(const std::string& key, const ApiStockTickRecord& tick);

protected:
    void StoreRecord(const std::string& key, const Record& record) override;
    void FillOut(const Record& record, bool found, const MarketCodeItem& item, char* out) override;
};
