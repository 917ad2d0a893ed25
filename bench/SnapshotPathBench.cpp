// The hot paths of the market-data caches: pushed stock snapshots through the cache and its
// notification, the copy-out of a window's codes from a full cache, pushed futures ticks and
// stock minutes; and, in the same run, the baseline they are measured against: a plain copy
// of a 512-byte record into a slot.

#include "include/MarketRecords.h"
#include "include/MarketTypes.h"
#include "platform/quotewire/MDApiDataBlock.h"
#include "platform/quotewire/MDApiSnapshotRecords.h"
#include "platform/quotewire/MDApiStockSeries.h"
#include "platform/quotewire/MDApiStreamRecords.h"
#include "platform/win32/MessageReceiver.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/TZDCMarketApi.h"
#include "quotefeed/maintain/CMaintianFutTickTrans.h"
#include "quotefeed/maintain/CMaintianLevel2StkSnapShot.h"
#include "quotefeed/maintain/CMaintianStockMin.h"
#include "quotefeed/maintain/CMaintianStkSnapShot.h"

#include <benchmark/benchmark.h>

#include <array>

#include <QCoreApplication>
#include <QObject>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// CODE_COUNT should stay a multiple of WINDOW_COUNT: 5000 codes over 20 windows give each window
// 250 in the split case, while a remainder would be dropped by the integer division and leave the
// last codes without a window.
constexpr int CODE_COUNT = 5000;
constexpr int WINDOW_COUNT = 20;
constexpr int COPY_OUT_COUNT = 50;

// Index 0 gives "600000" and index 4999 gives "604999". The code table, the requests and the
// pushed stock records all build their codes here, so equal indexes name the same security
// everywhere. Six digits and the terminator fit the 8 bytes.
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
        // Reads item.code, so it has to follow the memcpy above.
        std::strncpy(item.code2, item.code, sizeof(item.code2) - 1);
        std::snprintf(item.name, sizeof(item.name), "STOCK%04d", i);
        item.kind = 16;
        item.decimals = 2;
        lists[1].push_back(item);
    }
    MarketSingleton::GetInstance()->SetStockCodeTable(lists);
}

// Builds a run of consecutive codes: Codes(2500, 50) holds 602500 to 602549. Callers pass the
// vector's storage on as a raw char pointer with a separate count, so the two must agree.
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
        // The message id is not looked at, so each message handled here adds one. Messages caused
        // by setup would count too, which is why Watched sets the counters back to zero at its
        // end.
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

    // Lays out one buffer as a block header followed directly by the records. The header stores a
    // pointer into this same buffer, so the vector gets its final size first and must not be
    // resized later; a copied Push would still point at the records of the one it was copied from.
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
                // Ten levels step away from the last price by 100 each. For code 0, last is
                // 100000, asks run from 100100 to 101000 and bids from 99900 down to 99000.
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

    // Links the caches in both directions, then registers each window's request. In the split case
    // window 0 asks for indexes 0 to 249 and window 19 for 4750 to 4999; otherwise each request
    // starts at index 0 and covers all 5000. The links use the members' addresses, so a Watched
    // has to stay where it was built.
    explicit Watched(bool everyWindowAll)
    {
        cache.SetLevel2Link(&level2);
        level2.SetStockLink(&cache);
        // No service behind it: the subscriptions fail into the retry list, which is not measured.
        cache.SetServiceHandle(0);
        const int perWindow = everyWindowAll ? CODE_COUNT : CODE_COUNT / WINDOW_COUNT;
        for (int w = 0; w < WINDOW_COUNT; ++w) {
            // Held through unique_ptr so that a window keeps its address when the vector grows;
            // its handle is taken from that address below.
            windows.push_back(std::make_unique<BenchWindow>());
            std::vector<STTZ_SecurityCode> codes = Codes(everyWindowAll ? 0 : w * perWindow, perWindow);
            MarketRequestHead head;
            std::memset(&head, 0, sizeof(head));
            head.dataType = DATATYPE_STOCK_SNAPSHOT;
            head.codeCount = perWindow;
            head.replyWindow = win32::handleOf(windows.back().get());
            cache.ReqData(1, 9, &head, reinterpret_cast<char*>(codes.data()), nullptr, nullptr, nullptr, nullptr);
        }
        // Messages posted while registering are delivered before the counters are cleared. In the
        // other order they would arrive during the first iteration and raise posts_per_answer.
        QCoreApplication::processEvents();
        for (auto& w : windows)
            w->received = 0;
    }
};

