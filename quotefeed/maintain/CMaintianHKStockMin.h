#pragma once

#include "include/MinuteRecords.h"
#include "platform/quotewire/MDApiStockSeries.h"
#include "quotefeed/maintain/MinuteSeriesMaintian.h"

// Minute series of Hong Kong stocks (data type 1204 on the Hong Kong server), handed out as
// 96-byte minute points.
class CMaintianHKStockMin : public MinuteSeriesMaintian
{
public:
    CMaintianHKStockMin();

    static void ConvertRecord(const ApiHKStockMinRecord* source, HKStockMinutePoint* target);
    void SaveAnswer(const ApiHKStockMinRecord* point);

protected:
    bool FindCode(const std::string& key, MarketCodeItem* item) const override;
    void StoreAnswer(const Point& point) override;
    void LogPoint(const Point& point) const override;
    void FillOut(const Point& point, bool found, const MarketCodeItem& item, char* out) override;
};
