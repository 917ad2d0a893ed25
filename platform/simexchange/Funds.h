#pragma once

#include <string>

namespace sim {

// The money figures of an account in one currency ('0' yuan). For futures the margin and
// profit figures are filled too; credit accounts fill the debt figures.
struct Funds
{
    std::string account;
    char currency = '0';          // '0' CNY, '1' USD, '2' HKD
    double balance = 0;           // cash balance
    double available = 0;         // cash free for new orders
    double frozen = 0;            // cash frozen by resting buy orders and fees
    double marketValue = 0;       // market value of the positions at the last prices
    double withdrawable = 0;      // cash that may leave the account (not today's sale proceeds)
    double totalAssets = 0;       // balance + market value (futures: equity)

    // Futures and options.
    double margin = 0;            // margin held by open positions
    double frozenMargin = 0;      // margin frozen by resting opening orders
    double positionProfit = 0;    // floating profit of open positions against their cost
    double closeProfit = 0;       // profit realised by closes today
    double commission = 0;        // fees paid today
    double riskRatio = 0;         // margin / equity
    double preBalance = 0;        // balance at the start of the day

    // Credit accounts.
    double financeDebt = 0;       // financing debt (融资负债)
    double creditLimit = 0;       // financing line left
};

} // namespace sim
