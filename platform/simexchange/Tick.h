#pragma once

#include <cstdint>
#include <string>

namespace sim {

// One point of an instrument's tick series: the trading of one simulation step.
struct Tick
{
    std::string code;
    int market = -1;
    std::int64_t index = 0;       // 1, 2, ... within the code and day
    int date = 0;
    int time = 0;                 // hhmmssmmm
    std::int64_t price = 0;       // last price after the step (indices: level) x10000
    std::int64_t volume = 0;      // volume traded in the step
    double amount = 0;            // turnover of the step
    std::int64_t totalVolume = 0;
    double totalAmount = 0;
    char side = 'N';              // 'B' the step's volume was mostly bought, 'S' sold, 'N' neither
    char riseFlag = '0';          // against the previous close: '1' up, '2' down, '0' level
    char tickFlag = '0';          // against the previous tick: '1' up, '2' down, '0' level
    std::int64_t innerVolume = 0; // cumulative volume at the bid
    std::int64_t outerVolume = 0; // cumulative volume at the ask
    std::int64_t openInterest = 0;      // futures and options
    std::int64_t openInterestChange = 0;
    std::int64_t bidPrice = 0;    // best bid and ask after the step
    std::int64_t askPrice = 0;
};

} // namespace sim
