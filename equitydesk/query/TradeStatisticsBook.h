#pragma once

#include "equitydesk/query/TradeStatisticsRow.h"
#include "include/SnapshotRecords.h"
#include "platform/tradehub/StockTradeRecords.h"
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The sums of the trade statistics tab over the day's fills: one row per security, exchange
// and trade type (cancelled and filled quantity, average fill price, amount and the profit
// against the latest price), the number of traded securities and the totals. Fills of the
// Hong Kong connects, fills without a code and the components of a creation or redemption
// are left out. GUI thread.
class TradeStatisticsBook
{
public:
    using RowMap = std::unordered_map<StatisticsKey, TradeStatisticsRow, StatisticsKeyHash>;

    TradeStatisticsBook();

    // The codes of the funds the market creates and redeems (their trading and their
    // creation/redemption codes).
    using FundCodes = std::unordered_set<std::string>;

    // Sums the fills anew; the latest price of a row is that of the first snapshot of its
    // code and market (its previous close while it has no last price), 0 without one. Of a
    // creation or redemption only the fund's own record counts, once per entrust number;
    // without fund codes the first record of an entrust number stands for it.
    void compute(const StockFillRecord* fills, int fillCount, const CTZDCM_struStockMarketData* snapshots,
                 int snapshotCount, const FundCodes& fundCodes = FundCodes());
    // No rows, no traded security, totals 0.
    void clear();

    const RowMap& rows() const { return statistics; }
    // The rows one after another, by code, exchange and trade type.
    std::vector<TradeStatisticsRow> rowList() const;
    int tradedSecurities() const { return tradedCount; }
    double totalAmount() const { return amountTotal; }
    double totalProfit() const { return profitTotal; }

    // The profit in yuan of a fill of quantity at price against latest (prices in 1/10000
    // yuan): gained on a buy when the price rose, on a sell when it fell; 0 when either price
    // is unknown (0) or the trade type is neither.
    static double fillProfit(std::int64_t latest, std::int64_t price, std::int64_t quantity, int tradeType);
    // The ETF and fund creation and redemption kinds (3, 4, 5, 6, 9, 10, 50, 51).
    static bool isCreationOrRedemption(int tradeType);

private:
    // Whether a creation or redemption record is the order's own (the others are skipped).
    static bool countsAsCreation(const StockFillRecord& fill, const FundCodes& fundCodes,
                                 std::unordered_set<std::string>& counted);

    RowMap statistics;
    int tradedCount = 0;
    double amountTotal = 0.0;
    double profitTotal = 0.0;
};
