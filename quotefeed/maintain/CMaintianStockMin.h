#pragma once

#include "include/MinuteRecords.h"
#include "platform/quotewire/MDApiStockSeries.h"
#include "quotefeed/maintain/MinuteSeriesMaintian.h"

// Intraday minute series of Shenzhen and Shanghai stocks (data type 1200 on the stock server),
// handed out as 136-byte minute points.
class CMaintianStockMin : public MinuteSeriesMaintian
{
public:
    CMaintianStockMin();

    static void ConvertRecord(const ApiStockMinRecord* source, StockMinutePoint* target);
    void SaveAnswer(const ApiStockMinRecord* point);

protected:
    bool FindCode(const std::string& key, MarketCodeItem* item) const override;
    void StoreAnswer(const Point& point) override;
    void LogPoint(const Point& point) const override;
    void FillOut(const Point& point, bool found, const MarketCodeItem& item, char* out) override;
};
