#pragma once

#include <cstddef>
#include <cstdint>

// Records of the market-data API's futures, tick, minute, order-queue and ETF arbitrage
// answers and pushes, one per code (or per tick, minute or queue side) in a data block. The
// API's own records: natural alignment with the gaps spelled out, so every offset is fixed.
// Prices in 1/10000 of the currency unit, volumes in shares or contracts.

// Futures snapshot: API kind 9 on the futures server (sub data type 0).
struct MDAPI_FutureSnapshot
{
    std::int32_t market;            // TZ_ENUM_MARKET
    char         code[16];
    std::int32_t date;              // yyyymmdd
    std::int32_t time;              // hhmmssmmm
    char         exchange[9];       // "CFFEX", "SHFE", "CZCE", "DCE"
    char         exchangeCode[31];  // the contract's code at the exchange
    std::int32_t preSettle;
    std::int32_t preClose;
    std::int32_t reserved76;
    std::int64_t preOpenInterest;
    std::int32_t open;
    std::int32_t high;
    std::int32_t low;
    std::int32_t last;
    std::int64_t volume;
    double       turnover;
    std::int64_t openInterest;
    std::int32_t close;             // 0 until the close
    std::int32_t settle;            // 0 until the close
    std::int32_t limitUp;
    std::int32_t limitDown;
    double       preDelta;
    double       delta;
    std::int32_t askPrice[5];       // best first
    std::int32_t reserved180;
    std::int64_t askVolume[5];
    std::int32_t bidPrice[5];       // best first
    std::int32_t reserved244;
    std::int64_t bidVolume[5];
    std::int32_t avgPrice;          // volume-weighted price of the day
    std::int32_t reserved292;
};

// Futures tick: API kind 3, sub-kind 1 on the futures server (sub data type 4).
struct MDAPI_FutureTick
{
    std::int32_t  market;
    char          code[16];
    std::int32_t  date;             // yyyymmdd
    std::int32_t  time;             // hhmmssmmm
    std::uint32_t price;
    std::int64_t  volume;           // traded in the tick
    char          riseFlag;         // against the previous close: '1' up, '2' down, '0' level
    char          tickFlag;         // against the previous tick, the same characters
    char          priceDirection;   // 'B' traded at the ask, 'S' at the bid, 'N' inside
    char          tradeSide;        // 'B' mostly bought, 'S' mostly sold, 'N' neither
    std::int32_t  reserved44;
    std::int64_t  openInterestChange;
    std::int32_t  values[4];        // open interest, best bid, best ask, tick number of the day
};

// Hong Kong tick: API kind 3, sub-kind 1 on the Hong Kong server (sub data type 4).
struct MDAPI_HKStockTick
{
    std::int32_t  market;           // 8
    char          code[16];
    std::int32_t  date;
    std::int32_t  time;             // hhmmssmmm
    std::uint32_t price;
    std::int64_t  volume;
    char          riseFlag;
    char          tickFlag;
    char          tradeSide;
    char          reserved43[13];
    std::int32_t  values[4];        // inner volume (int64, values 0-1), outer volume (int64, values 2-3)
};

// Futures minute point: API kind 1, sub-kind 1 on the futures server (sub data type 2).
struct MDAPI_FutureMin
{
    std::int32_t market;
    char         code[16];
    std::int32_t date;
    std::int32_t time;              // hhmmss of the minute's end (93100 holds 9:30:00-9:30:59)
    std::int32_t preSettle;
    std::int32_t preClose;
    std::int32_t reserved36;
    std::int64_t preOpenInterest;
    std::int32_t open;
    std::int32_t high;
    std::int32_t low;
    std::int32_t last;
    std::int64_t volume;            // traded within the minute
    double       turnover;          // within the minute
    std::int64_t openInterest;
    std::int32_t close;
    std::int32_t settle;            // 0 until the close
    std::int32_t avgPrice;
    std::int32_t reserved100;
};

// One side of a stock's order queue at its best price: API kind 15 on the stock server (sub data type 10).
struct MDAPI_OrderQueue
{
    static constexpr int kMaxOrders = 200;

    std::int32_t  market;
    char          code[16];
    std::int32_t  date;
    std::int32_t  time;             // hhmmssmmm
    char          level;            // '1' the best price
    char          side;             // 'B' bid, 'A' ask
    char          reserved30[2];
    std::uint32_t price;
    std::uint32_t totalOrders;      // orders at the price
    std::uint32_t disclosedOrders;  // entries of orders[] in use
    std::uint32_t orders[kMaxOrders];  // volumes of the first orders, in time order
};

