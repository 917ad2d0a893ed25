#pragma once

#include <cstddef>
#include <cstdint>

// Snapshot records of the market-data API's pushes, one per code in a data block. The API's
// own records: natural alignment, with the gaps spelled out so that every offset is fixed.
// Prices in 1/10000 of the currency unit, volumes in shares or contracts.

// Stock snapshot, API kind 9 on the stock server (subscription sub data type 0).
struct ApiStockSnapshotRecord
{
    std::int32_t  market;             // TZ_ENUM_MARKET
    char          code[16];
    std::int32_t  date;               // yyyymmdd
    std::int32_t  time;               // hhmmssmmm
    std::int32_t  status;             // trading status
    std::uint32_t preClose;
    std::uint32_t open;
    std::uint32_t high;
    std::uint32_t low;
    std::uint32_t last;
    std::uint32_t askPrice[10];       // levels 1 to 10
    std::int32_t  reserved92;
    std::int64_t  askVolume[10];
    std::uint32_t bidPrice[10];
    std::int64_t  bidVolume[10];
    std::uint32_t tradeCount;
    std::int32_t  reserved300;
    std::int64_t  totalVolume;
    double        turnover;
    std::int32_t  extra1[8];          // [6] IOPV, [7] previous IOPV of an ETF; the rest 0
    std::uint32_t limitUp;
    std::uint32_t limitDown;
    std::int32_t  extra2[3];          // 0
    std::int32_t  reserved372;
};

// Level2 ten-level book, API kind 27 on the stock server (sub data type 13).
struct ApiLevel2SnapshotRecord
{
    std::int32_t  market;
    char          code[16];
    std::int32_t  date;
    std::int32_t  time;               // hhmmssmmm
    std::int32_t  status;
    std::uint32_t askPrice[10];
    std::int64_t  askVolume[10];
    std::uint32_t bidPrice[10];
    std::int64_t  bidVolume[10];
};

// Index snapshot, API kind 10 on the stock server (sub data type 1). Index values x10000.
struct ApiIndexSnapshotRecord
{
    std::int32_t  market;
    char          code[16];
    std::int32_t  date;
    std::int32_t  time;               // hhmmssmmm
    std::uint32_t preClose;
    std::uint32_t open;
    std::uint32_t high;
    std::uint32_t low;
    std::uint32_t last;
    std::int64_t  volume;             // traded in the index's components
    double        turnover;
};

// Hong Kong snapshot, API kind 9 on the Hong Kong server (sub data type 0).
struct ApiHKStockSnapshotRecord
{
    std::int32_t  market;             // 8
    char          code[16];
    std::int32_t  date;
    std::int32_t  time;               // hhmmssmmm
    std::int32_t  figure28;           // trading phase character
    std::uint32_t preClose;
    std::uint32_t nominal;            // nominal price
    std::uint32_t open;
    std::uint32_t high;
    std::uint32_t low;
    std::uint32_t last;
    std::int64_t  totalVolume;
    double        turnover;
    std::uint32_t askPrice[10];
    std::int64_t  askVolume[10];
    std::uint32_t askOrders[10];      // number of orders per level
    char          reserved232[40];
    std::uint32_t bidPrice[10];
    std::int64_t  bidVolume[10];
    std::uint32_t bidOrders[10];
    char          reserved432[40];
    std::uint32_t lastVolume;         // volume of the latest trade
    std::int32_t  figure476;          // trading status
};

// Option snapshot, API kind 9 on the option server (sub data type 0). Five levels, bids first.
struct ApiOptionSnapshotRecord
{
    std::int32_t  market;             // 6 or 7
    char          code[16];
    std::int32_t  date;
    std::int32_t  time;               // hhmmssmmm
    std::int32_t  reserved28;
    std::int64_t  openInterest;
    std::int64_t  totalVolume;
    double        turnover;
    std::int32_t  prevSettle;
    std::int32_t  open;
    std::int32_t  refPrice;           // dynamic reference price
    std::int32_t  reserved68;
    std::int64_t  virtualMatchQty;    // virtual matching quantity of the auction
    std::int32_t  high;
    std::int32_t  low;
    std::int32_t  last;
    std::int32_t  bidPrice[5];
    std::int64_t  bidVolume[5];
    std::int32_t  askPrice[5];
    std::int32_t  reserved172;
    std::int64_t  askVolume[5];
    std::int32_t  settle;             // settlement price of the day, 0 before the close
    char          phase[4];           // trading phase and flags, not terminated
    std::int32_t  priceDiff;
    std::int32_t  reserved228;
    std::int64_t  tradeCount;
    std::int32_t  prevClose;
    std::int32_t  limitUp;
    std::int32_t  limitDown;
    std::int32_t  reserved252;
};