// Times only OnRspData; handling the posted messages happens while the clock is paused. The
// fixture is rebuilt each time the library calls this function, so the message total and the
// iteration count belong to the same run. Each iteration pushes identical data.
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
    // Messages delivered per answer: 20 windows receiving one message each would give 20. The
    // total is complete because the queue is emptied at the end of each iteration.
    state.counters["posts_per_answer"] =
        static_cast<double>(watched.Received()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PushedSnapshotsThroughCacheAndNotification)->ArgName("everyWindowAll")->Arg(0)->Arg(1)
    ->Unit(benchmark::kMicrosecond);

void BM_CopyOut50Of5000(benchmark::State& state)
{
    Watched watched(false);
    Push push;
    // One untimed answer fills the cache with all 5000 records, so the loop below measures reading
    // alone. Its message is drained before timing starts.
    watched.cache.OnRspData(&push.head, &push.layout, push.data.data(), nullptr, 0);
    QCoreApplication::processEvents();
    std::vector<STTZ_SecurityCode> codes = Codes(2500, COPY_OUT_COUNT);
    char* out = nullptr;
    int count = 0;
    // The same out and count variables go back into GetData on each round, and the buffer is
    // released once, after the loop and outside the measured time.
    for (auto _ : state) {
        const int result = watched.cache.GetData(9, out, count, 0, reinterpret_cast<char*>(codes.data()),
                                                 COPY_OUT_COUNT, TICKDATA_DEFAULT);
        benchmark::DoNotOptimize(result);
        // Guards the result: a lookup that finds fewer than the 50 requested records would look
        // fast, so it is reported as an error instead of a time.
        if (count != COPY_OUT_COUNT)
            state.SkipWithError("records missing");
    }
    void* buffer = out;
    TZ_MarketReleaseData(buffer, true);
    state.SetItemsProcessed(state.iterations() * COPY_OUT_COUNT);
}
BENCHMARK(BM_CopyOut50Of5000)->Unit(benchmark::kMicrosecond);

// The baseline: each record of an answer of 5000 copied into its own 512-byte slot.
void BM_SlotCopyBaseline(benchmark::State& state)
{
    constexpr std::size_t RECORD = 512;
    std::vector<std::array<char, RECORD>> answer(CODE_COUNT);
    for (int i = 0; i < CODE_COUNT; ++i)
        std::memset(answer[i].data(), i & 0x7F, RECORD);
    std::vector<std::array<char, RECORD>> slotArray(CODE_COUNT);
    for (auto _ : state) {
        // Moves 5000 records of 512 bytes, or 2,560,000 bytes, per iteration. The record count
        // equals that of the snapshot benchmark, so the items per second of the two can be
        // compared directly.
        for (int i = 0; i < CODE_COUNT; ++i)
            std::memcpy(slotArray[i].data(), answer[i].data(), RECORD);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * CODE_COUNT);
}
BENCHMARK(BM_SlotCopyBaseline)->Unit(benchmark::kMicrosecond);

// One answer of records of one kind, in one block.
template <class Record>
struct SeriesPush
{
    std::vector<char> data;
    MDAPI_AnsHead head;
    MDAPI_AnsLayout layout{1, sizeof(MDAPI_DataBlock)};

