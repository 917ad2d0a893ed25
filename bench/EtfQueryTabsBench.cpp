// The two rebuilds of the ETF module's query tabs that grow with the trading day: the fills
// tab's rebuild (dedupe map, both own-order filters, one model block) and the log tab's reload
// (the worker's log with the lines of the worker's combination positions).
#include "fundbasket/query/tabbusinessquery.h"
#include "fundbasket/query/tablogging.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "platform/portfoliostore/CompositionRecords.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Lends the tab a block of fills that a vector owns, in place of a query answer.
class BenchFillsTab : public TabBusinessQuery
{
public:
    ~BenchFillsTab() override
    {
        // This destructor runs before the base class's, which therefore finds a null pointer and a
        // count of 0 instead of memory that belongs to the vector.
        m_pBusinessData = nullptr;
        m_nBusinessDataCount = 0;
    }
    void hand(std::vector<StockFillRecord>& fills)
    {
        // Nothing is copied: the vector must outlive the tab and must not grow while it is lent.
        // FillsRebuild declares it before the tab, so it is destroyed later.
        m_pBusinessData = fills.data();
        m_nBusinessDataCount = int(fills.size());
    }
};

// Order numbers run from 100000 to 109999 and the own ones are the even numbers among them. Fills
// 0, 10000, 20000, 30000 and 40000 share order 100000, which is own; fill 1 belongs to 100001,
// which is not. That makes 25,000 of the 50,000 fills own.
void FillsRebuild(benchmark::State& state)
{
    const int fillCount = 50000;
    const int ownCount = 5000;
    std::vector<StockFillRecord> fills(fillCount);
    for (int i = 0; i < fillCount; ++i) {
        StockFillRecord& f = fills[i];
        std::memset(&f, 0, sizeof f);
        // 10,000 orders of five fills each; half of the orders are this client's and window's
        std::snprintf(f.contractNo, sizeof f.contractNo, "%d", 100000 + i % 10000);
        // The fill number differs for every fill, so fills of one order can still be told apart.
        std::snprintf(f.fillNo, sizeof f.fillNo, "F%06d", i);
        std::snprintf(f.code, sizeof f.code, "%06d", 600000 + i % 300);
        f.tradeType = 1 + i % 2;
        f.time = 93000 + i % 50000;
    }
    QTemporaryDir folder;
    ConfigManager config(folder.path());
    config.setFunctionSwitch(TabBusinessQuery::ClientOrdersSwitch, true);
    config.setFunctionSwitch(TabBusinessQuery::WindowOrdersSwitch, true);
    std::vector<std::string> windowNumbers;
    for (int i = 0; i < ownCount; ++i) {
        // Both own-order lists get the same numbers: 100000, 100002 and so on up to 109998. With
        // both switches on, the second filter has nothing more to remove, yet still has its full
        // list to work with.
        config.addEntrustNumber(QString::number(100000 + 2 * i));
        windowNumbers.push_back(std::to_string(100000 + 2 * i));
    }
    BenchFillsTab tab;
    tab.setConfigManager(&config);
    // The lambda returns the vector by value, so a call of the source copies 5,000 strings, and
    // that counts in the time measured.
    tab.setWindowEntrustSource([&] { return windowNumbers; });
    tab.hand(fills);
    for (auto _ : state) {
        tab.updateTable();
        benchmark::DoNotOptimize(tab.shownRecords().data());
    }
    state.counters["shown"] = double(tab.shownRecords().size());
}
BENCHMARK(FillsRebuild)->Unit(benchmark::kMillisecond);

// Joins 50,000 worker lines with the 500 lines handed out for a position, using in-memory sources
// so that no file reading is timed.
void LogReload(benchmark::State& state)
{
    std::vector<LogTabLine> worker(50000);
    for (int i = 0; i < int(worker.size()); ++i) {
        std::memset(&worker[i], 0, sizeof(LogTabLine));
        worker[i].date = 20261228;
        worker[i].time = 93000000 + i * 10;
        worker[i].kind = 2;
        std::snprintf(worker[i].text, sizeof worker[i].text, "委托发送：买入 510300 数量 %d 价格 4.012", i);
    }
    // Copies the lines into one byte block. The log source returns it by value, but QByteArray
    // shares its data, so handing it out does not copy the 50,000 lines again.
    const QByteArray block(reinterpret_cast<const char*>(worker.data()), int(worker.size() * sizeof(LogTabLine)));
    std::vector<ComTradeLogRecord> positionLines(500);
    for (int i = 0; i < int(positionLines.size()); ++i) {
        std::memset(&positionLines[i], 0, sizeof(ComTradeLogRecord));
        // Later than every worker line, whose times end at 93499990.
        positionLines[i].time = 100000000 + i;
        positionLines[i].kind = i % 6;
        std::snprintf(positionLines[i].text, sizeof positionLines[i].text, "510300 order %d", i);
    }
    QStringList ids;
    for (int i = 0; i < 20; ++i)
        ids << QString::number(i + 1);
    TabLogging tab;
    tab.setTransactionKey("bench");
    tab.setLogSource([&] { return block; });
    tab.setPositionSource([&] { return ids; });
    // The two strings are ignored, so whichever of the 20 positions is asked for gets the same 500
    // lines. The array is newly allocated in each call and not freed here: it passes to the
    // caller, which has to release it with delete[].
    tab.setPositionLogReader([&](const std::string&, const std::string&, char** out, int* count) {
        const std::size_t bytes = positionLines.size() * sizeof(ComTradeLogRecord);
        *out = new char[bytes];
        std::memcpy(*out, positionLines.data(), bytes);
        *count = int(positionLines.size());
        return true;
    });
    for (auto _ : state) {
        tab.refresh();
        benchmark::DoNotOptimize(tab.shownLines().data());
    }
    state.counters["lines"] = double(tab.shownLines().size());
}
BENCHMARK(LogReload)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which reads it when choosing the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
