#pragma once

#include <cstdint>
#include <string>

namespace sim {

// A convertible bond with its underlying stock (the bond itself is also an Instrument).
struct ConvertibleBond
{
    std::string code;                 // "113050"
    int market = -1;
    std::string name;                 // UTF-8, "南银转债"
    std::string stockCode;            // the underlying stock, "601009"
    int stockMarket = -1;
    std::string stockName;
    std::int64_t conversionPrice = 0; // x10000
    int kind = 1;                     // 1 listed convertible bond
    int conversionStart = 0;          // yyyymmdd
};

} // namespace sim
