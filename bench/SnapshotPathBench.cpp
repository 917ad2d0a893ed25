// The stock snapshot path: pushed snapshots through the cache and its notification, and the
// copy-out of a window's codes from a full cache.

#include "include/MarketRecords.h"
#include "include/MarketTypes.h"
#include "platform/quotewire/MDApiDataBlock.h"
#include "platform/quotewire/MDApiSnapshotRecords.h"
#include "platform/win32/MessageReceiver.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/TZDCMarketApi.h"
#include "quotefeed/maintain/CMaintianLevel2StkSnapShot.h"
#include "quotefeed/maintain/CMaintianStkSnapShot.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QObject>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int CODE_COUNT = 5000;
constexpr int WINDOW_COUNT = 20;
constexpr int COPY_OUT_COUNT = 50;

std::string CodeOf(int i)
{
    char code[8];
    std::snprintf(code, sizeof(code), "%06d", 600000 + i);
    return code;
}

// 5000 Shanghai codes in the code table.
void FillCodeTable()
{
    MarketSingleton::CodeLists lists;
    for (int i = 0; i < CODE_COUNT; ++i) {
        MarketCodeItem item;
        std::memset(&item, 0, sizeof(item));
        item.market = 1;
        std::memcpy(item.code, CodeOf(i).c_str(), 6);
        std::strncpy(item.code2, item.code, sizeof(item.code2) - 1);
        std::snprintf(item.name, sizeof(item.name), "STOCK%04d", i);
        item.kind = 16;
        item.decimals = 2;
        lists[1].push_back(item);
    }
    MarketSingleton::GetInstance()->SetStockCodeTable(lists);
}

std::vector<STTZ_SecurityCode> Codes(int first, int count)
{
    std::vector<STTZ_SecurityCode> codes(count);
    for (int i = 0; i < count; ++i) {
        std::memset(&codes[i], 0, sizeof(codes[i]));
        std::strncpy(codes[i].code, CodeOf(first + i).c_str(), sizeof(codes[i].code) - 1);
        codes[i].market = 1;
    }
    return codes;
}

// A window of a module: counts the WM_MARKET_ANSWER it receives.
class BenchWindow : public QObject, public win32::MessageReceiver
{
public:
    bool onWindowMessage(const MSG&, LRESULT* result) override
    {
        ++received;
        *result = 0;
        return true;
    }
    long long received = 0;
};

// One answer of the API with a snapshot of every code, in one block.
struct Push
{
    std::vector<char> data;
    MDAPI_AnsHead head{0, 0, 9, 1, 0};
    MDAPI_AnsLayout layout{1, sizeof(MDAPI_DataBlock)};

    Push()
    {
        data.resize(sizeof(MDAPI_DataBlock) + CODE_COUNT * sizeof(ApiStockSnapshotRecord));
        MDAPI_DataBlock block;
        std::memset(&block, 0, sizeof(block));
        block.recordCount = CODE_COUNT;
        block.recordStride = sizeof(ApiStockSnapshotRecord);
        block.records = data.data() + sizeof(block);
        std::memcpy(data.data(), &block, sizeof(block));
        for (int i = 0; i < CODE_COUNT; ++i) {
            ApiStockSnapshotRecord r;
            std::memset(&r, 0, sizeof(r));
            r.market = 1;
            std::strncpy(r.code, CodeOf(i).c_str(), sizeof(r.code) - 1);
            r.time = 93000000 + i;
            r.last = 100000 + i;
            for (int level = 0; level < 10; ++level) {
                r.askPrice[level] = r.last + 100 * (level + 1);
                r.bidPrice[level] = r.last - 100 * (level + 1);
                r.askVolume[level] = r.bidVolume[level] = 1000;
            }
            std::memcpy(data.data() + sizeof(block) + i * sizeof(r), &r, sizeof(r));
        }
    }
};

// A stock snapshot cache (linked with its Level2 cache in Level1 mode) watched by 20 windows:
// each window its own 250 codes, or every window all 5000.
struct Watched
{
    CMaintianStkSnapShot cache;
    CMaintianLevel2StkSnapShot level2;
    std::vector<std::unique_ptr<BenchWindow>> windows;

    long long Received() const
    {
        long long total = 0;
        for (const auto& w : windows)
            total += w->received;
        return total;
    }

    explicit Watched(bool everyWindowAll)
    {
        cache.SetLevel2Link(&level2);
        level2.SetStockLink(&cache);
        // No service behind it: the subscriptions fail into the retry list, which is not measured.
        cache.SetServiceHandle(0);
        const int perWindow = everyWindowAll ? CODE_COUNT : CODE_COUNT / WINDOW_COUNT;
        for (int w = 0; w < WINDOW_COUNT; ++w) {
            windows.push_back(std::make_unique<BenchWindow>());
            std::vector<STTZ_SecurityCode> codes = Codes(everyWindowAll ? 0 : w * perWindow, perWindow);
            MarketRequestHead head;
            std::memset(&head, 0, sizeof(head));
            head.dataType = DATATYPE_STOCK_SNAPSHOT;
            head.codeCount = perWindow;
            head.replyWindow = win32::handleOf(windows.back().get());
            cache.ReqData(1, 9, &head, reinterpret_cast<char*>(codes.data()), nullptr, nullptr, nullptr, nullptr);
        }
        QCoreApplication::processEvents();
        for (auto& w : windows)
            w->received = 0;
    }
};

void BM_PushedSnapshotsThroughCacheAndNotification(benchmark::State& state)
{
    Watched watched(state.range(0) != 0);
    Push push;
    for (auto _ : state) {
        watched.cache.OnRspData(&push.head, &push.layout, push.data.data(), nullptr, 0);
        state.PauseTiming();
        // Deliver the posted messages so that the queue does not grow across iterations.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * CODE_COUNT);
    state.counters["posts_per_answer"] =
        static_cast<double>(watched.Received()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PushedSnapshotsThroughCacheAndNotification)->ArgName("everyWindowAll")->Arg(0)->Arg(1)
    ->Unit(benchmark::kMicrosecond);

void BM_CopyOut50Of5000(benchmark::State& state)
{
    Watched watched(false);
    Push push;
    watched.cache.OnRspData(&push.head, &push.layout, push.data.data(), nullptr, 0);
    QCoreApplication::processEvents();
    std::vector<STTZ_SecurityCode> codes = Codes(2500, COPY_OUT_COUNT);
    char* out = nullptr;
    int count = 0;
    for (auto _ : state) {
        const int result = watched.cache.GetData(9, out, count, 0, reinterpret_cast<char*>(codes.data()),
                                                 COPY_OUT_COUNT, TICKDATA_DEFAULT);
        benchmark::DoNotOptimize(result);
        if (count != COPY_OUT_COUNT)
            state.SkipWithError("records missing");
    }
    void* buffer = out;
    TZ_MarketReleaseData(buffer, true);
    state.SetItemsProcessed(state.iterations() * COPY_OUT_COUNT);
}
BENCHMARK(BM_CopyOut50Of5000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FillCodeTable();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
