#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// The queue of orders at the best price of one side: the first orders' volumes in time order.
struct OrderQueue
{
    static constexpr int kMaxOrders = 50;

    std::string code;
    int market = -1;
    int date = 0;
    int time = 0;                 // hhmmssmmm
    char side = 'B';              // 'B' bid, 'A' ask
    int level = 1;                // price level the queue stands at
    std::int64_t price = 0;       // x10000; 0 when the side is empty
    std::int64_t totalOrders = 0; // orders at the price
    std::vector<std::int64_t> volumes;  // the first kMaxOrders orders' volumes
};

} // namespace sim
