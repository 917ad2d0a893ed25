/*
 * Times two refresh paths on generated records: log entries going through the log view, and fills
 * being summed into statistics rows. The log view's read is overridden to return a prepared block,
 * so its refresh runs on known input. The statistics path lets one book compute from fills and
 * snapshots and then passes its rows as raw bytes to a table model. All input is built before the
 * timed loops, and the statistics are checked once after theirs.
 */
#include "equitydesk/EquityDeskValues.h"
#include "equitydesk/TZ_QListView.h"
#include "equitydesk/query/CTZWnd_LogQuery.h"
#include "equitydesk/query/TradeStatisticsBook.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The log view reading a made block instead of the log.
class BlockLogQuery : public CTZWnd_LogQuery
{
public:
    std::vector<TZ_struLog> block;

protected:
    // Each call hands the caller a new array, so the block itself stays intact for the next
    // refresh and the copy is part of the measured time. The int argument is ignored.
    int getLogInfo(char*& records, int& count, int) override
    {
        auto* copy = new TZ_struLog[block.size()];
        std::memcpy(copy, block.data(), block.size() * sizeof(TZ_struLog));
        records = reinterpret_cast<char*>(copy);
        count = int(block.size());
        return 0;
    }
};

// A refresh of 2,000 entries, every other one the module's: the block copied out, the
// module's entries sent by value to a receiver as the main window takes them, the table
// model refilled.
void LogRefresh2000Entries(benchmark::State& state)
{
    BlockLogQuery view;
    // Stops the view's own timer, so the only refreshes are those of the loop.
    view.timer().stop();
    for (int i = 0; i < 2000; ++i) {
        TZ_struLog entry;
        std::memset(&entry, 0, sizeof entry);
        entry.date = 20261228;
        entry.time = 93000000 + i;
        std::snprintf(entry.message, sizeof entry.message, "order %d: buy 600000 100 at 10.00", i);
        // Odd entries carry the module's id, which leaves 1,000 of the 2,000 for the signal.
        entry.writerId = i % 2 ? equitydesk::kModuleLogId : 20101;
        entry.type = 2;
        view.block.push_back(entry);
    }
    std::size_t received = 0;
    // The lambda is called directly within refresh(), and its by-value parameter keeps the cost of
    // handing over the vector in the measurement.
    QObject::connect(&view, &CTZWnd_LogQuery::newLogSignal,
                     [&](std::vector<TZ_struLog> entries) { received += entries.size(); });
    for (auto _ : state)
        view.refresh();
    benchmark::DoNotOptimize(received);
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(LogRefresh2000Entries)->Unit(benchmark::kMicrosecond);

// The statistics over 50,000 fills of 500 securities in both directions on two exchanges,
// every tenth a cancellation, with a snapshot for each security; then the table refilled.
void StatisticsOver50000Fills(benchmark::State& state)
{
    std::vector<StockFillRecord> fills(50000);
    for (std::size_t i = 0; i < fills.size(); ++i) {
        StockFillRecord& f = fills[i];
        std::memset(&f, 0, sizeof f);
        // The security repeats every 500 fills and the direction flips with each such round: fill
        // 3 is security 3 in direction 1, fill 503 the same security in direction 2. Each pair
        // thus gets 50 fills.
        const int security = int(i % 500);
        f.exchange = security % 2 ? 2 : 1;
        std::snprintf(f.code, sizeof f.code, "%06d", f.exchange == 2 ? 600000 + security : security);
        std::snprintf(f.name, sizeof f.name, "S%d", security);
        f.tradeType = int(i / 500) % 2 + 1;
        // As 500 is a multiple of 10, the cancellations all fall on the 50 securities whose number
        // ends in 9, and those have no normal fill at all.
        f.status = i % 10 == 9 ? STOCK_FILL_CANCEL : STOCK_FILL_NORMAL;
        f.fillQty = f.status == STOCK_FILL_NORMAL ? 100 : 0;
        // Prices run from 100000 to 103600, on both sides of the snapshots' last price of 102000.
        f.fillPrice = f.status == STOCK_FILL_NORMAL ? 100000 + std::int64_t(i % 37) * 100 : 0;
        f.cancelledQty = f.status == STOCK_FILL_NORMAL ? 0 : 100;
    }
    std::vector<CTZDCM_struStockMarketData> shots(500);
    for (int security = 0; security < 500; ++security) {
        CTZDCM_struStockMarketData& s = shots[std::size_t(security)];
        std::memset(&s, 0, sizeof s);
        const int exchange = security % 2 ? 2 : 1;
        std::snprintf(s.code, sizeof s.code, "%06d", exchange == 2 ? 600000 + security : security);
        // Fills and snapshots number the exchanges separately, so the fill's number is converted,
        // while the code is built by the same rule as above.
        s.market = CTZ_TradeManager::TradeExchangeToMarketExchange(exchange);
        s.last = 102000;
    }
    TradeStatisticsBook book;
    TZ_QListView model;
    // Rows arrive as plain bytes, so the row size and the columns, seven entries in each list,
    // must be set before the first setByteData and agree with TradeStatisticsRow.
    model.setTcItemSize(int(sizeof(TradeStatisticsRow)));
    model.setTcColumnSet({0, 0, 96, 104, 112, 120, 136}, {24, 40, 8, 8, 8, 8, 8}, {257, 258, 8, 8, 259, 260, 261});
    for (auto _ : state) {
        book.compute(fills.data(), int(fills.size()), shots.data(), int(shots.size()));
        const std::vector<TradeStatisticsRow> rows = book.rowList();
        model.setByteData(reinterpret_cast<const char*>(rows.data()), int(rows.size()));
    }
    // 500 securities in two directions make 1,000 rows. The securities with nothing but
    // cancellations are expected in both counts.
    if (book.rows().size() != 1000 || book.tradedSecurities() != 500)
        state.SkipWithError("unexpected statistics");
    state.SetItemsProcessed(state.iterations() * std::int64_t(fills.size()));
}
BENCHMARK(StatisticsOver50000Fills)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
