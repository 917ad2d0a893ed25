#pragma once

#include "platform/quotewire/MDApiSeries.h"

#include <cstddef>
#include <cstdint>

// Records of the market-data API's stock, index and option ticks, trade-by-trade and
// order-by-order data and of the stock, index, option and Hong Kong minute series. The API's
// own records: natural alignment with the gaps spelled out, so every offset is fixed. Each
// starts with the market, the code (16 bytes), the date and the time at 24. Prices in
// 1/10000 of the currency unit, volumes in shares.

// The history requests of ticks (MDApi_ReqTickTransaction, MDApi_ReqIndexTickTransaction),
// of order-by-order data (MDApi_ReqGetMarketData) and of minutes (MDApi_ReqMin,
// MDApi_ReqIndexMin) are the series request.
using TickHistoryRequest = MDAPI_ReqSeries;
using MinuteRequest = MDAPI_ReqSeries;

// Sub data types of trade-by-trade and order-by-order data, beside those of MDApiSeries.h.
constexpr std::int32_t MDAPI_SUBDATA_STOCK_TRANS = 6;
constexpr std::int32_t MDAPI_SUBDATA_STOCK_ORDER = 9;

// Data kind that MDApi_ReqGetMarketData takes for order-by-order history.
constexpr std::int32_t MDAPI_MARKETDATA_ORDER = 9;

// Stock tick: API kind 3, sub-kind 1 on the stock server (sub data type 4).
struct MDAPI_StockTick
{
    std::int32_t  market;
    char          code[16];
    std::int32_t  date;
    std::int32_t  time;             // hhmmssmmm
    std::uint32_t price;
    std::int64_t  volume;           // traded in the tick
    char          riseFlag;         // against the previous close: '1' up, '2' down, '0' level
    char          tickFlag;         // against the previous tick, the same characters
    char          tradeSide;        // 'B' mostly bought, 'S' mostly sold, 'N' neither
    char          reserved43;
    std::int32_t  tickIndex;        // number of the tick within the code and day
    std::int64_t  innerVolume;      // cumulative volume traded at the bid
    std::int64_t  outerVolume;      // cumulative volume traded at the ask
};

// Index tick: API kind 4, sub-kind 1 on the stock server (sub data type 5).
struct MDAPI_IndexTick
{
    std::int32_t market;
    char         code[16];
    std::int32_t date;
    std::int32_t time;              // hhmmssmmm
    std::int32_t reserved28;        // alignment gap
    double       totalTurnover;     // of the day
    std::int64_t totalVolume;       // of the day
};

// Option tick: API kind 3, sub-kind 1 on the option server (sub data type 4).
struct MDAPI_OptionTick
{
    std::int32_t  market;
    char          code[16];
    std::int32_t  date;
    std::int32_t  time;             // hhmmssmmm
    std::uint32_t price;
    std::int64_t  volume;           // traded in the tick
    char          riseFlag;
    char          tickFlag;
    char          priceDirection;   // 'B' traded at the ask, 'S' at the bid, 'N' inside
    char          tradeSide;
    std::int32_t  reserved44;       // alignment gap
    std::int64_t  openInterestChange;
    std::int64_t  openInterest;
    std::int64_t  tickIndex;        // number of the tick within the code and day
};

// One trade of the trade-by-trade feed: API kind 11 on the stock server (sub data type 6).
struct MDAPI_StockTrans
{
    std::int32_t  market;
    char          code[16];
    std::int32_t  date;
    std::int32_t  time;             // hhmmssmmm
    std::uint32_t tradeIndex;       // value A
    std::uint32_t price;            // value B
    std::uint32_t askOrderIndex;    // value C
    std::uint32_t bidOrderIndex;    // value D
    std::int32_t  reserved44;
    std::int64_t  volume;           // value E
    double        amount;           // value F
    char          side;             // flag A: 'B' buyer initiated, 'S' seller initiated, 'N' auction
    char          kind;             // flag B: 'F' trade, '4' cancel
    char          functionCode;     // flag C
    char          reserved67[5];
    std::int32_t  channel;          // value G
    std::int32_t  value76;          // values H to J: 0
    std::int32_t  value80;
    std::int32_t  value84;
};

