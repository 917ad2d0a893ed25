#pragma once

#include "include/MarketRecords.h"

#include <cstdint>
#include <functional>
#include <vector>

// One call of the market-data API that carries a batch of code items (a subscription or a
// series request), with the log lines a cache writes around it.
class ApiBatch
{
public:
    // The items could not be copied for the call; nothing was sent.
    static constexpr int NO_MEMORY = -2;

    struct Lines
    {
        const char* tag;            // source tag of the cache
        int successLevel;
        int failureLevel;
        // One line per item after an accepted call; may be empty.
        std::function<void(const MarketCodeItem&)> itemLine;
        // The cache's own texts of an accepted and a failed call; null: "调用API接口函数 %s() 成功"
        // and "... 失败" with the call's name.
        const char* successText = nullptr;
        const char* failureText = nullptr;
    };

    // The series calls of the market-data API.
    enum class Series
    {
        Tick,           // MDApi_ReqTickTransaction
        Minute,         // MDApi_ReqMin
        IndexTick,      // MDApi_ReqIndexTickTransaction
        IndexMinute,    // MDApi_ReqIndexMin
        OrderData,      // MDApi_ReqGetMarketData with the order-by-order kind
    };

    // What one series request asks for besides its items; the date is always 0.
    struct SeriesAsk
    {
        Series call;
        int marketClass;
        std::int64_t tag;
        int startTime;
        int endTime;
        int recordLimit;    // order-by-order: the latest records per code that the answer holds
    };

    // MDApi_SubscribeData with a zero-filled request of these values. Returns the API's
    // result (0 accepted) or NO_MEMORY.
    static int Subscribe(int service, int marketClass, std::int64_t identity, int subType, int dataKind, int time,
                         const std::vector<MarketCodeItem>& items, const Lines& lines);
    // The series call that the ask names. Returns the API's result (0 accepted) or NO_MEMORY.
    static int RequestSeries(int service, const SeriesAsk& ask, const std::vector<MarketCodeItem>& items,
                             const Lines& lines);
};
