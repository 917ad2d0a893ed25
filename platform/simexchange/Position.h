#pragma once

#include <cstdint>
#include <string>

namespace sim {

// A holding of an account in one instrument (futures and options: one per direction).
struct Position
{
    std::string account;
    std::string code;
    int market = -1;
    int exchange = 0;             // kExchange...
    std::string holderId;         // shareholder account
    std::string name;             // UTF-8
    char direction = 'L';         // 'L' long, 'S' short (futures and option writers)
    std::int64_t quantity = 0;    // held now
    std::int64_t available = 0;   // free for selling or closing now
    std::int64_t frozen = 0;      // frozen by resting sell or close orders
    std::int64_t todayBought = 0; // bought today (not available while T+1)
    std::int64_t todaySold = 0;
    std::int64_t startQuantity = 0;   // held at the start of the day
    std::int64_t costPrice = 0;   // average cost per share x10000
    double costAmount = 0;        // cost of the holding
    std::int64_t lastPrice = 0;   // x10000
    double marketValue = 0;
    double profit = 0;            // market value - cost (futures: floating profit)
    double margin = 0;            // futures and option writers

    // Free for a creation (components) or a redemption (ETF shares): today's buys count too.
    std::int64_t redeemable() const { return quantity - frozen > 0 ? quantity - frozen : 0; }
};

} // namespace sim
