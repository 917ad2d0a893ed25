// One re-entry pass of the cancellable-orders tab late in a busy day: 100 orders wait for their
// cancellation among 50,000 fills and 50,000 orders, with the match by second reference on.
// Half of them are found by entrust number, 30 only by their second reference, 20 nowhere
// (not even in the order list, so that it is read whole).
#include "fundbasket/query/reentryengine.h"
#include "fundbasket/query/tests/CancelTabSupport.h"
#include "fundbasket/workers/tradeoperate.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int FillCount = 50000;
constexpr int OrderCount = 50000;
constexpr int PendingCount = 100;

// The day's lists of a busy account; requests are recorded by the scripted core, not sent.
struct BenchDay
{
    BenchDay()
    {
        core.fills.resize(FillCount);
        core.orders.resize(OrderCount);
        for (int i = 0; i < OrderCount; ++i) {
            CTZStockAnsFun0304& order = core.orders[i];
            order = canceltest::orderOf("", i % 2 ? "600000" : "000001", 1);
            std::snprintf(order.contractNo, sizeof order.contractNo, "%d", 100000 + i);
            std::snprintf(order.reportNo, sizeof order.reportNo, "R%d", 100000 + i);
        }
        for (int i = 0; i < FillCount; ++i) {
            const int order = i % OrderCount;
            StockFillRecord& fill = core.fills[i];
            fill = canceltest::cancelFillOf("", order % 2 ? "600000" : "000001", order % 3 ? 1 : 2, 1250, '0');
            std::snprintf(fill.contractNo, sizeof fill.contractNo, "%d", 100000 + order);
            std::snprintf(fill.reportNo, sizeof fill.reportNo, "R%d", 100000 + order);
        }
        // the newest fills of the last pending orders are their cancellations; 30 of them
        // carry another entrust number, so only their reference finds them
        for (int k = 0; k < 80; ++k) {
            StockFillRecord& fill = core.fills[FillCount - 1 - k];
            const int order = OrderCount - 1 - k;
            fill.status = '1';
            std::snprintf(fill.contractNo, sizeof fill.contractNo, k < 50 ? "%d" : "C%d", 100000 + order);
        }
        // the 20 found nowhere are not among the orders either: the order list is read whole
        for (int k = 0; k < PendingCount; ++k) {
            pendingOrders.push_back(core.orders[OrderCount - 1 - k]);
            if (k >= 80)
                std::snprintf(pendingOrders.back().contractNo, sizeof pendingOrders.back().contractNo, "Z%d", k);
        }
        core.useRecords();
        for (const char* code : {"000001", "600000"}) {
            core.codes.push_back(canceltest::codeOf(code));
            core.quotes.push_back(canceltest::snapshotOf(code));
        }
    }

    canceltest::ScriptedCore<canceltest::CoreObjects> core;
    std::vector<CTZStockAnsFun0304> pendingOrders;
};

void ReEntryPass(benchmark::State& state)
{
    BenchDay day;
    auto& core = day.core;
    std::unique_ptr<TradeOperate> trade;
    if (state.range(0))
        trade = std::make_unique<TradeOperate>(0);   // registration and the log lines of each order
    ReEntryEngine engine(core, core, 0);
    engine.setTradeOperate(trade.get());
    for (auto _ : state) {
        state.PauseTiming();
        engine.addPending(day.pendingOrders.data(), PendingCount);
        core.orderBatches.clear();
        state.ResumeTiming();
        engine.poll(true);
        benchmark::DoNotOptimize(engine.pending().size());
    }
    if (core.orderBatches.size() != 1 || core.orderBatches[0].size() != 80 || engine.pending().size() != 20)
        state.SkipWithError("the pass did not re-enter the 80 cancelled orders");
}
BENCHMARK(ReEntryPass)->Arg(0)->Arg(1)->ArgNames({"worker"})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
