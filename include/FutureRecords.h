#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// Futures snapshot as the market-data library hands it out (data type 1103), in arrays of
// stride 324. Prices in the market-data API's integer unit (1/10000 yuan), passed unchanged.
struct CTZDCM_struFutureMarketData
{
    char          code[24];            // at most 23 characters
    char          name[32];            // GBK, at most 31 characters
    std::int32_t  market;              // TZ_ENUM_MARKET
    std::int32_t  itemValue;           // the code table item's int at 80 (price decimals)
    std::int32_t  date;                // yyyymmdd
    std::int32_t  time;                // hhmmssmmm
    char          exchange[9];         // exchange code, at most 8 characters
    char          exchangeCode[31];    // contract code at the exchange, at most 30 characters
    std::int32_t  preSettle;
    std::int32_t  preClose;
    double        preOpenInterest;
    std::int32_t  open;
    std::int32_t  high;
    std::int32_t  low;
    std::int32_t  last;
    std::int64_t  volume;
    double        turnover;
    double        openInterest;
    std::int32_t  close;
    std::int32_t  settle;
    std::int32_t  limitUp;
    std::int32_t  limitDown;
    double        preDelta;
    double        delta;
    std::int32_t  askPrice[5];         // best first
    std::int64_t  askVolume[5];
    std::int32_t  bidPrice[5];         // best first
    std::int64_t  bidVolume[5];
    std::int32_t  avgPrice;            // average price of the day
};

// One point of a futures minute series (data type 1202), in arrays of stride 136.
struct CTZDCM_struFutureMinData
{
    char          code[24];            // at most 23 characters
    char          name[32];            // GBK; empty when the code table does not know the contract
    std::int32_t  market;              // TZ_ENUM_MARKET; 0 when the code table does not know it
    std::int32_t  date;                // yyyymmdd
    std::int32_t  time;                // time of the minute
    std::int32_t  preSettle;
    std::int32_t  preClose;
    char          reserved76[8];       // 0
    std::int32_t  open;
    std::int32_t  high;
    std::int32_t  low;
    std::int32_t  last;
    std::int64_t  volume;
    double        turnover;
    double        openInterest;
    std::int32_t  close;
    std::int32_t  settle;
    std::int32_t  avgPrice;
};
#pragma pack(pop)

static_assert(sizeof(CTZDCM_struFutureMarketData) == 324);
static_assert(offsetof(CTZDCM_struFutureMarketData, name) == 24);
static_assert(offsetof(CTZDCM_struFutureMarketData, market) == 56);
static_assert(offsetof(CTZDCM_struFutureMarketData, itemValue) == 60);
static_assert(offsetof(CTZDCM_struFutureMarketData, date) == 64);
static_assert(offsetof(CTZDCM_struFutureMarketData, exchange) == 72);
static_assert(offsetof(CTZDCM_struFutureMarketData, exchangeCode) == 81);
static_assert(offsetof(CTZDCM_struFutureMarketData, preSettle) == 112);
static_assert(offsetof(CTZDCM_struFutureMarketData, preOpenInterest) == 120);
static_assert(offsetof(CTZDCM_struFutureMarketData, open) == 128);
static_assert(offsetof(CTZDCM_struFutureMarketData, last) == 140);
static_assert(offsetof(CTZDCM_struFutureMarketData, volume) == 144);
static_assert(offsetof(CTZDCM_struFutureMarketData, turnover) == 152);
static_assert(offsetof(CTZDCM_struFutureMarketData, openInterest) == 160);
static_assert(offsetof(CTZDCM_struFutureMarketData, close) == 168);
static_assert(offsetof(CTZDCM_struFutureMarketData, limitDown) == 180);
static_assert(offsetof(CTZDCM_struFutureMarketData, preDelta) == 184);
static_assert(offsetof(CTZDCM_struFutureMarketData, delta) == 192);
static_assert(offsetof(CTZDCM_struFutureMarketData, askPrice) == 200);
static_assert(offsetof(CTZDCM_struFutureMarketData, askVolume) == 220);
static_assert(offsetof(CTZDCM_struFutureMarketData, bidPrice) == 260);
static_assert(offsetof(CTZDCM_struFutureMarketData, bidVolume) == 280);
static_assert(offsetof(CTZDCM_struFutureMarketData, avgPrice) == 320);

static_assert(sizeof(CTZDCM_struFutureMinData) == 136);
static_assert(offsetof(CTZDCM_struFutureMinData, market) == 56);
static_assert(offsetof(CTZDCM_struFutureMinData, date) == 60);
static_assert(offsetof(CTZDCM_struFutureMinData, time) == 64);
static_assert(offsetof(CTZDCM_struFutureMinData, preClose) == 72);
static_assert(offsetof(CTZDCM_struFutureMinData, open) == 84);
static_assert(offsetof(CTZDCM_struFutureMinData, last) == 96);
static_assert(offsetof(CTZDCM_struFutureMinData, volume) == 100);
static_assert(offsetof(CTZDCM_struFutureMinData, turnover) == 108);
static_assert(offsetof(CTZDCM_struFutureMinData, openInterest) == 116);
static_assert(offsetof(CTZDCM_struFutureMinData, close) == 124);
static_assert(offsetof(CTZDCM_struFutureMinData, settle) == 128);
static_assert(offsetof(CTZDCM_struFutureMinData, avgPrice) == 132);
