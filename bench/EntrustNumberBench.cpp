// The ETF module's day file of entrust numbers: 1,000 numbers added one by one, as the
// answers of a large basket bring them, each one kept on the disk before the next.

#include "fundbasket/workers/settings/configmanager.h"
#include "platform/tradehub/TradeHubRecords.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstring>

namespace {

void BM_AddThousandEntrustNumbers(benchmark::State& state)
{
    const int numbers = static_cast<int>(state.range(0));
    CTZTradeAccount account;
    std::memset(&account, 0, sizeof account);
    std::strncpy(account.fundAccount, "880001", sizeof account.fundAccount);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        QDir().mkpath(folder.path() + "/Data/880001");
        ConfigManager store(folder.path());
        store.loadEntrustNumbers(account);
        state.ResumeTiming();
        for (int i = 0; i < numbers; ++i)
            store.addEntrustNumber(QString::number(100000 + i));
        benchmark::DoNotOptimize(store.entrustNumbers().size());
    }
    state.SetItemsProcessed(state.iterations() * numbers);
}
BENCHMARK(BM_AddThousandEntrustNumbers)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
