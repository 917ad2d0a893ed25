#pragma once

#include <cstddef>
#include <cstdint>

namespace comb {

#pragma pack(push, 1)

// One basket item (sample): built by the trade windows, priced by CombTools, shown by the
// samples tab. Prices are in units of 1/10000.
struct BasketItemRecord
{
    std::int32_t takePart;        // 0   1 = priced and ordered; else quantity and price 0
    char         code[24];        // 4
    char         name[40];        // 28  local 8-bit
    std::int32_t decimals;        // 68  from the snapshot
    std::int64_t sampleQuantity;  // 72  per copy
    std::int32_t marketStatus;    // 80  0 none, 1 limit up, 2 limit down, 3 suspended, 4 normal
    double       change;          // 84  percent against the previous close
    std::int64_t currentPrice;    // 92
    std::int32_t direction;       // 100 1 buy, 2 sell (11, 12 count as buy, sell)
    std::int32_t priceType;       // 104 PRICETYPE
    double       orderValue;      // 108 set by the samples tab
    std::int64_t orderPrice;      // 116
    std::int64_t orderQuantity;   // 124
    std::int64_t holding;         // 132
    std::int64_t sellable;        // 140
};

// The order settings of a trade window, handed by value to the pricing.
struct BasketOrderSettings
{
    std::int32_t direction;       // 0  1 buy, 2 sell; anything else: each item's own direction
    std::int32_t priceType;       // 4  PRICETYPE; 24 = fixedPrice
    double       fixedPrice;      // 8
    std::int32_t floatType;       // 16 FLOATTYPE ticks
    double       copies;          // 20
    std::int32_t windowValue;     // 28 the windows' own
    char         windowBytes[8];  // 32 the windows' own
};

#pragma pack(pop)

static_assert(sizeof(BasketItemRecord) == 148);
static_assert(offsetof(BasketItemRecord, decimals) == 68);
static_assert(offsetof(BasketItemRecord, marketStatus) == 80);
static_assert(offsetof(BasketItemRecord, direction) == 100);
static_assert(offsetof(BasketItemRecord, orderValue) == 108);
static_assert(offsetof(BasketItemRecord, sellable) == 140);
static_assert(sizeof(BasketOrderSettings) == 40);
static_assert(offsetof(BasketOrderSettings, copies) == 20);

} // namespace comb
