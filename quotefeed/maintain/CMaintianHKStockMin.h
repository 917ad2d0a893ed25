#pragma once

#include "include/MinuteRecords.h"
#include "platform/quotewire/MDApiStockSeries.h"
#include "quotefeed/maintain/MinuteSeriesCache.h"

// Minute series of Hong Kong stocks (data type 1204 on the Hong Kong server), handed out as
// 96-byte minute points.
class CMaintianHKStockMin : public MinuteSeriesCache<CMaintianHKStockMin, ApiHKStockMinRecord, HKStockMinutePoint>
{
public:
    CMaintianHKStockMin();

    static void ConvertRecord(const ApiHKStockMinRecord* source, HKStockMinutePoint* target);

protected:
    bool FindCode(const std::string& key, MarketCodeItem* item) const override;
    void LogPoint(const Point& point) const override;
};
