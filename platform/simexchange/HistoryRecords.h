#pragma once

#include <cstdint>

namespace sim {

// What the exchange keeps of each tick, trade and order of an instrument's day, in the widths
// the feed serves them (prices and indices 32 bits): code and market are the instrument's,
// a trade's amount follows from its price and volume.
#pragma pack(push, 1)
struct TickEntry
{
    std::int32_t index;
    std::int32_t date;
    std::int32_t time;
    std::int32_t price;
    std::int32_t bidPrice;
    std::int32_t askPrice;
    std::int64_t volume;
    double       amount;
    std::int64_t totalVolume;
    double       totalAmount;
    std::int64_t innerVolume;
    std::int64_t outerVolume;
    std::int64_t openInterest;
    std::int64_t openInterestChange;
    char         side;
    char         riseFlag;
    char         tickFlag;
};

struct TradeEntry
{
    std::int32_t index;
    std::int32_t date;
    std::int32_t time;
    std::int32_t price;
    std::int64_t volume;
    std::int32_t buyOrderIndex;
    std::int32_t sellOrderIndex;
    char         side;
    char         kind;
};

struct OrderEntry
{
    std::int32_t index;
    std::int32_t date;
    std::int32_t time;
    std::int32_t price;
    std::int64_t volume;
    char         side;
    char         type;
};
#pragma pack(pop)
static_assert(sizeof(TickEntry) == 91);
static_assert(sizeof(TradeEntry) == 34);
static_assert(sizeof(OrderEntry) == 26);

} // namespace sim