// Arbitrage figures of one ETF: API kind 1, sub-kind 2 on the stock server (sub data type 7).
// Amounts in 1/10000 yuan, for one creation unit.
struct MDAPI_ETFArbMonitor
{
    std::int32_t market;
    char         code[16];
    std::int32_t date;
    std::int32_t time;              // hhmmssmmm
    std::int32_t reserved28;
    std::int64_t premiumEtfValue;     // selling one unit of the ETF into its bid book
    std::int64_t premiumBasketValue;  // buying the basket from the components' ask books, with the cash component
    std::int64_t premiumCost;         // fees of the premium arbitrage
    std::int64_t premiumProfit;       // ETF value - basket - cash component - fees
    std::int64_t discountEtfValue;    // buying one unit of the ETF from its ask book
    std::int64_t discountBasketValue; // selling the basket into the components' bid books, with the cash component
    std::int64_t discountCost;        // fees and stamp duty of the discount arbitrage
    std::int64_t discountProfit;      // basket + cash component - ETF value - fees
    union {
        // Over the must-substitute components: substitution amount x change in percent / 100.
        std::int64_t cashSubstitutionEffect;
        std::int64_t iopv;                // the figure's former name, still read by the monitor cache
    };
};

static_assert(sizeof(MDAPI_FutureSnapshot) == 296);
static_assert(offsetof(MDAPI_FutureSnapshot, exchange) == 28);
static_assert(offsetof(MDAPI_FutureSnapshot, exchangeCode) == 37);
static_assert(offsetof(MDAPI_FutureSnapshot, preSettle) == 68);
static_assert(offsetof(MDAPI_FutureSnapshot, preOpenInterest) == 80);
static_assert(offsetof(MDAPI_FutureSnapshot, open) == 88);
static_assert(offsetof(MDAPI_FutureSnapshot, volume) == 104);
static_assert(offsetof(MDAPI_FutureSnapshot, turnover) == 112);
static_assert(offsetof(MDAPI_FutureSnapshot, openInterest) == 120);
static_assert(offsetof(MDAPI_FutureSnapshot, close) == 128);
static_assert(offsetof(MDAPI_FutureSnapshot, preDelta) == 144);
static_assert(offsetof(MDAPI_FutureSnapshot, askPrice) == 160);
static_assert(offsetof(MDAPI_FutureSnapshot, askVolume) == 184);
static_assert(offsetof(MDAPI_FutureSnapshot, bidPrice) == 224);
static_assert(offsetof(MDAPI_FutureSnapshot, bidVolume) == 248);
static_assert(offsetof(MDAPI_FutureSnapshot, avgPrice) == 288);

static_assert(sizeof(MDAPI_FutureTick) == 72);
static_assert(offsetof(MDAPI_FutureTick, price) == 28);
static_assert(offsetof(MDAPI_FutureTick, volume) == 32);
static_assert(offsetof(MDAPI_FutureTick, riseFlag) == 40);
static_assert(offsetof(MDAPI_FutureTick, tradeSide) == 43);
static_assert(offsetof(MDAPI_FutureTick, openInterestChange) == 48);
static_assert(offsetof(MDAPI_FutureTick, values) == 56);

static_assert(sizeof(MDAPI_HKStockTick) == 72);
static_assert(offsetof(MDAPI_HKStockTick, tradeSide) == 42);
static_assert(offsetof(MDAPI_HKStockTick, values) == 56);

static_assert(sizeof(MDAPI_FutureMin) == 104);
static_assert(offsetof(MDAPI_FutureMin, preSettle) == 28);
static_assert(offsetof(MDAPI_FutureMin, preOpenInterest) == 40);
static_assert(offsetof(MDAPI_FutureMin, open) == 48);
static_assert(offsetof(MDAPI_FutureMin, volume) == 64);
static_assert(offsetof(MDAPI_FutureMin, turnover) == 72);
static_assert(offsetof(MDAPI_FutureMin, openInterest) == 80);
static_assert(offsetof(MDAPI_FutureMin, close) == 88);
static_assert(offsetof(MDAPI_FutureMin, avgPrice) == 96);

static_assert(sizeof(MDAPI_OrderQueue) == 844);
static_assert(offsetof(MDAPI_OrderQueue, level) == 28);
static_assert(offsetof(MDAPI_OrderQueue, side) == 29);
static_assert(offsetof(MDAPI_OrderQueue, price) == 32);
static_assert(offsetof(MDAPI_OrderQueue, orders) == 44);

static_assert(sizeof(MDAPI_ETFArbMonitor) == 104);
static_assert(offsetof(MDAPI_ETFArbMonitor, premiumEtfValue) == 32);
static_assert(offsetof(MDAPI_ETFArbMonitor, discountEtfValue) == 64);
static_assert(offsetof(MDAPI_ETFArbMonitor, cashSubstitutionEffect) == 96);
