#pragma once

#include "include/TickRecords.h"
#include "platform/quotewire/MDApiStockSeries.h"
#include "quotefeed/maintain/TickSeriesMaintian.h"

// The latest 200 orders, order by order, of each requested Shenzhen and Shanghai stock (data
// type 1111 on the stock server): the day's orders are asked for, then subscribed; handed out
// as 74-byte order records in time order.
class CMaintianStkOrderData : public TickSeriesMaintian
{
public:
    static constexpr std::size_t ORDER_LIMIT = 200;

    CMaintianStkOrderData();

    static void ConvertRecord(const ApiStockOrderRecord& order, StockOrderRecord& out);
    // Puts the order into its code's series by its time; several orders of one time are all
    // kept, only an exact repeat is dropped. The oldest goes beyond 200.
    void SaveAnswer(const ApiStockOrderRecord& order);

protected:
    bool FindCode(const std::string& key, MarketCodeItem* item) const override;
    void StoreTick(const Tick& tick) override;
    void LogTick(const Tick& tick) const override;
    void FillOut(const Tick& tick, bool found, const MarketCodeItem& item, char* out) override;
    std::size_t OutRecordSize() const override { return sizeof(StockOrderRecord); }
};
