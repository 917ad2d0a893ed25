#include "equitydesk/query/TradeStatisticsBook.h"

#include "equitydesk/query/QueryViewSupport.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr std::size_t kStartBuckets = 8;

std::int64_t latestPriceOf(const char* code, int exchange, const CTZDCM_struStockMarketData* snapshots, int count)
{
    const int market = CTZ_TradeManager::TradeExchangeToMarketExchange(exchange);
    for (int i = 0; snapshots && i < count; ++i) {
        const CTZDCM_struStockMarketData& shot = snapshots[i];
        if (shot.market == market && std::strncmp(shot.code, code, sizeof shot.code) == 0)
            return shot.last != 0 ? std::int64_t(shot.last) : std::int64_t(shot.preClose);
    }
    return 0;
}

// A text of at most max characters into a zeroed field of the row.
template <std::size_t N>
void copyText(char (&to)[N], const char* from, std::size_t fromWidth, std::size_t max)
{
    std::memcpy(to, from, std::min({strnlen(from, fromWidth), max, N - 1}));
}

} // namespace

TradeStatisticsBook::TradeStatisticsBook()
{
    statistics.max_load_factor(1.0f);
    statistics.rehash(kStartBuckets);
}

void TradeStatisticsBook::clear()
{
    statistics.clear();
    statistics.rehash(kStartBuckets);
    tradedCount = 0;
    amountTotal = 0.0;
    profitTotal = 0.0;
}

double TradeStatisticsBook::fillProfit(std::int64_t latest, std::int64_t price, std::int64_t quantity, int tradeType)
{
    if (latest == 0 || price == 0)
        return 0.0;
    if (tradeType == 1)
        return double((latest - price) * quantity) / 10000.0;
    if (tradeType == 2)
        return double((price - latest) * quantity) / 10000.0;
    return 0.0;
}

bool TradeStatisticsBook::isCreationOrRedemption(int tradeType)
{
    switch (tradeType) {
    case 3: case 4:     // ETF申购, 赎回
    case 5: case 6:     // 跨市
    case 9: case 10:    // LOF
    case 50: case 51:   // 跨境
        return true;
    default:
        return false;
    }
}

bool TradeStatisticsBook::countsAsCreation(const StockFillRecord& fill, const FundCodes& fundCodes,
                                           std::unordered_set<std::string>& counted)
{
    const std::string code(fill.code, strnlen(fill.code, sizeof fill.code));
    const std::string contract(fill.contractNo, strnlen(fill.contractNo, sizeof fill.contractNo));
    if (fundCodes.empty()) {
        // no fund known: the first record of an entrust number stands for the order
        return contract.empty() || counted.insert(contract).second;
    }
    // the components handed in or delivered are no trades of the account, whichever comes first
    if (fundCodes.count(code) == 0)
        return false;
    // without an entrust number nothing tells two orders apart: each record is one
    return contract.empty() || counted.insert(contract + '\t' + code).second;
}

void TradeStatisticsBook::compute(const StockFillRecord* fills, int fillCount,
                                  const CTZDCM_struStockMarketData* snapshots, int snapshotCount,
                                  const FundCodes& fundCodes)
{
    clear();
    StatisticsKey key;
    // a creation or redemption fills once for the fund and once more, under the same entrust
    // number, for every component handed in or delivered
    std::unordered_set<std::string> creations;
    for (int i = 0; fills && i < fillCount; ++i) {
        const StockFillRecord& fill = fills[i];
        const std::size_t codeLength = strnlen(fill.code, sizeof fill.code);
        if (codeLength == 0 || QueryViewSupport::isHongKongConnect(fill.exchange))
            continue;
        if (fill.status == STOCK_FILL_NORMAL && isCreationOrRedemption(fill.tradeType)
            && !countsAsCreation(fill, fundCodes, creations))
            continue;
        key.code.assign(fill.code, codeLength);
        key.exchange = fill.exchange;
        key.tradeType = fill.tradeType;

        const bool isFill = fill.status == STOCK_FILL_NORMAL;
        const double amount = isFill ? double(fill.fillQty * fill.fillPrice) / 10000.0 : 0.0;
        auto found = statistics.find(key);
        double profit = 0.0;
        if (found == statistics.end()) {
            TradeStatisticsRow row;
            std::memset(&row, 0, sizeof row);
            copyText(row.code, fill.code, sizeof fill.code, 23);
            copyText(row.name, fill.name, sizeof fill.name, 31);
            row.exchange = fill.exchange;
            row.tradeType = fill.tradeType;
            row.latestPrice = latestPriceOf(fill.code, fill.exchange, snapshots, snapshotCount);
            if (isFill) {
                row.amount = amount;
                row.filledQty = fill.fillQty;
                row.averagePrice = fill.fillPrice;
                profit = fillProfit(row.latestPrice, fill.fillPrice, fill.fillQty, fill.tradeType);
                row.profit = profit;
            } else {
                row.cancelledQty = fill.cancelledQty;
            }
            statistics.emplace(key, row);
        } else {
            TradeStatisticsRow& row = found->second;
            if (isFill) {
                row.amount += amount;
                row.filledQty += fill.fillQty;
                // 4060 / 400 * 10000 is 101499.99...: rounded, not cut
                row.averagePrice = row.filledQty != 0 ? std::llround(row.amount / double(row.filledQty) * 10000.0) : 0;
                profit = fillProfit(row.latestPrice, fill.fillPrice, fill.fillQty, fill.tradeType);
                row.profit += profit;
            } else {
                row.cancelledQty += fill.cancelledQty;
            }
        }
        if (isFill) {
            amountTotal += amount;
            profitTotal += profit;
        }
    }
    // every fill counted made a row of its code and exchange: the traded securities are the
    // distinct codes and exchanges of the rows
    std::vector<std::pair<std::string, std::int32_t>> traded;
    traded.reserve(statistics.size());
    for (const auto& entry : statistics)
        traded.emplace_back(entry.first.code, entry.first.exchange);
    std::sort(traded.begin(), traded.end());
    tradedCount = int(std::unique(traded.begin(), traded.end()) - traded.begin());
}

std::vector<TradeStatisticsRow> TradeStatisticsBook::rowList() const
{
    std::vector<TradeStatisticsRow> out;
    out.reserve(statistics.size());
    for (const auto& entry : statistics)
        out.push_back(entry.second);
    // by code, exchange and trade type: a recomputation keeps the rows where they were
    std::sort(out.begin(), out.end(), [](const TradeStatisticsRow& a, const TradeStatisticsRow& b) {
        const int byCode = std::strncmp(a.code, b.code, sizeof a.code);
        if (byCode != 0)
            return byCode < 0;
        return a.exchange != b.exchange ? a.exchange < b.exchange : a.tradeType < b.tradeType;
    });
    return out;
}
