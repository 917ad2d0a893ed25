#pragma once

#include <cstdint>
#include <string>

namespace sim {

// One minute of an instrument's minute series; time is the minute's end (0931 holds 9:30:00-9:30:59).
struct MinuteBar
{
    std::string code;
    int market = -1;
    int date = 0;
    int time = 0;                 // hhmm00 of the minute's end, 93100
    std::int64_t prevClose = 0;
    std::int64_t open = 0;        // x10000
    std::int64_t high = 0;
    std::int64_t low = 0;
    std::int64_t close = 0;
    std::int64_t volume = 0;      // volume within the minute
    double amount = 0;
    std::int64_t avgPrice = 0;    // volume-weighted price of the day up to the minute
    std::int64_t totalVolume = 0; // volume of the day up to the minute
    double totalAmount = 0;
    std::int64_t iopv = 0;        // ETFs
    std::int64_t openInterest = 0;// futures and options
    std::int64_t bidVolume = 0;   // volume resting on the bid / ask at the minute's end
    std::int64_t askVolume = 0;
};

} // namespace sim
