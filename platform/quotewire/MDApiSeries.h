#pragma once

#include "include/MarketRecords.h"
#include "platform/quotewire/MDApiDataBlock.h"

#include <cstddef>
#include <cstdint>

// Series request of MDApi_ReqTickTransaction and MDApi_ReqMin (and of the index series
// calls). The API's own record: it points to the caller's code items, so it keeps the natural
// 64-bit layout. The answer comes as one group per request (MDAPI_SeriesGroup) carrying the
// request's tag, the requested codes without data and the records of the other codes.
struct MDAPI_ReqSeries
{
    std::int32_t          marketType;   // 0 stock, 1 futures, 2 options, 3 Hong Kong
    std::int32_t          reserved4;
    std::int64_t          tag;          // given back in every group of the answer
    const MarketCodeItem* items;        // count items of 84 bytes; read during the call only
    std::int32_t          count;
    std::int32_t          date;         // 0: the current trading day
    std::int32_t          startTime;    // hhmmssmmm for ticks, the minute's time for minutes; 0 open
    std::int32_t          endTime;      // 0 open
    std::int32_t          reserved40;
};

// A group of a series answer is a data block.
using MDAPI_SeriesGroup = MDAPI_DataBlock;

// Sub data types (eSubDataType) of the series and streaming kinds; each names the kind of
// its subscription answers and, for series, the encoder that turns the exchange's records
// into the API's.
constexpr std::int32_t MDAPI_SUBDATA_SNAPSHOT = 0;
constexpr std::int32_t MDAPI_SUBDATA_MINUTE = 2;
constexpr std::int32_t MDAPI_SUBDATA_INDEX_MINUTE = 3;
constexpr std::int32_t MDAPI_SUBDATA_TICK = 4;
constexpr std::int32_t MDAPI_SUBDATA_INDEX_TICK = 5;
constexpr std::int32_t MDAPI_SUBDATA_ETF_MONITOR = 7;
constexpr std::int32_t MDAPI_SUBDATA_ORDER_QUEUE = 10;

// The request tag that names no window: the caches use it for their batch requests.
constexpr std::int64_t MDAPI_BATCH_TAG = 100000;

static_assert(offsetof(MDAPI_ReqSeries, tag) == 8);
static_assert(offsetof(MDAPI_ReqSeries, items) == 16);
static_assert(offsetof(MDAPI_ReqSeries, count) == 24);
static_assert(offsetof(MDAPI_ReqSeries, date) == 28);
static_assert(offsetof(MDAPI_ReqSeries, startTime) == 32);
static_assert(offsetof(MDAPI_ReqSeries, endTime) == 36);
static_assert(sizeof(MDAPI_ReqSeries) == 48);
