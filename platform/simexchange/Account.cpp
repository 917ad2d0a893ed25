/*
 * Translates market numbers to trade exchange numbers and back; the two directions are not
 * symmetric, since exchanges 13 and 14 both lead to the Hong Kong market while that market leads
 * to 13, and the way back searches the forward switch.
 */
#include "Account.h"

namespace sim {

int tradeExchangeOfMarket(int market)
{
    switch (market) {
    case kMarketShenzhen: return kExchangeSz;
    case kMarketShanghai: return kExchangeSh;
    case kMarketCffex: return kExchangeCffex;
    case kMarketShfe: return kExchangeShfe;
    case kMarketCzce: return kExchangeCzce;
    case kMarketDce: return kExchangeDce;
    case kMarketShOption: return kExchangeShOption;
    case kMarketSzOption: return kExchangeSzOption;
    case kMarketHongKong: return kExchangeHkConnect;
    default: return -1;
    }
}

int marketOfTradeExchange(int exchange)
{
    if (exchange == kExchangeSzHkConnect)
        return kMarketHongKong;
    for (int market = 0; market < kMarketCount; ++market)
        if (tradeExchangeOfMarket(market) == exchange)
            return market;
    return -1;
}

} // namespace sim
