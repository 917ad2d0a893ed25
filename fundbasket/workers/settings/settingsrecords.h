#pragma once

#include <cstddef>
#include <cstdint>

// Records of the module's settings store: the per-market fee record and the remembered
// choices of two query tabs, kept in the settings file as they are in memory (their natural
// layout has no padding; the asserts below hold it to the file's).

// The fees of one market, as the order engines and the arbitrage estimate read them (rates
// in per mille of an amount, per-share fees per 1000 shares).
struct FeeRateSet
{
    enum Position {
        ComponentBuyRate = 0,        // p0
        ComponentSellRate = 1,       // p2
        AlternativeComponentRate = 2,// always 0.0
        ComponentBuyRate2 = 3,       // p7
        ComponentSellRate2 = 4,      // p8
        Carried = 5,                 // p3
        ComponentSellRate3 = 6,      // p4
        EtfBuyRate = 7,              // p5
        EtfSellRate = 8,             // p6
        CreationFee = 9,             // p9
        RedemptionFee = 10,          // p10
        ComponentBuyShareFee = 11,   // p11
        ComponentSellShareFee = 12,  // p12
        Count = 13
    };
    double values[Count] = {};
};

// The cancellable-orders tab's choices ("取价:", float, select all, "监控价格：").
struct ChaseSettings
{
    std::int32_t priceTypeIndex;
    std::int32_t floatIndex;
    std::uint8_t selectAll;
    char         reserved[7];
    double       monitorPrice;
};

// The holdings tab's choices.
struct ClosePositionSettings
{
    std::int32_t priceTypeIndex;
    std::int32_t floatIndex;
    std::int32_t sellablePercentIndex;     // "100 %", "80 %", "50 %", "20 %", "10 %"
    char         reserved12;
    std::uint8_t noTradeAtLimitUp;         // "涨停不交易"
    std::uint8_t hideZeroHoldings;         // "不显示零持仓"
    char         reserved15;
};

static_assert(sizeof(FeeRateSet) == 104);
static_assert(sizeof(ChaseSettings) == 24);
static_assert(offsetof(ChaseSettings, monitorPrice) == 16);
static_assert(sizeof(ClosePositionSettings) == 16);
static_assert(offsetof(ClosePositionSettings, noTradeAtLimitUp) == 13);

// One side price of buy-and-create and redeem-and-sell orders: a price-type code (23 the
// automatic order-book level) and a float in ticks.
struct SidePriceSetting
{
    std::int32_t priceType = 23;
    std::int32_t floatTicks = 0;
};
