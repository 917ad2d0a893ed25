#pragma once

#include "SimTypes.h"
#include <cstdint>
#include <string>

namespace sim {

// The latest state of one instrument: prices of the day, ten-level book with order
// counts, totals, and the figures of funds, futures and options. Levels without a
// price are 0. Stocks and funds fill ten levels; futures and options five.
struct Snapshot
{
    static constexpr int kLevels = 10;

    std::string code;
    int market = -1;
    std::string name;                      // UTF-8
    int securityType = 0;
    int decimals = 2;
    int date = 0;                          // yyyymmdd
    int time = 0;                          // hhmmssmmm
    char phase = kPhaseClosed;             // kPhase...
    int status = kStatusNormal;            // kStatus...

    std::int64_t prevClose = 0;            // x10000 (indices: the level x10000)
    std::int64_t open = 0;
    std::int64_t high = 0;
    std::int64_t low = 0;
    std::int64_t last = 0;
    std::int64_t close = 0;                // 0 until the close
    std::int64_t limitUp = 0;              // 0 = no limit
    std::int64_t limitDown = 0;

    std::int64_t askPrice[kLevels] = {};   // level 1 (best) first
    std::int64_t askVolume[kLevels] = {};
    std::int64_t askOrders[kLevels] = {};  // number of orders at the level
    std::int64_t bidPrice[kLevels] = {};
    std::int64_t bidVolume[kLevels] = {};
    std::int64_t bidOrders[kLevels] = {};

    std::int64_t tradeCount = 0;           // number of trades of the day
    std::int64_t volume = 0;               // total volume of the day
    double amount = 0;                     // total turnover of the day
    std::int64_t lastVolume = 0;           // volume of the latest trade
    std::int64_t totalBidVolume = 0;       // volume resting on the bid side (all levels of the feed)
    std::int64_t totalAskVolume = 0;
    std::int64_t avgBidPrice = 0;          // volume-weighted bid price
    std::int64_t avgAskPrice = 0;
    std::int64_t avgPrice = 0;             // volume-weighted price of the day
    std::int64_t innerVolume = 0;          // volume traded at the bid (sells)
    std::int64_t outerVolume = 0;          // volume traded at the ask (buys)

    std::int64_t iopv = 0;                 // ETFs: indicative value per share x10000; else 0
    std::int64_t prevIopv = 0;

    // Futures and options.
    std::int64_t prevSettle = 0;
    std::int64_t settle = 0;               // 0 until the close
    std::int64_t openInterest = 0;
    std::int64_t prevOpenInterest = 0;
    double prevDelta = 0;
    double delta = 0;
    std::int64_t refPrice = 0;             // options: dynamic reference price
    std::int64_t underlyingLast = 0;       // options and convertible bonds: the underlying's last
};

} // namespace sim
