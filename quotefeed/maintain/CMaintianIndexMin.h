#pragma once

#include "include/MinuteRecords.h"
#include "platform/quotewire/MDApiStockSeries.h"
#include "quotefeed/maintain/MinuteSeriesCache.h"

// Intraday minute series of Shenzhen and Shanghai indices (data type 1201 on the stock
// server), handed out as 136-byte minute points.
class CMaintianIndexMin : public MinuteSeriesCache<CMaintianIndexMin, ApiIndexMinRecord, StockMinutePoint>
{
public:
    CMaintianIndexMin();

    static void ConvertRecord(const ApiIndexMinRecord* source, StockMinutePoint* target);

protected:
    bool FindCode(const std::string& key, MarketCodeItem* item) const override;
    void LogPoint(const Point& point) const override;
};
