#pragma once

#include "include/FutureRecords.h"
#include "include/SeriesRecords.h"
#include "platform/quotewire/MDApiStreamRecords.h"
#include "quotefeed/maintain/MinuteSeriesCache.h"

// Minute series of futures contracts (data type 1202 on the futures server). Every request
// asks again for the contracts it names, so a window refreshes its series by asking; a point
// of a known minute replaces the stored one. Unlike the other minute caches it keeps the
// points of every day, takes a null reply window, fails a request only when it could not be
// sent, and forgets dead windows on the window check.
class CMaintianFutureMin : public MinuteSeriesCache<CMaintianFutureMin, MDAPI_FutureMin, CTZDCM_struFutureMinData>
{
public:
    CMaintianFutureMin();
    ~CMaintianFutureMin() override;

    virtual void ConvertRecord(const MDAPI_FutureMin* point, CTZDCM_struFutureMinData* out);

protected:
    bool FindCode(const std::string& key, MarketCodeItem* item) const override;
    void LogPoint(const Point& point) const override;
};
