#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// Stock or index snapshot as the market-data library hands it out (data types 1101 and 1102),
// in arrays of stride 412. Prices in 1/10000 of the currency unit (an index in points x 10000),
// volumes in shares, turnover in currency units; a field nothing fills is 0.
struct CTZDCM_struStockMarketData
{
    char          code[24];          // at most 23 characters
    char          name[32];          // GBK, at most 31 characters
    std::int32_t  market;            // TZ_ENUM_MARKET
    std::int32_t  kind;              // security kind
    std::int32_t  decimals;          // price decimals for display
    std::int32_t  date;              // yyyymmdd
    std::int32_t  time;              // hhmmssmmm
    std::int32_t  status;            // trading status
    std::uint32_t preClose;
    std::uint32_t open;
    std::uint32_t high;
    std::uint32_t low;
    std::uint32_t last;
    std::uint32_t askPrice[10];      // levels 1 to 10
    std::int64_t  askVolume[10];
    std::uint32_t bidPrice[10];
    std::int64_t  bidVolume[10];
    std::uint32_t tradeCount;
    std::int64_t  totalVolume;
    double        turnover;
    std::int32_t  extra1[8];         // passed through from the market-data API
    std::uint32_t limitUp;
    std::uint32_t limitDown;
    std::int32_t  extra2[3];         // passed through from the market-data API
};
#pragma pack(pop)

static_assert(sizeof(CTZDCM_struStockMarketData) == 412);
static_assert(offsetof(CTZDCM_struStockMarketData, name) == 24);
static_assert(offsetof(CTZDCM_struStockMarketData, market) == 56);
static_assert(offsetof(CTZDCM_struStockMarketData, kind) == 60);
static_assert(offsetof(CTZDCM_struStockMarketData, decimals) == 64);
static_assert(offsetof(CTZDCM_struStockMarketData, date) == 68);
static_assert(offsetof(CTZDCM_struStockMarketData, time) == 72);
static_assert(offsetof(CTZDCM_struStockMarketData, status) == 76);
static_assert(offsetof(CTZDCM_struStockMarketData, preClose) == 80);
static_assert(offsetof(CTZDCM_struStockMarketData, open) == 84);
static_assert(offsetof(CTZDCM_struStockMarketData, high) == 88);
static_assert(offsetof(CTZDCM_struStockMarketData, low) == 92);
static_assert(offsetof(CTZDCM_struStockMarketData, last) == 96);
static_assert(offsetof(CTZDCM_struStockMarketData, askPrice) == 100);
static_assert(offsetof(CTZDCM_struStockMarketData, askVolume) == 140);
static_assert(offsetof(CTZDCM_struStockMarketData, bidPrice) == 220);
static_assert(offsetof(CTZDCM_struStockMarketData, bidVolume) == 260);
static_assert(offsetof(CTZDCM_struStockMarketData, tradeCount) == 340);
static_assert(offsetof(CTZDCM_struStockMarketData, totalVolume) == 344);
static_assert(offsetof(CTZDCM_struStockMarketData, turnover) == 352);
static_assert(offsetof(CTZDCM_struStockMarketData, extra1) == 360);
static_assert(offsetof(CTZDCM_struStockMarketData, limitUp) == 392);
static_assert(offsetof(CTZDCM_struStockMarketData, limitDown) == 396);
static_assert(offsetof(CTZDCM_struStockMarketData, extra2) == 400);
