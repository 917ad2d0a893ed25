#pragma once

#include "include/SeriesRecords.h"

#include <cstddef>
#include <cstdint>

// Caller-facing records of the stock server's tick, trade-by-trade and order-by-order caches
// and of the option server's tick cache. Zeroed before they are filled: a field that a cache
// does not fill is 0.

// The code record of the tick, trade and order requests and copy-outs is the tick caches'
// code record: code text at 16 (an option's code at 0), market at 72.
using SeriesCodeRecord = TickCodeRecord;

#pragma pack(push, 1)
// One tick of the stock (1113), index (1114) and option (1113) tick caches, in arrays of
// stride 144. The same 144 bytes as CTZDCM_struTickTransData of the futures and Hong Kong
// tick caches, with the fields these caches fill named.
struct TickRecord
{
    char          optionCode[16];      // options: the API's code, at most 15 characters
    char          code[24];            // at most 23 characters; options: the code table's second code
    char          name[32];            // GBK; empty when the code table does not know the code
    std::int32_t  market;              // TZ_ENUM_MARKET; 0 when the code table does not know the code
    char          reserved76[8];       // 0
    std::int32_t  time;                // hhmmssmmm
    std::uint32_t price;               // indices: 0
    std::uint32_t volume;              // low 32 bits of the tick's volume, in shares
    char          riseFlag;            // against the previous close
    char          tickFlag;            // against the previous tick
    char          priceDirection;      // options
    char          tradeSide;           // buy or sell direction of the trade
    std::int32_t  value100;            // stocks: passed on from the API record unchanged
    std::int64_t  openInterestChange;  // options
    double        totalTurnover;       // indices
    std::int64_t  totalVolume;         // indices
    std::int64_t  innerVolume;         // stocks: cumulative volume at the bid; options: the API's bytes 56-63
    std::int64_t  outerVolume;         // stocks: cumulative volume at the ask; options: the API's bytes 64-71
};

// One trade of the trade-by-trade cache (1110), in arrays of stride 139. The values are the
// market-data API's, carried unchanged.
struct StockTransRecord
{
    char          reserved0[16];       // 0
    char          code[24];            // at most 23 characters
    char          name[32];            // GBK; empty when the code table does not know the code
    std::int32_t  market;              // TZ_ENUM_MARKET; 0 when the code table does not know the code
    char          reserved76[4];       // 0
    std::int32_t  date;                // yyyymmdd
    std::int32_t  time;                // hhmmssmmm
    std::uint32_t tradeIndex;          // number of the trade within the code and day
    std::uint32_t price;
    std::int64_t  volume;
    double        amount;
    char          side;                // 'B' buyer initiated, 'S' seller initiated, 'N' neither
    std::uint32_t askOrderIndex;       // numbers of the two orders that traded
    std::uint32_t bidOrderIndex;
    char          kind;                // 'F' trade, '4' cancel
    char          functionCode;
    std::int32_t  channel;
    std::int32_t  value127;
    std::int32_t  value131;
    std::int32_t  value135;
};

// One order of the order-by-order cache (1111), in arrays of stride 74.
struct StockOrderRecord
{
    std::int32_t  market;              // TZ_ENUM_MARKET; 0 when the code table does not know the code
    char          code[16];            // at most 15 characters
    char          name[32];            // GBK; empty when the code table does not know the code
    std::int32_t  date;                // yyyymmdd
    std::int32_t  time;                // hhmmssmmm
    std::uint32_t orderIndex;          // number of the order within the code and day
    std::uint32_t price;               // 0 for market orders
    std::uint32_t volume;
    char          orderKind;           // '1' market, '2' limit, 'U' own best
    char          orderCode;           // '1' buy, '2' sell
};
#pragma pack(pop)

static_assert(sizeof(TickRecord) == sizeof(CTZDCM_struTickTransData));
static_assert(offsetof(TickRecord, code) == offsetof(CTZDCM_struTickTransData, code));
static_assert(offsetof(TickRecord, name) == offsetof(CTZDCM_struTickTransData, name));
static_assert(offsetof(TickRecord, market) == offsetof(CTZDCM_struTickTransData, market));
static_assert(offsetof(TickRecord, time) == offsetof(CTZDCM_struTickTransData, time));
static_assert(offsetof(TickRecord, price) == 88);
static_assert(offsetof(TickRecord, volume) == 92);
static_assert(offsetof(TickRecord, riseFlag) == 96);
static_assert(offsetof(TickRecord, tradeSide) == 99);
static_assert(offsetof(TickRecord, value100) == 100);
static_assert(offsetof(TickRecord, openInterestChange) == 104);
static_assert(offsetof(TickRecord, totalTurnover) == 112);
static_assert(offsetof(TickRecord, totalVolume) == 120);
static_assert(offsetof(TickRecord, innerVolume) == 128);
static_assert(offsetof(TickRecord, outerVolume) == 136);
static_assert(sizeof(TickRecord) == 144);

static_assert(sizeof(StockTransRecord) == 139);
static_assert(offsetof(StockTransRecord, code) == 16);
static_assert(offsetof(StockTransRecord, name) == 40);
static_assert(offsetof(StockTransRecord, market) == 72);
static_assert(offsetof(StockTransRecord, date) == 80);
static_assert(offsetof(StockTransRecord, time) == 84);
static_assert(offsetof(StockTransRecord, tradeIndex) == 88);
static_assert(offsetof(StockTransRecord, price) == 92);
static_assert(offsetof(StockTransRecord, volume) == 96);
static_assert(offsetof(StockTransRecord, amount) == 104);
static_assert(offsetof(StockTransRecord, side) == 112);
static_assert(offsetof(StockTransRecord, askOrderIndex) == 113);
static_assert(offsetof(StockTransRecord, bidOrderIndex) == 117);
static_assert(offsetof(StockTransRecord, kind) == 121);
static_assert(offsetof(StockTransRecord, functionCode) == 122);
static_assert(offsetof(StockTransRecord, channel) == 123);
static_assert(offsetof(StockTransRecord, value135) == 135);

static_assert(sizeof(StockOrderRecord) == 74);
static_assert(offsetof(StockOrderRecord, code) == 4);
static_assert(offsetof(StockOrderRecord, name) == 20);
static_assert(offsetof(StockOrderRecord, date) == 52);
static_assert(offsetof(StockOrderRecord, time) == 56);
static_assert(offsetof(StockOrderRecord, orderIndex) == 60);
static_assert(offsetof(StockOrderRecord, price) == 64);
static_assert(offsetof(StockOrderRecord, volume) == 68);
static_assert(offsetof(StockOrderRecord, orderKind) == 72);
static_assert(offsetof(StockOrderRecord, orderCode) == 73);