// One order of the order-by-order feed: API kind 14 on the stock server (sub data type 9).
struct MDAPI_StockOrder
{
    std::int32_t  market;
    char          code[16];
    std::int32_t  date;
    std::int32_t  time;             // hhmmssmmm
    std::uint32_t orderIndex;
    std::uint32_t price;            // 0 for market orders
    std::uint32_t volume;
    char          orderKind;        // '1' market, '2' limit, 'U' own best
    char          orderCode;        // '1' buy, '2' sell
    char          reserved42[2];
};

// Stock minute point: API kind 1, sub-kind 1 on the stock server (sub data type 2).
struct MDAPI_StockMin
{
    std::int32_t market;
    char         code[16];
    std::int32_t date;
    std::int32_t time;              // hhmmss of the minute's end
    std::int32_t status;
    std::int32_t prevClose;
    std::int32_t open;              // of the minute
    std::int32_t high;
    std::int32_t low;
    std::int32_t latest;
    std::int32_t reserved52;
    std::int64_t totalVolume;       // of the day up to the minute
    std::int32_t iopv;              // ETFs
    std::int32_t reserved68;
    double       totalAmount;
    std::int64_t totalBidVolume;    // resting on the bid at the minute's end
    std::int64_t totalAskVolume;
    std::int32_t peRatio;
    std::int32_t change;            // latest - previous close
};

// Index minute point: API kind 2, sub-kind 1 on the stock server (sub data type 3).
struct MDAPI_IndexMin
{
    std::int32_t market;
    char         code[16];
    std::int32_t date;
    std::int32_t time;
    std::int32_t prevClose;
    std::int32_t open;
    std::int32_t high;
    std::int32_t low;
    std::int32_t latest;
    std::int64_t volume;            // of the day up to the minute
    double       amount;
};

// Option minute point: API kind 1, sub-kind 1 on the option server (sub data type 2).
struct MDAPI_OptionMin
{
    std::int32_t market;
    char         code[16];
    std::int32_t date;
    std::int32_t time;
    std::int32_t reserved28;
    std::int64_t openInterest;
    std::int64_t totalVolume;
    double       amount;
    std::int32_t preSettle;
    std::int32_t open;
    std::int32_t high;
    std::int32_t low;
    std::int32_t latest;
    std::int32_t settle;            // 0 until the close
};

// Hong Kong minute point: API kind 1, sub-kind 1 on the Hong Kong server (sub data type 2).
struct MDAPI_HKStockMin
{
    std::int32_t market;
    char         code[16];
    std::int32_t date;
    std::int32_t time;
    std::int32_t open;
    std::int32_t high;
    std::int32_t low;
    std::int32_t close;
    std::int32_t prevClose;
    std::int64_t totalVolume;
    double       totalAmount;
};

// The names the caches use for the same records.
using ApiStockTickRecord = MDAPI_StockTick;
using ApiIndexTickRecord = MDAPI_IndexTick;
using ApiOptionTickRecord = MDAPI_OptionTick;
using ApiStockTransRecord = MDAPI_StockTrans;
using ApiStockOrderRecord = MDAPI_StockOrder;
using ApiStockMinRecord = MDAPI_StockMin;
using ApiIndexMinRecord = MDAPI_IndexMin;
using ApiOptionMinRecord = MDAPI_OptionMin;
using ApiHKStockMinRecord = MDAPI_HKStockMin;

static_assert(sizeof(MDAPI_StockTick) == 64);
static_assert(offsetof(MDAPI_StockTick, time) == 24);
static_assert(offsetof(MDAPI_StockTick, price) == 28);
static_assert(offsetof(MDAPI_StockTick, volume) == 32);
static_assert(offsetof(MDAPI_StockTick, riseFlag) == 40);
static_assert(offsetof(MDAPI_StockTick, tradeSide) == 42);
static_assert(offsetof(MDAPI_StockTick, tickIndex) == 44);
static_assert(offsetof(MDAPI_StockTick, innerVolume) == 48);
static_assert(offsetof(MDAPI_StockTick, outerVolume) == 56);

static_assert(sizeof(MDAPI_IndexTick) == 48);
static_assert(offsetof(MDAPI_IndexTick, time) == 24);
static_assert(offsetof(MDAPI_IndexTick, totalTurnover) == 32);
static_assert(offsetof(MDAPI_IndexTick, totalVolume) == 40);

