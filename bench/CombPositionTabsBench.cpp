// The two refreshes of the combination module's position tabs that grow with a position: the
// summary tab's one-second refresh of a large basket (the manager's read, the closing-phase
// pass, the totals and the model's copy, ticks restored by code) and the log tab's reload of
// a long trading day.
#include "platform/portfoliostore/CompositionRecords.h"
#include "spreadbook/common/TZ_QListView.h"
#include "spreadbook/tabs/TZ_QryLog.h"
#include "spreadbook/tabs/TZ_QryPosInfo.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<ComTradeInfoRecord> g_components;
std::vector<ComTradeLogRecord> g_logLines;

// Hands out a copy of the records, as the position manager does on every read.
template <typename Record>
bool copyOut(const std::vector<Record>& records, char** out, int* count)
{
    *out = new char[records.size() * sizeof(Record)];
    std::memcpy(*out, records.data(), records.size() * sizeof(Record));
    *count = int(records.size());
    return true;
}

bool logQuery(const std::string&, const std::string&, char** records, int* count)
{
    return copyOut(g_logLines, records, count);
}

void SummaryRefresh(benchmark::State& state)
{
    g_components.assign(std::size_t(state.range(0)), ComTradeInfoRecord{});
    for (std::size_t i = 0; i < g_components.size(); ++i) {
        ComTradeInfoRecord& r = g_components[i];
        std::snprintf(r.code, sizeof r.code, "%06zu", 600000 + i);
        std::snprintf(r.name, sizeof r.name, "成分%zu", i);
        r.exchange = 2;
        r.direction = 1 + int(i % 2);
        r.status = int(i % 7);
        r.openOrderQty = 100;
        r.closeOrderQty = 300;
        r.openOrderAmount = 1000.5;
        r.closeOrderAmount = 3000.25;
    }
    comb::TZ_QryPosInfo tab;
    comb::TZ_QryPosInfo::StoreCalls calls = comb::TZ_QryPosInfo::StoreCalls::real();
    calls.combinations = [](const std::string&, const std::string&, char** records, int* count) {
        ComInfoRecord com{};
        std::strcpy(com.id, "00000001-01");
        return copyOut(std::vector<ComInfoRecord>{com}, records, count);
    };
    calls.components = [](const std::string&, const std::string&, char** records, int* count) {
        return copyOut(g_components, records, count);
    };
    tab.setStoreCalls(calls);
    tab.setPosition("00000001");
    tab.model()->checkAllRow(true);
    for (auto _ : state)
        tab.refresh();
    state.counters["rows"] = tab.model()->rowCount();
}
BENCHMARK(SummaryRefresh)->Arg(1000)->Unit(benchmark::kMicrosecond);

void LogReload(benchmark::State& state)
{
    g_logLines.assign(std::size_t(state.range(0)), ComTradeLogRecord{});
    for (std::size_t i = 0; i < g_logLines.size(); ++i) {
        ComTradeLogRecord& r = g_logLines[i];
        r.date = 20261228;
        r.time = 93000000 + int(i);
        r.kind = int(i % 6);
        std::snprintf(r.text, sizeof r.text, "600000 委托成功 合同号 %zu", i);
    }
    comb::CombRecordTabKind kind = comb::TZ_QryLog::tabKind();
    kind.query = &logQuery;
    comb::CombRecordTab tab(kind);
    tab.setPosition("00000001");
    for (auto _ : state)
        tab.loadRecords();
    state.counters["rows"] = tab.model()->rowCount();
}
BENCHMARK(LogReload)->Arg(20000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