// Option indicators, API kind 2 sub-kind 2 on the option server (sub data type 8).
struct ApiOptionIndicatorRecord
{
    std::int32_t market;
    char         code[16];
    std::int32_t time;                // hhmmssmmm
    double       delta;
    double       gamma;
    double       vega;
    double       theta;
    double       rho;
    double       riskFreeRate;
    double       underlyingVolatility;
    double       impliedVolatility;
    double       theoreticalPrice;
    double       premiumRate;
    double       intrinsicValue;
    double       timeValue;
    double       exerciseValue;
};

static_assert(sizeof(ApiStockSnapshotRecord) == 376);
static_assert(offsetof(ApiStockSnapshotRecord, askPrice) == 52);
static_assert(offsetof(ApiStockSnapshotRecord, askVolume) == 96);
static_assert(offsetof(ApiStockSnapshotRecord, bidPrice) == 176);
static_assert(offsetof(ApiStockSnapshotRecord, bidVolume) == 216);
static_assert(offsetof(ApiStockSnapshotRecord, tradeCount) == 296);
static_assert(offsetof(ApiStockSnapshotRecord, totalVolume) == 304);
static_assert(offsetof(ApiStockSnapshotRecord, turnover) == 312);
static_assert(offsetof(ApiStockSnapshotRecord, extra1) == 320);
static_assert(offsetof(ApiStockSnapshotRecord, limitUp) == 352);
static_assert(offsetof(ApiStockSnapshotRecord, extra2) == 360);

static_assert(sizeof(ApiLevel2SnapshotRecord) == 272);
static_assert(offsetof(ApiLevel2SnapshotRecord, askPrice) == 32);
static_assert(offsetof(ApiLevel2SnapshotRecord, askVolume) == 72);
static_assert(offsetof(ApiLevel2SnapshotRecord, bidPrice) == 152);
static_assert(offsetof(ApiLevel2SnapshotRecord, bidVolume) == 192);

static_assert(sizeof(ApiIndexSnapshotRecord) == 64);
static_assert(offsetof(ApiIndexSnapshotRecord, last) == 44);
static_assert(offsetof(ApiIndexSnapshotRecord, volume) == 48);
static_assert(offsetof(ApiIndexSnapshotRecord, turnover) == 56);

static_assert(sizeof(ApiHKStockSnapshotRecord) == 480);
static_assert(offsetof(ApiHKStockSnapshotRecord, totalVolume) == 56);
static_assert(offsetof(ApiHKStockSnapshotRecord, askPrice) == 72);
static_assert(offsetof(ApiHKStockSnapshotRecord, askVolume) == 112);
static_assert(offsetof(ApiHKStockSnapshotRecord, askOrders) == 192);
static_assert(offsetof(ApiHKStockSnapshotRecord, bidPrice) == 272);
static_assert(offsetof(ApiHKStockSnapshotRecord, bidVolume) == 312);
static_assert(offsetof(ApiHKStockSnapshotRecord, bidOrders) == 392);
static_assert(offsetof(ApiHKStockSnapshotRecord, lastVolume) == 472);

static_assert(sizeof(ApiOptionSnapshotRecord) == 256);
static_assert(offsetof(ApiOptionSnapshotRecord, openInterest) == 32);
static_assert(offsetof(ApiOptionSnapshotRecord, prevSettle) == 56);
static_assert(offsetof(ApiOptionSnapshotRecord, virtualMatchQty) == 72);
static_assert(offsetof(ApiOptionSnapshotRecord, high) == 80);
static_assert(offsetof(ApiOptionSnapshotRecord, bidPrice) == 92);
static_assert(offsetof(ApiOptionSnapshotRecord, bidVolume) == 112);
static_assert(offsetof(ApiOptionSnapshotRecord, askPrice) == 152);
static_assert(offsetof(ApiOptionSnapshotRecord, askVolume) == 176);
static_assert(offsetof(ApiOptionSnapshotRecord, settle) == 216);
static_assert(offsetof(ApiOptionSnapshotRecord, phase) == 220);
static_assert(offsetof(ApiOptionSnapshotRecord, tradeCount) == 232);
static_assert(offsetof(ApiOptionSnapshotRecord, limitDown) == 248);

static_assert(sizeof(ApiOptionIndicatorRecord) == 128);
static_assert(offsetof(ApiOptionIndicatorRecord, delta) == 24);
static_assert(offsetof(ApiOptionIndicatorRecord, exerciseValue) == 120);
