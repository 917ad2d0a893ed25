// One re-entry pass of the cancellable-orders tab late in a busy day: 100 orders wait for their
// cancellation among 50,000 fills and 50,000 orders, with the match by second reference on.
// Half of them are found by entrust number, 30 only by their second reference, 20 nowhere
// (not even in the order list, so that it is read whole).
#include "fundbasket/query/reentryengine.h"
#include "fundbasket/workers/tradeoperate.h"
#include "platform/tradehub/CTZMarketStock.h"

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

// The trade and stock objects over prepared lists; requests are counted, not sent.
class BenchCore : public CTZTradeNormal, public CTZMarketStock
{
public:
    BenchCore()
    {
        fills.resize(FillCount);
        orders.resize(OrderCount);
        for (int i = 0; i < OrderCount; ++i) {
            CTZStockAnsFun0304& order = orders[i];
            std::memset(&order, 0, sizeof order);
            std::snprintf(order.contractNo, sizeof order.contractNo, "%d", 100000 + i);
            std::snprintf(order.reportNo, sizeof order.reportNo, "R%d", 100000 + i);
            std::strcpy(order.code, i % 2 ? "600000" : "000001");
        }
        for (int i = 0; i < FillCount; ++i) {
            StockFillRecord& fill = fills[i];
            std::memset(&fill, 0, sizeof fill);
            const int order = i % OrderCount;
            std::snprintf(fill.contractNo, sizeof fill.contractNo, "%d", 100000 + order);
            std::snprintf(fill.reportNo, sizeof fill.reportNo, "R%d", 100000 + order);
            std::strcpy(fill.code, order % 2 ? "600000" : "000001");
            fill.exchange = order % 2 ? 2 : 1;
            fill.status = '0';
            fill.tradeType = order % 3 ? 1 : 2;
            fill.cancelledQty = 1250;
        }
        // the newest fills of the last pending orders are their cancellations; 30 of them
        // carry another entrust number, so only their reference finds them
        for (int k = 0; k < 80; ++k) {
            StockFillRecord& fill = fills[FillCount - 1 - k];
            const int order = OrderCount - 1 - k;
            std::snprintf(fill.contractNo, sizeof fill.contractNo, k < 50 ? "%d" : "C%d", 100000 + order);
            std::snprintf(fill.reportNo, sizeof fill.reportNo, "R%d", 100000 + order);
            std::strcpy(fill.code, order % 2 ? "600000" : "000001");
            fill.exchange = order % 2 ? 2 : 1;
            fill.status = '1';
        }
        // the 20 found nowhere are not among the orders either: the order list is read whole
        for (int k = 0; k < PendingCount; ++k) {
            pendingOrders.push_back(orders[OrderCount - 1 - k]);
            if (k >= 80)
                std::snprintf(pendingOrders.back().contractNo, sizeof pendingOrders.back().contractNo, "Z%d", k);
        }
        m_pBusinessData = fills.data();
        m_nBusinessDataCount = FillCount;
        m_pEntrustData = orders.data();
        m_nEntrustDataCount = OrderCount;
        for (const char* code : {"000001", "600000"}) {
            STTZ_SecurityCode entry{};
            std::strcpy(entry.code, code);
            entry.market = code[0] == '6' ? 1 : 0;
            entry.kind = 0x10;
            codes.push_back(entry);
            CTZDCM_struStockMarketData quote{};
            std::strcpy(quote.code, code);
            quote.market = entry.market;
            quote.decimals = 3;
            quote.preClose = quote.last = 123400;
            quotes.push_back(quote);
        }
        m_pCodeTable = codes.data();
        m_nCodeTableCount = int(codes.size());
    }
    ~BenchCore() override
    {
        m_pBusinessData = nullptr;
        m_nBusinessDataCount = 0;
        m_pEntrustData = nullptr;
        m_nEntrustDataCount = 0;
        m_pCodeTable = nullptr;
        m_nCodeTableCount = 0;
        m_pSnapShot = nullptr;
        delete[] m_pEntrustReq;
    }

    int GetBusinessData(bool) override { return m_nBusinessDataCount; }
    int GetHoldData() override { return 0; }
    int IsValidCode(const char* code) override
    {
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (std::strcmp(codes[i].code, code) == 0)
                return int(i);
        return -1;
    }
    int GetMarketSnapShot(const char* code, int market) override
    {
        for (CTZDCM_struStockMarketData& quote : quotes)
            if (quote.market == market && std::strcmp(quote.code, code) == 0) {
                m_pSnapShot = reinterpret_cast<char*>(&quote);
                m_nSnapShotCount = 1;
                return 1;
            }
        return -1;
    }
    int PrepareData0200(CTZStockReqFun0200* request, const char* code, int exchange, int tradeType, int priceType,
                        std::int64_t price, std::int64_t quantity) override
    {
        std::memset(request, 0, sizeof *request);
        std::strncpy(request->code, code, sizeof request->code - 1);
        request->exchange = exchange;
        request->tradeType = tradeType;
        request->priceType = priceType;
        request->price = price;
        request->quantity = quantity;
        return 1;
    }
    std::int64_t SendEntrustRequest(HWND) override
    {
        sent += m_nEntrustReqCount;
        return ++key;
    }

    std::vector<StockFillRecord> fills;
    std::vector<CTZStockAnsFun0304> orders;
    std::vector<CTZStockAnsFun0304> pendingOrders;
    std::vector<STTZ_SecurityCode> codes;
    std::vector<CTZDCM_struStockMarketData> quotes;
    std::int64_t key = 0;
    std::int64_t sent = 0;
};

void ReEntryPass(benchmark::State& state)
{
    BenchCore core;
    std::unique_ptr<TradeOperate> trade;
    if (state.range(0))
        trade = std::make_unique<TradeOperate>(0);   // registration and the log lines of each order
    ReEntryEngine engine(core, core, 0);
    engine.setTradeOperate(trade.get());
    for (auto _ : state) {
        state.PauseTiming();
        engine.addPending(core.pendingOrders.data(), PendingCount);
        state.ResumeTiming();
        engine.poll(true);
        benchmark::DoNotOptimize(engine.pending().size());
    }
    if (core.sent != std::int64_t(state.iterations()) * 80 || engine.pending().size() != 20)
        state.SkipWithError("the pass did not re-enter the 80 cancelled orders");
    state.counters["sent"] = benchmark::Counter(double(core.sent), benchmark::Counter::kAvgIterations);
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
