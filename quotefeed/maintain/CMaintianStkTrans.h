#pragma once

#include "include/TickRecords.h"
#include "platform/quotewire/MDApiStockSeries.h"
#include "quotefeed/maintain/SubscribedSeriesMaintian.h"

// The latest 100 trades of each subscribed Shenzhen and Shanghai stock, trade by trade (data
// type 1110 on the stock server), in time order, handed out as 139-byte trade records.
class CMaintianStkTrans : public SubscribedSeriesMaintian
{
public:
    static constexpr std::size_t TRADE_LIMIT = 100;

    CMaintianStkTrans();

    static void ConvertRecord(const ApiStockTransRecord& trade, StockTransRecord& out);
    // Puts the trade into its code's list by its time; several trades of one time are all
    // kept, only an exact repeat is dropped. The oldest goes beyond 100.
    void SaveAnswer(const std::string& key, const ApiStockTransRecord& trade);

protected:
    void StoreRecord(const std::string& key, const Record& record) override;
    void FillOut(const Record& record, bool found, const MarketCodeItem& item, char* out) override;
};
