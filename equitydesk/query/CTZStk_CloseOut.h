#pragma once

#include "platform/tradehub/CTZMarketStock.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include <QString>
#include <cstdint>
#include <vector>

// The sell orders of a close-out of holdings: for each holding a limit sell of a share of
// its sellable quantity, priced from its latest snapshot at a board level moved by a number
// of ticks (the previous close when the level has no price), optionally leaving out the
// securities at their limit-up price. Holdings that cannot be sold are left out with an
// error line in the module's operation log. Works on the trading and market objects of the
// view that closes out. GUI thread.
class CTZStk_CloseOut
{
public:
    struct Settings
    {
        int priceLevel = -1;        // PRICETYPE of the board level
        int floatTicks = 0;         // ticks up (positive) or down
        int percent = -1;           // share of the sellable quantity
        bool skipLimitUp = false;   // "涨停不交易"
    };

    // What a close-out is going to sell before the prices are known: the holdings that have a
    // quantity to sell and the shares of all of them.
    struct Plan
    {
        int holdings = 0;
        std::int64_t shares = 0;
    };

    CTZStk_CloseOut(CTZTradeNormal& trade, CTZMarketStock& market);

    // The tick offset of an item of the float box: 20, 10, 5, 2, 1, 0, -1, -2, -5, -10, -20;
    // -200 outside.
    static int floatTicksOfIndex(int index);
    // The share of the sellable quantity: truncated, then rounded down to 100 shares unless
    // the whole quantity goes or the security (funds and bonds) is not traded in lots.
    static std::int64_t sellQuantity(std::int64_t sellable, int percent, bool lotExempt);
    // The rich text of the question put before anything is sent.
    static QString confirmationText(const Settings& settings, const Plan& plan);

    // The holdings and shares the settings would sell (a holding left out for its price or
    // its snapshot is left out later, with its log line).
    Plan plan(const std::vector<CTZStockAnsFun0302>& holdings, const Settings& settings) const;

    // Fills the trade object's order requests with the sells of the holdings that can be
    // sold, in their order (the array grown when too small and zeroed; the snapshots are
    // those the market object fetched last). Returns the number of requests, also set as
    // the trade object's request count.
    int prepare(const std::vector<CTZStockAnsFun0302>& holdings, const Settings& settings);

private:
    // The refusal (a log format with the code and the exchange) of a holding that cannot be
    // sold; null when the request was filled.
    const char* prepareSell(const CTZStockAnsFun0302& holding, const Settings& settings, CTZStockReqFun0200& request);
    // The quantity to sell of a holding; 0 with the refusal when it has none.
    std::int64_t quantityToSell(const CTZStockAnsFun0302& holding, const Settings& settings,
                                const char*& refusal) const;
    const CTZDCM_struStockMarketData* snapshotOf(const char* code, int exchange) const;
    void makeRoom(int count);
    static void logRefusal(const char* format, const char* code, int exchange);

    CTZTradeNormal& trade;
    CTZMarketStock& market;
};
