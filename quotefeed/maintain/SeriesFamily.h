#pragma once

#include "include/MarketRecords.h"
#include "quotefeed/CTZ_MarketMaintian.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/maintain/RecordText.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

// What the series caches (ticks, trades, orders, minutes) share: reading the callers' code
// records and keeping a code's records in order. The API's records of every series start
// with the market at 0, the code (16 bytes) at 4, the date at 20 and the time at 24; the
// caches keep them as fixed arrays of bytes (std::array<char, N>), zero beyond the record.
namespace seriesfamily {

// Offset of the market in the tick, trade and order code records; a record of these caches
// must reach past it.
constexpr int SERIES_MARKET_OFFSET = 72;
constexpr int SERIES_CODE_FIELDS_END = SERIES_MARKET_OFFSET + 4;

// The largest code record any caller sends (the snapshot requests' STTZ_SecurityCode).
constexpr int MAX_CODE_RECORD_SIZE = 136;

// Distance of the callers' code records: the record size of the head when it holds the code
// and the market, else the cache's own. Callers write the size of the records they send; a
// size beyond the largest code record is refused (0) rather than walked past their records.
inline int CodeStrideOf(const MarketRequestHead& head, int ownStride)
{
    if (head.recordSize > MAX_CODE_RECORD_SIZE)
        return 0;
    return head.recordSize >= SERIES_CODE_FIELDS_END ? head.recordSize : ownStride;
}

// The same, with the refusal logged.
inline int CodeStride(const MarketRequestHead& head, int ownStride, const char* tag)
{
    const int stride = CodeStrideOf(head, ownStride);
    if (stride == 0)
        MARKET_LOG(MLOG_ERROR, tag, "请求代码记录大小[%d]超出范围,请求被拒绝!", head.recordSize);
    return stride;
}

// Code text (codeWidth bytes at codeOffset, up to its first NUL) and market (at
// marketOffset) of the index-th code record.
inline void ReadCode(const char* codes, int index, int stride, int codeOffset, int codeWidth, int marketOffset,
                     std::string& code, int& market)
{
    const char* record = codes + static_cast<std::size_t>(index) * static_cast<std::size_t>(stride);
    code = recordtext::Of(record + codeOffset, static_cast<std::size_t>(codeWidth));
    std::int32_t value = 0;
    std::memcpy(&value, record + marketOffset, sizeof(value));
    market = value;
}

template <class Record>
int TimeOf(const Record& record)
{
    std::int32_t time = 0;
    std::memcpy(&time, record.data() + 24, sizeof(time));
    return time;
}

template <class Record>
int DateOf(const Record& record)
{
    std::int32_t date = 0;
    std::memcpy(&date, record.data() + 20, sizeof(date));
    return date;
}

// The code key "%s%d" of a record's code and market.
template <class Record>
std::string KeyOf(const Record& record)
{
    std::int32_t market = 0;
    std::memcpy(&market, record.data(), sizeof(market));
    return recordtext::Of(record.data() + 4, 16) + std::to_string(market);
}

// The same key written into key without a temporary (its room is reused record after record).
template <class Record>
void KeyInto(const Record& record, std::string& key)
{
    std::int32_t market = 0;
    std::memcpy(&market, record.data(), sizeof(market));
    key.assign(record.data() + 4, strnlen(record.data() + 4, 16));
    CTZ_MarketMaintian::AppendMarket(key, market);
}

// An API record as the caches keep it (an array of bytes, zero beyond the record), and the
// record back out of the array.
template <class Stored, class Api>
Stored StoredOf(const Api& record)
{
    static_assert(sizeof(Api) <= std::tuple_size<Stored>::value, "a series record is stored whole");
    Stored stored{};
    std::memcpy(stored.data(), &record, sizeof(record));
    return stored;
}

template <class Api, class Stored>
Api RecordIn(const Stored& stored)
{
    static_assert(sizeof(Api) <= std::tuple_size<Stored>::value, "a series record is stored whole");
    Api record;
    std::memcpy(&record, stored.data(), sizeof(record));
    return record;
}

// A cache's profile with the sizes of its API record and its caller record, which the cache's
// record types give.
template <class Api, class Out, class Profile>
Profile WithRecordSizes(Profile profile)
{
    profile.recordSize = sizeof(Api);
    profile.outSize = sizeof(Out);
    return profile;
}

// The trade fields that the API's tick records of every market give alike: time, price, the
// low 32 bits of the volume, the rise and tick flags and the trade side.
template <class ApiTick, class Out>
void CopyTradeFields(const ApiTick& tick, Out& out)
{
    out.time = tick.time;
    out.price = tick.price;
    out.volume = static_cast<decltype(out.volume)>(static_cast<std::uint64_t>(tick.volume) & 0xFFFFFFFFu);
    out.riseFlag = tick.riseFlag;
    out.tickFlag = tick.tickFlag;
    out.tradeSide = tick.tradeSide;
}

// What a caller record takes from the code table's entry of its code: the name and the market.
template <class Out>
void TakeItem(Out& record, const MarketCodeItem& item)
{
    recordtext::Put(record.name, recordtext::Of(item.name));
    record.market = CTZ_MarketMaintian::ConvertApiMarket(item.market);
}

// The caller record of one API record: zeroed, converted by convert(api, out) and, when the
// code table knows the code (found), given its entry's name and market.
template <class Out, class Api, class Convert>
Out CallerRecord(const Api& record, bool found, const MarketCodeItem& item, Convert convert)
{
    Out out;
    std::memset(&out, 0, sizeof(out));
    convert(record, out);
    if (found)
        TakeItem(out, item);
    return out;
}

template <class Out>
void WriteRecord(const Out& record, char* out)
{
    std::memcpy(out, &record, sizeof(record));
}

// Copies one record of an answer block (its stride may differ from the record's size) into
// a zeroed array.
template <class Record>
Record CopyRecord(const char* at, std::uint32_t stride, std::size_t recordSize)
{
    Record record{};
    const std::size_t size = std::min<std::size_t>({stride, recordSize, record.size()});
    std::memcpy(record.data(), at, size);
    return record;
}

// Puts the record after the records of the same or an earlier time, so that the series stays
// in time order and records of one time keep their arrival order. An exact repeat of a record
// of the same time (an answer overlapping a push) is dropped: false.
template <class Record>
bool InsertInTimeOrder(std::vector<Record>& series, const Record& record)
{
    const int time = TimeOf(record);
    auto later = std::upper_bound(series.begin(), series.end(), time,
                                  [](int t, const Record& stored) { return t < TimeOf(stored); });
    for (auto it = later; it != series.begin();) {
        --it;
        if (TimeOf(*it) != time)
            break;
        if (*it == record)
            return false;
    }
    series.insert(later, record);
    return true;
}

// Whether the record repeats exactly one of the series' last records of its time (where a
// history answer meets the pushes of a subscription from the last record's time on).
template <class Record>
bool RepeatsTail(const std::vector<Record>& series, const Record& record)
{
    const int time = TimeOf(record);
    for (auto it = series.rbegin(); it != series.rend() && TimeOf(*it) == time; ++it) {
        if (*it == record)
            return true;
    }
    return false;
}

// Drops the oldest records beyond the limit (0: no limit).
template <class Record>
void KeepLatest(std::vector<Record>& series, std::size_t limit)
{
    if (limit > 0 && series.size() > limit)
        series.erase(series.begin(), series.end() - static_cast<std::ptrdiff_t>(limit));
}

// Hands out a copy of the code's series as one array of outSize-byte caller records, each
// zeroed and then filled by fill(record, out). The records are copied under the cache lock,
// which the data thread stores under, and converted outside it. -1 without the code or
// without memory (logged under tag); emptyResult for a code whose series is empty.
template <class Map, class Fill>
int CopyOutSeries(const Map& cache, std::mutex& lock, const std::string& key, std::size_t outSize, int emptyResult,
                  const char* tag, const char* noMemory, char*& out, int& count, Fill fill)
{
    typename Map::mapped_type series;
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = cache.find(key);
        if (it == cache.end())
            return -1;
        if (it->second.empty())
            return emptyResult;
        try {
            series = it->second;
        } catch (const std::bad_alloc&) {
            MARKET_LOG(MLOG_ERROR, tag, "%s", noMemory);
            return -1;
        }
    }
    char* buffer = new (std::nothrow) char[series.size() * outSize];
    if (!buffer) {
        MARKET_LOG(MLOG_ERROR, tag, "%s", noMemory);
        return -1;
    }
    std::memset(buffer, 0, series.size() * outSize);
    for (const auto& record : series) {
        fill(record, buffer + static_cast<std::size_t>(count) * outSize);
        ++count;
    }
    out = buffer;
    return 0;
}

} // namespace seriesfamily
