#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// One side of one stock's order queue at the best price (data type 1112); the bid side and
// the ask side come as two records of stride 874.
struct CTZDCM_struOrderQueueData
{
    std::int32_t  market;              // TZ_ENUM_MARKET; 0 when the code table lacks the stock
    char          code[16];            // at most 15 characters
    char          name[32];            // GBK, at most 31 characters
    std::int32_t  date;                // yyyymmdd
    std::int32_t  time;                // hhmmssmmm
    char          level;               // price level
    char          side;                // 'B' bid, 'A' ask
    std::uint32_t price;               // 1/10000 yuan
    std::uint32_t totalOrders;         // orders at the price
    std::uint32_t disclosedOrders;     // orders disclosed in the queue
    char          orders[800];         // the market-data API's queue, passed on unchanged
};
#pragma pack(pop)

static_assert(sizeof(CTZDCM_struOrderQueueData) == 874);
static_assert(offsetof(CTZDCM_struOrderQueueData, code) == 4);
static_assert(offsetof(CTZDCM_struOrderQueueData, name) == 20);
static_assert(offsetof(CTZDCM_struOrderQueueData, date) == 52);
static_assert(offsetof(CTZDCM_struOrderQueueData, time) == 56);
static_assert(offsetof(CTZDCM_struOrderQueueData, level) == 60);
static_assert(offsetof(CTZDCM_struOrderQueueData, side) == 61);
static_assert(offsetof(CTZDCM_struOrderQueueData, price) == 62);
static_assert(offsetof(CTZDCM_struOrderQueueData, totalOrders) == 66);
static_assert(offsetof(CTZDCM_struOrderQueueData, disclosedOrders) == 70);
static_assert(offsetof(CTZDCM_struOrderQueueData, orders) == 74);
