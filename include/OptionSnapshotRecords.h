#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// Option snapshot as the market-data library hands it out (data type 1104), in arrays of
// stride 296. Prices in 1/10000 of a yuan; five levels, bids first; a field nothing fills is 0.
struct OptionSnapshotRecord
{
    char          code[16];          // exchange code, at most 15 characters
    char          displayCode[24];   // trading code, at most 23 characters
    char          name[32];          // GBK, at most 31 characters
    std::int32_t  market;            // TZ_ENUM_MARKET (6 or 7)
    std::int32_t  decimals;          // price decimals for display
    std::int32_t  date;
    std::int32_t  time;              // hhmmssmmm
    std::int64_t  openInterest;
    std::int64_t  totalVolume;
    double        turnover;
    std::int32_t  prevSettle;
    std::int32_t  open;
    std::int32_t  refPrice;          // dynamic reference price
    char          reserved124[8];
    std::int32_t  high;
    std::int32_t  low;
    std::int32_t  last;
    std::int32_t  bidPrice[5];
    std::int64_t  bidVolume[5];
    std::int32_t  askPrice[5];
    std::int64_t  askVolume[5];
    std::int32_t  settle;            // settlement price of the day
    char          phase[4];          // trading phase and flags, not terminated
    std::int32_t  priceDiff;
    std::int64_t  tradeCount;
    std::int32_t  prevClose;
    std::int32_t  limitUp;
    std::int32_t  limitDown;
};

// Option indicators as the market-data library hands them out (data type 1105), stride 128.
struct OptionIndicatorRecord
{
    std::int32_t market;             // TZ_ENUM_MARKET, -1 when the API's is out of range
    char         code[16];           // at most 15 characters, terminated
    std::int32_t time;
    double       delta;
    double       gamma;
    double       vega;
    double       theta;
    double       rho;
    double       riskFreeRate;
    double       underlyingVolatility;   // annualised
    double       impliedVolatility;
    double       theoreticalPrice;
    double       premiumRate;
    double       intrinsicValue;
    double       timeValue;
    double       exerciseValue;
};
#pragma pack(pop)

static_assert(sizeof(OptionSnapshotRecord) == 296);
static_assert(offsetof(OptionSnapshotRecord, displayCode) == 16);
static_assert(offsetof(OptionSnapshotRecord, name) == 40);
static_assert(offsetof(OptionSnapshotRecord, market) == 72);
static_assert(offsetof(OptionSnapshotRecord, decimals) == 76);
static_assert(offsetof(OptionSnapshotRecord, date) == 80);
static_assert(offsetof(OptionSnapshotRecord, openInterest) == 88);
static_assert(offsetof(OptionSnapshotRecord, prevSettle) == 112);
static_assert(offsetof(OptionSnapshotRecord, refPrice) == 120);
static_assert(offsetof(OptionSnapshotRecord, high) == 132);
static_assert(offsetof(OptionSnapshotRecord, last) == 140);
static_assert(offsetof(OptionSnapshotRecord, bidPrice) == 144);
static_assert(offsetof(OptionSnapshotRecord, bidVolume) == 164);
static_assert(offsetof(OptionSnapshotRecord, askPrice) == 204);
static_assert(offsetof(OptionSnapshotRecord, askVolume) == 224);
static_assert(offsetof(OptionSnapshotRecord, settle) == 264);
static_assert(offsetof(OptionSnapshotRecord, phase) == 268);
static_assert(offsetof(OptionSnapshotRecord, priceDiff) == 272);
static_assert(offsetof(OptionSnapshotRecord, tradeCount) == 276);
static_assert(offsetof(OptionSnapshotRecord, prevClose) == 284);
static_assert(offsetof(OptionSnapshotRecord, limitUp) == 288);
static_assert(offsetof(OptionSnapshotRecord, limitDown) == 292);

static_assert(sizeof(OptionIndicatorRecord) == 128);
static_assert(offsetof(OptionIndicatorRecord, code) == 4);
static_assert(offsetof(OptionIndicatorRecord, time) == 20);
static_assert(offsetof(OptionIndicatorRecord, delta) == 24);
static_assert(offsetof(OptionIndicatorRecord, exerciseValue) == 120);
