#pragma once

#include "include/TickRecords.h"
#include "platform/quotewire/MDApiStockSeries.h"
#include "quotefeed/maintain/SubscribedSeriesCache.h"

// The latest 100 trades of each subscribed Shenzhen and Shanghai stock, trade by trade (data
// type 1110 on the stock server), in time order, handed out as 139-byte trade records.
// Several trades of one time are all kept, only an exact repeat is dropped; the oldest goes
// beyond 100.
class CMaintianStkTrans : public SubscribedSeriesCache<CMaintianStkTrans, ApiStockTransRecord, StockTransRecord>
{
public:
    static constexpr std::size_t TRADE_LIMIT = 100;

    CMaintianStkTrans();

    static void ConvertRecord(const ApiStockTransRecord& trade, StockTransRecord& out);
};
