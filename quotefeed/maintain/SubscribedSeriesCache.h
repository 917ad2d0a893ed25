#pragma once

#include "quotefeed/maintain/SeriesFamily.h"
#include "quotefeed/maintain/SubscribedSeriesMaintian.h"

// A subscribed series cache over its API record and its caller record: keeps the latest
// records of each code in time order and hands each out converted by the cache's
// ConvertRecord(record, out), with the name and the market of the code table. Cache is the
// cache itself; it gives its profile and its conversion.
template <class Cache, class ApiRecord, class OutRecord>
class SubscribedSeriesCache : public SubscribedSeriesMaintian
{
public:
    explicit SubscribedSeriesCache(const Profile& profile)
        : SubscribedSeriesMaintian(seriesfamily::WithRecordSizes<ApiRecord, OutRecord>(profile))
    {
    }

    void SaveAnswer(const std::string& key, const ApiRecord& record)
    {
        InsertLatestInTimeOrder(key, seriesfamily::StoredOf<Record>(record));
    }

protected:
    void StoreRecord(const std::string& key, const Record& record) override
    {
        SaveAnswer(key, seriesfamily::RecordIn<ApiRecord>(record));
    }

    void FillOut(const Record& record, bool found, const MarketCodeItem& item, char* out) override
    {
        seriesfamily::WriteRecord(seriesfamily::CallerRecord<OutRecord>(
                                      seriesfamily::RecordIn<ApiRecord>(record), found, item, &Cache::ConvertRecord),
                                  out);
    }
};
