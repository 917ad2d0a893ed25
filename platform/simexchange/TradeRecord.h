#pragma once

#include <cstdint>
#include <string>

namespace sim {

// One trade of the trade-by-trade feed (also the trades of the broker's own fills).
struct TradeRecord
{
    std::string code;
    int market = -1;
    std::int64_t index = 0;       // trade index, 1, 2, ... within the code and day
    int date = 0;
    int time = 0;                 // hhmmssmmm
    std::int64_t price = 0;       // x10000
    std::int64_t volume = 0;
    double amount = 0;
    char side = 'B';              // 'B' buyer initiated, 'S' seller initiated, 'N' auction
    char kind = 'F';              // 'F' trade, '4' cancel (Shenzhen cancels appear in the feed)
    std::int64_t buyOrderIndex = 0;   // order indices of both sides (0 when unknown)
    std::int64_t sellOrderIndex = 0;
};

} // namespace sim
