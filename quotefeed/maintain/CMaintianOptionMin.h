#pragma once

#include "include/MinuteRecords.h"
#include "platform/quotewire/MDApiStockSeries.h"
#include "quotefeed/maintain/MinuteSeriesCache.h"

// Minute series of Shanghai and Shenzhen options (data type 1203 on the option server),
// handed out as 152-byte minute points.
class CMaintianOptionMin : public MinuteSeriesCache<CMaintianOptionMin, ApiOptionMinRecord, OptionMinutePoint>
{
public:
    CMaintianOptionMin();

    static void ConvertRecord(const ApiOptionMinRecord* source, OptionMinutePoint* target);

protected:
    bool FindCode(const std::string& key, MarketCodeItem* item) const override;
    void LogPoint(const Point& point) const override;
    void FillOut(const Point& point, bool found, const MarketCodeItem& item, char* out) override;
};
