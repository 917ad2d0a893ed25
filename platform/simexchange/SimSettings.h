#pragma once

#include "Site.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace win32 { class ManualClock; }

namespace sim {

// A demo account of the simulated broker. The passwords are settings, not secrets: the
// README lists the defaults below so that a user can log in to the embedded exchange.
struct DemoAccountSetting
{
    int type = 0;                 // kAccount...
    std::string account;
    std::string password;
    std::string clientName;       // UTF-8
    double cash = 0;              // cash at the start of the run
};

// How the simulation runs. Defaults:
//   accounts  normal 10111 "880001"/"111111", credit 10112 "880002"/"222222",
//             futures 10113 "880003"/"333333", options 10114 "880004"/"444444"
//   sites     market 127.0.0.1:7701 (5 ms), 7702 (30 ms), 7703 (450 ms), 7704 (down),
//             7705 (Shenzhen and Shanghai only, 10 ms);
//             trade  127.0.0.1:7801 (5 ms), 7802 (30 ms), 7803 (450 ms), 7804 (down)
//   pace      one snapshot per instrument per second; broker answers 20 ms after the site's delay
struct SimSettings
{
    bool deterministic = false;   // true: time moves only by step(); false: the simulation thread runs it
    std::uint64_t seed = 20240603;// the same seed gives the same prices
    std::string dataFolder;       // reference data; empty: "<program folder>/simmarket"
    int tradingDate = 20240603;   // yyyymmdd of the first simulated day
    int startTime = 93000000;     // hhmmssmmm the simulated clock starts at
    int stepMs = 1000;            // pace: every instrument moves once per step
    int answerDelayMs = 20;       // broker answers and pushes, on top of the site's delay
    double volatility = 0.0008;   // standard deviation of one step's relative move
    bool skipBreaks = true;       // live mode: jump over the midday break and from the close to the next open
    double hkdRate = 0.92;        // yuan per Hong Kong dollar (IOPV of Hong Kong components)
    double commissionRate = 0.00025;
    double minCommission = 5.0;
    double stampDutyRate = 0.0005;// on sells of shares
    double futuresFeeRate = 0.000023;
    double optionFeePerContract = 1.6;
    // Ticks, trades and orders kept per instrument: the last few hundred, what the caches ask
    // for; more would grow an idle terminal by megabytes a minute for hours.
    std::size_t historyLimit = 300;
    std::vector<DemoAccountSetting> accounts = defaultAccounts();
    std::vector<Site> sites = defaultSites();
    win32::ManualClock* clock = nullptr;  // deterministic mode: step() advances this clock as well
    std::function<void(const std::string&)> log;  // diagnostic lines (UTF-8); empty: standard error

    static std::vector<DemoAccountSetting> defaultAccounts();
    static std::vector<Site> defaultSites();
};

} // namespace sim
