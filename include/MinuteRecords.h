#pragma once

#include "include/SeriesRecords.h"

#include <cstddef>
#include <cstdint>

// Caller-facing records of the stock (1200), index (1201), option (1203) and Hong Kong (1204)
// minute caches. Values pass through as the market-data API gives them; a field that a cache
// does not fill is 0.

// The code record of the stock, index and Hong Kong minute requests and copy-outs (stride 72,
// market at 56) is the minute caches' code record.
using MinuteCodeRecord = MinCodeRecord;

#pragma pack(push, 1)
// Code record of the option minute requests and copy-outs, stride 88.
struct OptionMinuteCodeRecord
{
    char          code[72];            // NUL-terminated
    std::int32_t  market;              // TZ_ENUM_MARKET: 6 Shanghai options, 7 Shenzhen options
    char          reserved76[12];
};

// One minute of a stock or index series, in arrays of stride 136.
struct StockMinutePoint
{
    char          code[24];            // at most 23 characters
    char          name[32];            // GBK; empty when the code table does not know the code
    std::int32_t  market;              // TZ_ENUM_MARKET; 0 when the code table does not know the code
    std::int32_t  date;                // yyyymmdd
    std::int32_t  time;                // the minute
    std::int32_t  status;              // indices: 0
    std::int32_t  prevClose;
    std::int32_t  open;
    std::int32_t  high;
    std::int32_t  low;
    std::int32_t  latest;
    std::int64_t  totalVolume;
    double        totalAmount;
    std::int64_t  totalBidVolume;      // indices: 0
    std::int64_t  totalAskVolume;      // indices: 0
    std::int32_t  peRatio;             // indices: 0
    std::int32_t  change;              // indices: 0
    std::int32_t  iopv;                // indices: 0
};

// One minute of an option series, in arrays of stride 152.
struct OptionMinutePoint
{
    char          code[16];            // at most 15 characters
    char          code2[24];           // the code table's second code; empty when it does not know the code
    char          name[32];            // GBK; empty when the code table does not know the code
    std::int32_t  market;              // TZ_ENUM_MARKET; 0 when the code table does not know the code
    std::int32_t  date;                // yyyymmdd
    std::int32_t  time;                // the minute
    std::int64_t  openInterest;
    std::int64_t  totalVolume;
    double        amount;
    std::int32_t  preSettle;
    std::int32_t  open;
    char          reserved116[12];     // 0
    std::int32_t  high;
    std::int32_t  low;
    std::int32_t  latest;
    std::int32_t  settle;              // 0 until the close
    char          reserved144[8];      // 0
};

// One minute of a Hong Kong series, in arrays of stride 96.
struct HKStockMinutePoint
{
    char          code[16];            // at most 15 characters
    char          name[32];            // GBK; empty when the code table does not know the code
    std::int32_t  market;              // TZ_ENUM_MARKET; 0 when the code table does not know the code
    std::int32_t  date;                // yyyymmdd
    std::int32_t  time;                // the minute
    std::int32_t  open;
    std::int32_t  high;
    std::int32_t  low;
    std::int32_t  close;
    std::int32_t  prevClose;
    std::int64_t  totalVolume;
    double        totalAmount;
};
#pragma pack(pop)

static_assert(sizeof(OptionMinuteCodeRecord) == 88);
static_assert(offsetof(OptionMinuteCodeRecord, market) == 72);

static_assert(sizeof(StockMinutePoint) == 136);
static_assert(offsetof(StockMinutePoint, name) == 24);
static_assert(offsetof(StockMinutePoint, market) == 56);
static_assert(offsetof(StockMinutePoint, date) == 60);
static_assert(offsetof(StockMinutePoint, time) == 64);
static_assert(offsetof(StockMinutePoint, status) == 68);
static_assert(offsetof(StockMinutePoint, prevClose) == 72);
static_assert(offsetof(StockMinutePoint, latest) == 88);
static_assert(offsetof(StockMinutePoint, totalVolume) == 92);
static_assert(offsetof(StockMinutePoint, totalAmount) == 100);
static_assert(offsetof(StockMinutePoint, totalBidVolume) == 108);
static_assert(offsetof(StockMinutePoint, totalAskVolume) == 116);
static_assert(offsetof(StockMinutePoint, peRatio) == 124);
static_assert(offsetof(StockMinutePoint, change) == 128);
static_assert(offsetof(StockMinutePoint, iopv) == 132);

static_assert(sizeof(OptionMinutePoint) == 152);
static_assert(offsetof(OptionMinutePoint, code2) == 16);
static_assert(offsetof(OptionMinutePoint, name) == 40);
static_assert(offsetof(OptionMinutePoint, market) == 72);
static_assert(offsetof(OptionMinutePoint, date) == 76);
static_assert(offsetof(OptionMinutePoint, time) == 80);
static_assert(offsetof(OptionMinutePoint, openInterest) == 84);
static_assert(offsetof(OptionMinutePoint, totalVolume) == 92);
static_assert(offsetof(OptionMinutePoint, amount) == 100);
static_assert(offsetof(OptionMinutePoint, preSettle) == 108);
static_assert(offsetof(OptionMinutePoint, open) == 112);
static_assert(offsetof(OptionMinutePoint, high) == 128);
static_assert(offsetof(OptionMinutePoint, settle) == 140);

static_assert(sizeof(HKStockMinutePoint) == 96);
static_assert(offsetof(HKStockMinutePoint, name) == 16);
static_assert(offsetof(HKStockMinutePoint, market) == 48);
static_assert(offsetof(HKStockMinutePoint, date) == 52);
static_assert(offsetof(HKStockMinutePoint, time) == 56);
static_assert(offsetof(HKStockMinutePoint, open) == 60);
static_assert(offsetof(HKStockMinutePoint, prevClose) == 76);
static_assert(offsetof(HKStockMinutePoint, totalVolume) == 80);
static_assert(offsetof(HKStockMinutePoint, totalAmount) == 88);