static_assert(sizeof(MDAPI_OptionTick) == 72);
static_assert(offsetof(MDAPI_OptionTick, price) == 28);
static_assert(offsetof(MDAPI_OptionTick, volume) == 32);
static_assert(offsetof(MDAPI_OptionTick, priceDirection) == 42);
static_assert(offsetof(MDAPI_OptionTick, tradeSide) == 43);
static_assert(offsetof(MDAPI_OptionTick, openInterestChange) == 48);
static_assert(offsetof(MDAPI_OptionTick, openInterest) == 56);
static_assert(offsetof(MDAPI_OptionTick, tickIndex) == 64);

static_assert(sizeof(MDAPI_StockTrans) == 88);
static_assert(offsetof(MDAPI_StockTrans, date) == 20);
static_assert(offsetof(MDAPI_StockTrans, time) == 24);
static_assert(offsetof(MDAPI_StockTrans, tradeIndex) == 28);
static_assert(offsetof(MDAPI_StockTrans, bidOrderIndex) == 40);
static_assert(offsetof(MDAPI_StockTrans, volume) == 48);
static_assert(offsetof(MDAPI_StockTrans, amount) == 56);
static_assert(offsetof(MDAPI_StockTrans, side) == 64);
static_assert(offsetof(MDAPI_StockTrans, functionCode) == 66);
static_assert(offsetof(MDAPI_StockTrans, channel) == 72);
static_assert(offsetof(MDAPI_StockTrans, value84) == 84);

static_assert(sizeof(MDAPI_StockOrder) == 44);
static_assert(offsetof(MDAPI_StockOrder, time) == 24);
static_assert(offsetof(MDAPI_StockOrder, orderIndex) == 28);
static_assert(offsetof(MDAPI_StockOrder, volume) == 36);
static_assert(offsetof(MDAPI_StockOrder, orderKind) == 40);
static_assert(offsetof(MDAPI_StockOrder, orderCode) == 41);

static_assert(sizeof(MDAPI_StockMin) == 104);
static_assert(offsetof(MDAPI_StockMin, status) == 28);
static_assert(offsetof(MDAPI_StockMin, latest) == 48);
static_assert(offsetof(MDAPI_StockMin, totalVolume) == 56);
static_assert(offsetof(MDAPI_StockMin, iopv) == 64);
static_assert(offsetof(MDAPI_StockMin, totalAmount) == 72);
static_assert(offsetof(MDAPI_StockMin, totalBidVolume) == 80);
static_assert(offsetof(MDAPI_StockMin, totalAskVolume) == 88);
static_assert(offsetof(MDAPI_StockMin, peRatio) == 96);
static_assert(offsetof(MDAPI_StockMin, change) == 100);

static_assert(sizeof(MDAPI_IndexMin) == 64);
static_assert(offsetof(MDAPI_IndexMin, prevClose) == 28);
static_assert(offsetof(MDAPI_IndexMin, latest) == 44);
static_assert(offsetof(MDAPI_IndexMin, volume) == 48);
static_assert(offsetof(MDAPI_IndexMin, amount) == 56);

static_assert(sizeof(MDAPI_OptionMin) == 80);
static_assert(offsetof(MDAPI_OptionMin, openInterest) == 32);
static_assert(offsetof(MDAPI_OptionMin, totalVolume) == 40);
static_assert(offsetof(MDAPI_OptionMin, amount) == 48);
static_assert(offsetof(MDAPI_OptionMin, preSettle) == 56);
static_assert(offsetof(MDAPI_OptionMin, settle) == 76);

static_assert(sizeof(MDAPI_HKStockMin) == 64);
static_assert(offsetof(MDAPI_HKStockMin, open) == 28);
static_assert(offsetof(MDAPI_HKStockMin, prevClose) == 44);
static_assert(offsetof(MDAPI_HKStockMin, totalVolume) == 48);
static_assert(offsetof(MDAPI_HKStockMin, totalAmount) == 56);

// The last int of a series request: the largest number of records per code that an
// order-by-order history answer holds, the latest ones (0: all).
inline std::int32_t RecordLimitOf(const MDAPI_ReqSeries& request)
{
    return request.reserved40;
}

inline void SetRecordLimit(MDAPI_ReqSeries& request, std::int32_t limit)
{
    request.reserved40 = limit;
}
