// The basket figures of an ETF of 1,000 constituents: every row (quantities, prices, book
// depth, holdings with "使用库存" on) and the fund figures with the arbitrage estimate, as the
// market worker computes them after each constituent snapshot refresh. The constituents,
// their ten-level books and a holding of every one are generated.

#include "fundbasket/workers/basketfigures.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int Constituents = 1000;

BasketFigures::BasketInputs generatedBasket()
{
    BasketFigures::BasketInputs in;
    std::strcpy(in.info.head.code, "510999");
    in.info.head.market = 1;
    in.info.head.unit = 1000000;
    in.info.head.estimateCash = 5000;
    for (int i = 0; i < Constituents; ++i) {
        CTZMD_struETFRedemptionCodeList line;
        std::memset(&line, 0, sizeof line);
        std::snprintf(line.code, sizeof line.code, "%d", 600000 + i);
        std::snprintf(line.name, sizeof line.name, "stock %d", i);
        line.quantity = 100 * (1 + i % 20);
        // one line in ten must be substituted by cash, one in ten is valued at its last price
        line.cashFlag = i % 10 == 3 ? '2' : i % 10 == 7 ? '3' : '1';
        line.creationAmount = line.redemptionAmount = 10000 + i;
        in.info.components.push_back(line);

        BasketFigures::ComponentMarket c;
        c.hasSnapshot = true;
        std::memcpy(c.snapshot.code, line.code, sizeof line.code);
        c.snapshot.market = 1;
        c.snapshot.decimals = 2;
        const std::uint32_t mid = 50000 + 37u * std::uint32_t(i);
        c.snapshot.last = mid;
        c.snapshot.preClose = mid - 100;
        c.snapshot.limitUp = mid * 11 / 10;
        c.snapshot.limitDown = mid * 9 / 10;
        for (int level = 0; level < 10; ++level) {
            c.snapshot.askPrice[level] = mid + 10u * std::uint32_t(level + 1);
            c.snapshot.bidPrice[level] = mid - 10u * std::uint32_t(level + 1);
            c.snapshot.askVolume[level] = c.snapshot.bidVolume[level] = 200 * (level + 1);
        }
        c.holdQty = 1000;
        c.usableQty = 800;
        c.redeemableQty = 300;
        in.components.push_back(c);
    }
    UiBasketSet set;
    set.useStock = 1;
    in.sides = BasketFigures::sideSettings(set);
    in.hasEtfSnapshot = true;
    std::strcpy(in.etfSnapshot.code, "510999");
    in.etfSnapshot.market = 1;
    in.etfSnapshot.decimals = 3;
    in.etfSnapshot.last = in.etfSnapshot.bidPrice[0] = 30000;
    in.etfSnapshot.askPrice[0] = 30010;
    for (int k = 0; k < FeeRateSet::Count; ++k)
        in.shanghaiFees.values[k] = 0.1 * (k + 1);
    return in;
}

void BM_BasketRowsAndFundFigures(benchmark::State& state)
{
    const BasketFigures::BasketInputs in = generatedBasket();
    for (auto _ : state) {
        QList<BasketListInfo> rows;
        BasketFigures::BalanceValues balance;
        BasketFigures::FundFigures fund;
        BasketFigures::computeRows(in, rows, balance);
        BasketFigures::computeFund(in, fund);
        benchmark::DoNotOptimize(rows.size());
        benchmark::DoNotOptimize(fund.benefitInfo.size());
    }
    state.counters["rows"] = Constituents;
}
BENCHMARK(BM_BasketRowsAndFundFigures)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
