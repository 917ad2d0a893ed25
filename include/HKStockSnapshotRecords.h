#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// Hong Kong snapshot as the market-data library hands it out (data type 1106), in arrays of
// stride 520. Prices in 1/10000 of a Hong Kong dollar; a field nothing fills is 0.
struct CTZDCM_struHKStockMarketData
{
    char          code[16];          // at most 15 characters
    char          reserved16[32];
    std::int32_t  market;            // TZ_ENUM_MARKET (8)
    std::int32_t  kind;              // security kind
    std::int32_t  decimals;          // price decimals for display
    std::int32_t  date;              // yyyymmdd
    std::int32_t  time;
    std::int32_t  figure68;          // passed through from the market-data API
    std::uint32_t preClose;
    std::uint32_t nominal;           // nominal price
    std::uint32_t open;
    std::uint32_t high;
    std::uint32_t low;
    std::uint32_t last;
    std::int64_t  totalVolume;
    double        turnover;
    std::uint32_t askPrice[10];      // levels 1 to 10
    std::int64_t  askVolume[10];
    std::uint32_t askFigures[10];    // per level, passed through (order counts)
    char          reserved272[40];
    std::uint32_t bidPrice[10];
    std::int64_t  bidVolume[10];
    std::uint32_t bidFigures[10];
    char          reserved472[40];
    std::uint32_t lastVolume;        // volume of the latest trade
    std::int32_t  figure516;         // passed through from the market-data API
};
#pragma pack(pop)

static_assert(sizeof(CTZDCM_struHKStockMarketData) == 520);
static_assert(offsetof(CTZDCM_struHKStockMarketData, market) == 48);
static_assert(offsetof(CTZDCM_struHKStockMarketData, kind) == 52);
static_assert(offsetof(CTZDCM_struHKStockMarketData, decimals) == 56);
static_assert(offsetof(CTZDCM_struHKStockMarketData, date) == 60);
static_assert(offsetof(CTZDCM_struHKStockMarketData, figure68) == 68);
static_assert(offsetof(CTZDCM_struHKStockMarketData, preClose) == 72);
static_assert(offsetof(CTZDCM_struHKStockMarketData, last) == 92);
static_assert(offsetof(CTZDCM_struHKStockMarketData, totalVolume) == 96);
static_assert(offsetof(CTZDCM_struHKStockMarketData, turnover) == 104);
static_assert(offsetof(CTZDCM_struHKStockMarketData, askPrice) == 112);
static_assert(offsetof(CTZDCM_struHKStockMarketData, askVolume) == 152);
static_assert(offsetof(CTZDCM_struHKStockMarketData, askFigures) == 232);
static_assert(offsetof(CTZDCM_struHKStockMarketData, bidPrice) == 312);
static_assert(offsetof(CTZDCM_struHKStockMarketData, bidVolume) == 352);
static_assert(offsetof(CTZDCM_struHKStockMarketData, bidFigures) == 432);
static_assert(offsetof(CTZDCM_struHKStockMarketData, lastVolume) == 512);
static_assert(offsetof(CTZDCM_struHKStockMarketData, figure516) == 516);
