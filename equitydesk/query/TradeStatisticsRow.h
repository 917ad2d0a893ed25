#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// One row of the trade statistics table: the sums of one security, exchange and trade type.
// The table's column set addresses it by offset.
#pragma pack(push, 1)
struct TradeStatisticsRow
{
    char         code[24];          // 0 at most 23 characters
    char         name[40];          // 24 GBK, at most 31 characters
    std::int32_t exchange;          // 64 trade exchange
    std::int32_t tradeType;         // 68 1 buy, 2 sell, as in the fill
    char         reserved72[24];
    std::int64_t cancelledQty;      // 96
    std::int64_t filledQty;         // 104
    std::int64_t averagePrice;      // 112 1/10000 yuan
    double       amount;            // 120 yuan
    char         reserved128[8];
    double       profit;            // 136 yuan, against the latest price
    std::int64_t latestPrice;       // 144 1/10000 yuan when the row was made, 0 when none was known
    char         reserved152[8];
};
#pragma pack(pop)

static_assert(sizeof(TradeStatisticsRow) == 160);
static_assert(offsetof(TradeStatisticsRow, exchange) == 64);
static_assert(offsetof(TradeStatisticsRow, cancelledQty) == 96);
static_assert(offsetof(TradeStatisticsRow, amount) == 120);
static_assert(offsetof(TradeStatisticsRow, profit) == 136);
static_assert(offsetof(TradeStatisticsRow, latestPrice) == 144);

// What a statistics row sums over.
struct StatisticsKey
{
    std::string code;
    std::int32_t exchange = 0;
    std::int32_t tradeType = 0;

    bool operator==(const StatisticsKey& other) const
    {
        return exchange == other.exchange && tradeType == other.tradeType && code == other.code;
    }
};

struct StatisticsKeyHash
{
    std::size_t operator()(const StatisticsKey& key) const
    {
        std::size_t h = std::hash<std::string>()(key.code);
        h ^= std::hash<std::int32_t>()(key.exchange) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h ^= std::hash<std::int32_t>()(key.tradeType) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};
