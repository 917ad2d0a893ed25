#pragma once

// The texts of the operation log's lines: markets and trade types by their codes. The
// re-entered orders' lines know fewer of them.
class TradeLogTexts
{
public:
    static const char* marketText(int market);
    static const char* tradeTypeText(int tradeType);
    static const char* reEntryMarketText(int market);
    static const char* reEntryTradeTypeText(int tradeType);
};
