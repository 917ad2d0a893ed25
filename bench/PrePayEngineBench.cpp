/*
 * Times three jobs of the pre-placed order engine: the trigger pass, the completion check against
 * fills, and saving the records. Setup builds a store in a temporary folder, fills it with records
 * and attaches a view to which it lends matching snapshots. The trigger pass and the completion
 * check run through the view, the save goes straight to the store. Snapshots and fills stay owned
 * by the benchmark, so the view's pointers to them must be cleared before it is destroyed.
 */
#include "equitydesk/preplaced/CTZWnd_QueryPrePay.h"
#include "equitydesk/preplaced/CTZ_PrePayDataManager.h"
#include "equitydesk/tests/PrePayTestSupport.h"
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Setup
{
    QTemporaryDir folder;
    TestAccount account;
    std::unique_ptr<CTZ_PrePayDataManager> store;
    std::unique_ptr<CTZWnd_QueryPrePay> view;
    std::vector<CTZDCM_struStockMarketData> snapshots;

    explicit Setup(int records)
    {
        // A static setting, made before the store is created and works out its file path, so that
        // loading and saving stay inside the temporary folder.
        CTZ_PrePayDataManager::setProgramFolder(folder.path());
        store = std::make_unique<CTZ_PrePayDataManager>();
        account.installOn(*store);
        store->InitFilePath();
        store->LoadPrePayData();
        for (int i = 0; i < records; ++i) {
            TZ_struPrePay r;
            std::memset(&r, 0, sizeof r);
            std::snprintf(r.number, sizeof r.number, "n%d", i);
            std::snprintf(r.code, sizeof r.code, "%06d", i);
            // The snapshots below use the same code and market rule, so each record has exactly
            // one counterpart: record 7 is 000007 in market 1 in both.
            r.market = i % 2;
            r.condition1 = 0;
            r.triggerPrice1 = 1000.0;    // never met: the pass tests every record
            r.leg2Enabled = 1;
            std::strcpy(r.quantityText1, "1000000000");
            store->AddPrePayData(r);
        }
        view = std::make_unique<CTZWnd_QueryPrePay>();
        view->setPrePayManager(store.get(), 0);
        snapshots.resize(size_t(records));
        for (int i = 0; i < records; ++i) {
            std::memset(&snapshots[size_t(i)], 0, sizeof snapshots[0]);
            std::snprintf(snapshots[size_t(i)].code, 24, "%06d", i);
            snapshots[size_t(i)].market = i % 2;
            snapshots[size_t(i)].last = 100000;
        }
        // Lent, not copied. The vector has its final size by now, so its data does not move while
        // the view points to it.
        view->m_pSnapShot = reinterpret_cast<char*>(snapshots.data());
        view->m_nSnapShotCount = records;
    }
    // The lent pointers go first, then the view, then the store that the view was given as a raw
    // pointer. The fills of CompletionOver10000Fills are already destroyed at this point, so their
    // pointer may be dropped but not read.
    ~Setup()
    {
        view->m_pSnapShot = nullptr;   // the benchmark's own block
        view->m_nSnapShotCount = 0;
        view->m_pBusinessData = nullptr;
        view->m_nBusinessDataCount = 0;
        view.reset();
        store.reset();
        CTZ_PrePayDataManager::setProgramFolder(QString());
    }
};

// Since no condition is met, the records stay as they are and every iteration does the same work.
void TriggerPass1000x1000(benchmark::State& state)
{
    Setup setup(1000);
    for (auto _ : state)
        setup.view->runTriggerPass();
}
BENCHMARK(TriggerPass1000x1000)->Unit(benchmark::kMicrosecond);

// Fills carry numbers E0 to E199 and records E0 to E99, so half of the fills match nothing. Each
// record gets 50 fills of 100, 5,000 in total, against the 1000000000 in its quantity text.
void CompletionOver10000Fills(benchmark::State& state)
{
    Setup setup(100);
    for (int row = 0; row < 100; ++row) {
        // Points into the store, so the writes below change the stored record. Rows 0 to 99 exist
        // because Setup was asked for 100 records.
        TZ_struPrePay* r = setup.store->GetPrePayItem(row);
        r->state1 = PREPAY_ENTRUSTED;
        std::snprintf(r->entrustNo1, sizeof r->entrustNo1, "E%d", row);
    }
    std::vector<StockFillRecord> fills(10000);
    for (size_t i = 0; i < fills.size(); ++i) {
        std::memset(&fills[i], 0, sizeof fills[i]);
        std::snprintf(fills[i].contractNo, sizeof fills[i].contractNo, "E%zu", i % 200);
        fills[i].fillQty = 100;
    }
    setup.view->m_pBusinessData = fills.data();
    setup.view->m_nBusinessDataCount = int(fills.size());
    for (auto _ : state)
        setup.view->checkCompletion();
}
BENCHMARK(CompletionOver10000Fills)->Unit(benchmark::kMicrosecond);

void Save1000Records(benchmark::State& state)
{
    Setup setup(1000);
    for (auto _ : state)
        setup.store->SavePrePayData();
}
BENCHMARK(Save1000Records)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication, which chooses the platform plugin from it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
