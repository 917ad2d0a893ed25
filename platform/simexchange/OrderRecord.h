#pragma once

#include <cstdint>
#include <string>

namespace sim {

// One order of the order-by-order feed.
struct OrderRecord
{
    std::string code;
    int market = -1;
    std::int64_t index = 0;       // order index, 1, 2, ... within the code and day
    int date = 0;
    int time = 0;                 // hhmmssmmm
    std::int64_t price = 0;       // x10000; 0 for market orders
    std::int64_t volume = 0;
    char side = '1';              // '1' buy, '2' sell
    char type = '2';              // '1' market, '2' limit, 'U' own best
};

} // namespace sim
