#pragma once

#include "quotefeed/maintain/MinuteSeriesMaintian.h"
#include "quotefeed/maintain/SeriesFamily.h"

// A minute cache over its API point and its caller point: stores the API's points with the
// family's rule and hands each out converted by the cache's ConvertRecord(source, target),
// with the name and the market of the code table. Cache is the cache itself; it gives its
// profile, its code table, its point's debug line and its conversion.
template <class Cache, class ApiPoint, class OutPoint>
class MinuteSeriesCache : public MinuteSeriesMaintian
{
public:
    explicit MinuteSeriesCache(const Profile& profile)
        : MinuteSeriesMaintian(seriesfamily::WithRecordSizes<ApiPoint, OutPoint>(profile))
    {
    }

    void SaveAnswer(const ApiPoint* point)
    {
        if (!point)
            return;
        SavePoint(seriesfamily::StoredOf<Point>(*point));
    }

protected:
    static ApiPoint PointOf(const Point& point) { return seriesfamily::RecordIn<ApiPoint>(point); }

    void StoreAnswer(const Point& point) override
    {
        const ApiPoint record = PointOf(point);
        self().SaveAnswer(&record);
    }

    // The zeroed caller point of a stored one; a cache that hands out more of the code
    // table's entry adds it to this.
    OutPoint CallerPoint(const Point& point, bool found, const MarketCodeItem& item)
    {
        return seriesfamily::CallerRecord<OutPoint>(
            PointOf(point), found, item,
            [this](const ApiPoint& source, OutPoint& target) { self().ConvertRecord(&source, &target); });
    }

    void FillOut(const Point& point, bool found, const MarketCodeItem& item, char* out) override
    {
        seriesfamily::WriteRecord(CallerPoint(point, found, item), out);
    }

private:
    Cache& self() { return static_cast<Cache&>(*this); }
};
