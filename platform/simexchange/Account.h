#pragma once

#include "SimTypes.h"
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Account types, as the trade connection numbers them.
constexpr int kAccountNormal = 10111;
constexpr int kAccountCredit = 10112;
constexpr int kAccountFutures = 10113;
constexpr int kAccountOption = 10114;

// Trade exchange numbers of the broker (exchange type of orders, holdings and shareholder accounts).
constexpr int kExchangeSz = 1;
constexpr int kExchangeSh = 2;
constexpr int kExchangeSzOption = 11;
constexpr int kExchangeShOption = 12;
constexpr int kExchangeHkConnect = 13;   // 沪港通, the Hong Kong market's default exchange
constexpr int kExchangeSzHkConnect = 14; // 深港通
constexpr int kExchangeCffex = 100;
constexpr int kExchangeShfe = 101;
constexpr int kExchangeCzce = 102;
constexpr int kExchangeDce = 103;

// The trade exchange of a market number (-1 for none) and back; both Hong Kong connects are
// the Hong Kong market.
int tradeExchangeOfMarket(int market);
int marketOfTradeExchange(int exchange);

// A shareholder account of a trading account on one exchange.
struct Shareholder
{
    int exchange = 0;             // kExchange...
    int market = -1;              // the market number of that exchange
    std::string holderId;         // "A880001001", "0880001001"
    bool mainAccount = true;
};

// A demo trading account of the simulated broker.
struct Account
{
    int type = kAccountNormal;    // kAccount...
    std::string account;          // fund account, the login id: "880001"
    std::string clientName;       // UTF-8, "模拟客户一"
    std::string branch;           // branch number, "0001"
    std::vector<Shareholder> shareholders;
};

} // namespace sim