    // Copies the records behind a block header in the same way as Push, so the caller's vector is
    // not needed afterwards. The bytes are copied raw, which requires a trivially copyable Record.
    // As in Push, the header points into data, so that vector must keep its storage.
    SeriesPush(int apiKind, int subKind, const std::vector<Record>& records)
    {
        // The head takes the two kinds in the opposite order to the parameters: SeriesPush(3, 1,
        // ...) yields {0, 1, 3, 1, 0}.
        head = MDAPI_AnsHead{0, subKind, apiKind, 1, 0};
        data.resize(sizeof(MDAPI_DataBlock) + records.size() * sizeof(Record));
        MDAPI_DataBlock block;
        std::memset(&block, 0, sizeof(block));
        block.recordCount = static_cast<std::uint32_t>(records.size());
        block.recordStride = sizeof(Record);
        block.records = data.data() + sizeof(block);
        std::memcpy(data.data(), &block, sizeof(block));
        // An empty vector may return a null data(), which memcpy must not be given even for zero
        // bytes; the block then consists of its header with a count of 0.
        if (!records.empty())
            std::memcpy(data.data() + sizeof(block), records.data(), records.size() * sizeof(Record));
    }
};

// These give 50 * 100 = 5000 ticks and 50 * 240 = 12000 minute points per answer, the item counts
// reported below.
constexpr int SERIES_CODES = 50;
constexpr int TICKS_PER_CODE = 100;
constexpr int MINUTES_PER_CODE = 240;

// 50 contracts of 100 ticks each, the futures tick cache empty before each answer.
void BM_PushedFutureTicks(benchmark::State& state)
{
    std::vector<MDAPI_FutureTick> ticks;
    for (int c = 0; c < SERIES_CODES; ++c) {
        for (int t = 0; t < TICKS_PER_CODE; ++t) {
            MDAPI_FutureTick tick;
            std::memset(&tick, 0, sizeof(tick));
            tick.market = 2;
            std::snprintf(tick.code, sizeof(tick.code), "IF24%02d", c);
            tick.date = 20240603;
            // Times rise by 500 within a contract, from 93000000 for tick 0 to 93049500 for tick
            // 99, so no two ticks of one contract share a time.
            tick.time = 93000000 + t * 500;
            tick.price = 35000000 + t;
            tick.volume = 1 + t;
            ticks.push_back(tick);
        }
    }
    SeriesPush<MDAPI_FutureTick> push(3, 1, ticks);
    CMaintianFutTickTrans cache;
    for (auto _ : state) {
        cache.OnRspData(&push.head, &push.layout, push.data.data(), nullptr, 0);
        state.PauseTiming();
        // Emptying happens off the clock. Without it, later rounds would push the same ticks into
        // a cache that already holds them and measure a different case.
        cache.ClearCache();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(ticks.size()));
}
BENCHMARK(BM_PushedFutureTicks)->Unit(benchmark::kMicrosecond);

// 50 stocks of a day's 240 minutes each, pushed again into a full stock minute cache (each
// point replaces its minute).
void BM_PushedStockMinutes(benchmark::State& state)
{
    std::vector<MDAPI_StockMin> points;
    for (int c = 0; c < SERIES_CODES; ++c) {
        for (int m = 0; m < MINUTES_PER_CODE; ++m) {
            MDAPI_StockMin point;
            std::memset(&point, 0, sizeof(point));
            point.market = 1;
            std::strncpy(point.code, CodeOf(c).c_str(), sizeof(point.code) - 1);
            point.date = 20240603;
            point.time = 93100 + (m / 60) * 10000 + (m % 60) * 100;
            point.latest = 100000 + m;
            points.push_back(point);
        }
    }
    SeriesPush<MDAPI_StockMin> push(1, 1, points);
    CMaintianStockMin cache;
    // This untimed first answer does the inserting; without it the first measured round would fill
    // an empty cache while the others replace points.
    cache.OnRspData(&push.head, &push.layout, push.data.data(), nullptr, 0);
    for (auto _ : state)
        cache.OnRspData(&push.head, &push.layout, push.data.data(), nullptr, 0);
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(points.size()));
}
BENCHMARK(BM_PushedStockMinutes)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The benchmarks were only registered before main and run in RunSpecifiedBenchmarks, so the
    // application object and the code table are both in place before a cache is built.
    FillCodeTable();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
