#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// One item of a basket as the basket manager keeps it; texts as Qt strings, GBK only in
// the file and in the records handed out.
struct BasketItem
{
    QString code;
    QString name;
    std::int32_t market = -1;          // TZ_ENUM_MARKET
    std::int32_t marketType = 0;       // BASKET_MARKET_*
    std::int64_t quantity = 0;         // shares per copy
    std::int32_t direction = -1;       // 0 buy, 1 sell, -1 none
};

struct Basket
{
    std::int32_t id = 0;               // unique within the file, from 1
    QString name;
    bool ownDirections = false;        // the items' directions count, not the trading window's
    bool forThisRun = false;           // imported in this run: listed and traded, never written to the file
    std::vector<BasketItem> items;
};
