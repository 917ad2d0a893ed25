#pragma once

#include "include/MinuteRecords.h"
#include "platform/quotewire/MDApiStockSeries.h"
#include "quotefeed/maintain/MinuteSeriesMaintian.h"

// Minute series of Shanghai and Shenzhen options (data type 1203 on the option server),
// handed out as 152-byte minute points.
class CMaintianOptionMin : public MinuteSeriesMaintian
{
public:
    CMaintianOptionMin();

    static void ConvertRecord(const ApiOptionMinRecord* source, OptionMinutePoint* target);
    void SaveAnswer(const ApiOptionMinRecord* point);

protected:
    bool FindCode(const std::string& key, MarketCodeItem* item) const override;
    void StoreAnswer(const Point& point) override;
    void LogPoint(const Point& point) const override;
    void FillOut(const Point& point, bool found, const MarketCodeItem& item, char* out) override;
};
