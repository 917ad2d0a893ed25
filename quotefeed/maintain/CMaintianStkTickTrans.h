#pragma once

#include "include/TickRecords.h"
#include "platform/quotewire/MDApiStockSeries.h"
#include "quotefeed/maintain/SubscribedSeriesCache.h"

// The last 100 ticks of each subscribed Shenzhen and Shanghai stock (data type 1113 on the
// stock server), handed out as 144-byte tick records; the oldest goes beyond 100.
class CMaintianStkTickTrans : public SubscribedSeriesCache<CMaintianStkTickTrans, ApiStockTickRecord, TickRecord>
{
public:
    static constexpr std::size_t TICK_LIMIT = 100;

    CMaintianStkTickTrans();

    static void ConvertRecord(const ApiStockTickRecord& tick, TickRecord& out);
};
