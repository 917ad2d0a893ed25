#pragma once

#include "include/MinuteRecords.h"
#include "platform/quotewire/MDApiStockSeries.h"
#include "quotefeed/maintain/MinuteSeriesMaintian.h"

// Intraday minute series of Shenzhen and Shanghai indices (data type 1201 on the stock
// server), handed out as 136-byte minute points.
class CMaintianIndexMin : public MinuteSeriesMaintian
{
public:
    CMaintianIndexMin();

    static void ConvertRecord(const ApiIndexMinRecord* source, StockMinutePoint* target);
    void SaveAnswer(const ApiIndexMinRecord* point);

protected:
    bool FindCode(const std::string& key, MarketCodeItem* item) const override;
    void StoreAnswer(const Point& point) override;
    void LogPoint(const Point& point) const override;
    void FillOut(const Point& point, bool found, const MarketCodeItem& item, char* out) override;
};
