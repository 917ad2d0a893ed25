#pragma once

#include "include/MinuteRecords.h"
#include "platform/quotewire/MDApiStockSeries.h"
#include "quotefeed/maintain/MinuteSeriesCache.h"

// Intraday minute series of Shenzhen and Shanghai stocks (data type 1200 on the stock server),
// handed out as 136-byte minute points.
class CMaintianStockMin : public MinuteSeriesCache<CMaintianStockMin, ApiStockMinRecord, StockMinutePoint>
{
public:
    CMaintianStockMin();

    static void ConvertRecord(const ApiStockMinRecord* source, StockMinutePoint* target);

protected:
    bool FindCode(const std::string& key, MarketCodeItem* item) const override;
    void LogPoint(const Point& point) const override;
};
