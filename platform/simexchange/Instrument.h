#pragma once

#include "SimTypes.h"
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// One tradable or quoted instrument of the reference data, with the figures of the day
// (previous close and the limits derived from it).
struct Instrument
{
    std::string code;             // "600000", "IF2406", "10007001", "00700"
    int market = -1;              // TZ_ENUM_MARKET
    std::string name;             // UTF-8, "浦发银行"
    std::string code2;            // option trading code ("510050C2406M02500"), futures exchange code; else empty
    InstrumentKind kind = InstrumentKind::Stock;
    int securityType = 0;         // kSec... (the code table's security kind)
    int decimals = 2;             // price decimals (ETF and bond 3, options 4)

    std::int64_t prevClose = 0;   // x10000
    std::int64_t limitUp = 0;     // x10000; 0 = no limit (Hong Kong, indices)
    std::int64_t limitDown = 0;   // x10000; 0 = no limit
    double limitRatio = 0;        // 0.10 main board, 0.20 ChiNext, STAR and bonds; 0 none
    std::int64_t tickSize = 100;  // x10000 (0.01 yuan); Hong Kong steps by price band, see hkTickSize
    std::int64_t lotSize = 100;   // buy quantity step (STAR 1, bonds 10, HK the round lot, futures 1)
    std::int64_t minQty = 100;    // least buy quantity of one order (STAR 200)
    std::int64_t maxQty = 1000000;// largest quantity of one limit order (STAR 100000)
    std::int64_t maxMarketQty = 1000000; // largest quantity of one market order (STAR 50000)
    bool suspended = false;
    bool tPlusZero = false;       // shares bought today may be sold today (futures, options, HK, bonds)
    int listDate = 0;             // yyyymmdd
    double totalShares = 0;       // shares outstanding (market value of indices)

    // Futures and options.
    std::string exchangeCode;     // "CFFEX", "SHFE", "DCE", "CZCE", "SSE", "SZSE"
    std::string product;          // "IF", "cu", "m", "SR"; option underlying product "510050"
    std::int64_t multiplier = 1;  // contract multiplier
    std::int64_t prevSettle = 0;  // x10000
    std::int64_t prevOpenInterest = 0;
    double marginRatio = 0;       // futures margin ratio of the contract value
    int expiryDate = 0;           // yyyymmdd, last trading day

    // Options.
    std::string underlyingCode;   // "510050"; convertible bonds: the stock
    int underlyingMarket = -1;
    char callPut = 0;             // 'C' call, 'P' put
    std::int64_t strike = 0;      // x10000
    double volatility = 0;        // the volatility the simulation prices the option with

    // Convertible bonds.
    std::int64_t conversionPrice = 0;  // x10000

    // Shares: marks of the basic information. limitRule 10 or 17 when the day's limits are
    // derived from the previous close, else 0; listingFlags 'Y'/'N' for not yet profitable,
    // voting-rights difference, registration-based listing, agreement-control structure.
    int limitRule = 0;
    std::string listingFlags = "NNNN";

    // Hong Kong shares: the connects they can be traded through.
    bool szConnect = false;
    bool shConnect = false;

    CodeRef ref() const { return CodeRef{code, market}; }
};

} // namespace sim
