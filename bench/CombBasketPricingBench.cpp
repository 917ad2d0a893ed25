// The combination module's basket pricing: one pricing pass of a basket against as many
// snapshots and holdings, and a press on the samples tab's check header, which sends one
// toggle per row, each repricing the whole basket in the basket trade window.
#include "deskwidgets/record/TcTableView.h"
#include "include/SnapshotRecords.h"
#include "platform/tradehub/StockTradeRecords.h"
#include "platform/win32/WindowMessages.h"
#include "spreadbook/common/CombMessages.h"
#include "spreadbook/common/CombModule.h"
#include "spreadbook/common/CombTools.h"
#include "spreadbook/tabs/TZ_BasketTrade.h"
#include "spreadbook/tabs/TZ_QryBasketInfo.h"

#include <QApplication>
#include <QHeaderView>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using comb::BasketItemRecord;

// Item i gets code 600000 + i, the same rule by which the snapshots and holdings below are coded,
// so every item has one match in each. Quantities run from 100 to 400 in steps of 50, so some,
// such as 150, are no multiple of 100, and the directions alternate between 1 and 2.
std::vector<BasketItemRecord> basketOf(int count)
{
    std::vector<BasketItemRecord> items(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        BasketItemRecord& item = items[std::size_t(i)];
        std::memset(&item, 0, sizeof item);
        item.takePart = 1;
        std::snprintf(item.code, sizeof item.code, "%06d", 600000 + i);
        item.sampleQuantity = 100 + 50 * (i % 7);
        item.direction = 1 + i % 2;
    }
    return items;
}

// Snapshots in the reverse order of the items, so a scan from the front finds each late.
std::vector<CTZDCM_struStockMarketData> snapshotsOf(int count)
{
    std::vector<CTZDCM_struStockMarketData> snapshots(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Filling from the back puts item 0's snapshot at index 299 of 300, so a front scan looks
        // at all 300 entries for the first item and at one for the last.
        CTZDCM_struStockMarketData& s = snapshots[std::size_t(count - 1 - i)];
        std::memset(&s, 0, sizeof s);
        std::snprintf(s.code, sizeof s.code, "%06d", 600000 + i);
        s.market = 1;
        s.decimals = 2;
        // Adjacent codes differ by 100 in price. The limits lie 10000 away from preClose while the
        // ten levels stay between preClose - 500 and preClose + 1500, so no level crosses a limit
        // and no unsigned subtraction wraps.
        s.preClose = 100000 + std::uint32_t(i) * 100;
        s.last = s.preClose + 500;
        s.limitUp = s.preClose + 10000;
        s.limitDown = s.preClose - 10000;
        for (int level = 0; level < 10; ++level) {
            s.askPrice[level] = s.last + std::uint32_t(level + 1) * 100;
            s.bidPrice[level] = s.last - std::uint32_t(level + 1) * 100;
            s.askVolume[level] = 10000;
            s.bidVolume[level] = 10000;
        }
    }
    return snapshots;
}

// Holdings are reversed like the snapshots. Sellable stays below holding, so a mix-up of the two
// fields would change the figures.
std::vector<CTZStockAnsFun0302> holdingsOf(int count)
{
    std::vector<CTZStockAnsFun0302> holdings(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        CTZStockAnsFun0302& h = holdings[std::size_t(count - 1 - i)];
        std::memset(&h, 0, sizeof h);
        std::snprintf(h.code, sizeof h.code, "%06d", 600000 + i);
        h.holding = 1000;
        h.sellable = 800;
    }
    return holdings;
}

// The record is zeroed first, so the settings not named here are zero on every call instead of
// undefined. The copies value is deliberately not whole.
comb::BasketOrderSettings settingsOf()
{
    comb::BasketOrderSettings settings;
    std::memset(&settings, 0, sizeof settings);
    settings.direction = 1;
    settings.priceType = 23;
    settings.copies = 1.5;
    return settings;
}

void PriceBasketItems(benchmark::State& state)
{
    // The items are built once and passed to every iteration, so a later pass starts from records
    // that have already been through an earlier one.
    const int count = int(state.range(0));
    std::vector<BasketItemRecord> items = basketOf(count);
    std::vector<CTZDCM_struStockMarketData> snapshots = snapshotsOf(count);
    std::vector<CTZStockAnsFun0302> holdings = holdingsOf(count);
    // The call takes the address of a pointer to the snapshots, hence the named variable. It
    // points into the vector, which must not be resized while the loop runs.
    CTZDCM_struStockMarketData* book = snapshots.data();
    for (auto _ : state) {
        comb::BasketPricingCounts counts;
        // settingsOf() is evaluated inside the timed loop, so each pass includes the small cost of
        // building the settings.
        comb::combTools().priceBasketItems(items, &book, count, holdings.data(), count, settingsOf(), counts);
        benchmark::DoNotOptimize(counts.totalAmount);
    }
    // The rate is per item, so the runs at 300, 1000 and 3000 compare directly: a rate that drops
    // with size means the cost grows faster than the basket.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(PriceBasketItems)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

// The trade window with a basket priced against snapshots it was handed.
class BenchBasketTrade : public comb::TZ_BasketTrade
{
public:
    // Ownership differs between the two: the snapshots are copied into a new char array held by
    // the window, while the holdings are only pointed at. The holdings vector must therefore
    // outlive the window and keep its storage.
    void hand(const std::vector<CTZDCM_struStockMarketData>& snapshots, std::vector<CTZStockAnsFun0302>& holdings)
    {
        const std::size_t bytes = snapshots.size() * sizeof(CTZDCM_struStockMarketData);
        m_pSnapShot = new char[bytes];
        std::memcpy(m_pSnapShot, snapshots.data(), bytes);
        m_nSnapShotCount = int(snapshots.size());
        m_pHoldData = holdings.data();
        m_nHoldDataCount = int(holdings.size());
    }
    // This body runs before the base destructor, which then finds no pointer to memory that
    // belongs to the caller's vector.
    ~BenchBasketTrade() override
    {
        m_pHoldData = nullptr;
        m_nHoldDataCount = 0;
    }
};

// The shell's routing of the two messages between the tabs.
class Router : public QWidget
{
public:
    // Neither tab is owned here, and both pointers must be set before a routed message arrives, as
    // nativeEvent uses them directly.
    comb::TZ_BasketTrade* trade = nullptr;
    comb::TZ_QryBasketInfo* samples = nullptr;

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override
    {
        const MSG* msg = static_cast<const MSG*>(message);
        // The cast above only relabels the pointer. The event type is tested before any field is
        // read, because other platforms pass a different structure.
        if (eventType != "windows_generic_MSG" || !msg)
            return QWidget::nativeEvent(eventType, message, result);
        if (msg->message == comb::WM_COMB_SAMPLE_TOGGLED) {
            // wParam carries the address of the code text and lParam the mark, where any non-zero
            // value means ticked.
            trade->onSampleToggled(reinterpret_cast<const char*>(msg->wParam), msg->lParam != 0);
            return true;
        }
        if (msg->message == comb::WM_COMB_SHOW_SAMPLES) {
            const auto* list = reinterpret_cast<const std::vector<BasketItemRecord>*>(msg->wParam);
            samples->setSamples(list ? *list : std::vector<BasketItemRecord>());
            return true;
        }
        return QWidget::nativeEvent(eventType, message, result);
    }
};

void SamplesHeaderPress(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::vector<CTZDCM_struStockMarketData> snapshots = snapshotsOf(count);
    std::vector<CTZStockAnsFun0302> holdings = holdingsOf(count);
    Router router;
    BenchBasketTrade trade;
    comb::TZ_QryBasketInfo samples;
    router.trade = &trade;
    router.samples = &samples;
    // The router is registered and the snapshots are handed over before the items are imported, so
    // the import already has prices to work with and a window to send its messages to.
    comb::CombModule::setMainWindow(win32::handleOf(&router));
    trade.hand(snapshots, holdings);
    trade.show();
    samples.show();
    trade.takeImportedItems(basketOf(count), 0);
    // Delivers what the import posted, so the samples tab has its rows before the first timed
    // press.
    QApplication::processEvents();
    QHeaderView* header = samples.tableView()->horizontalHeader();
    for (auto _ : state) {
        // what the header's press does: the view inverts the marks, then the tab sends a toggle
        // per row; the posted lists reach the samples tab before the next press
        emit header->sectionPressed(0);
        QApplication::processEvents();
    }
    // The router is about to be destroyed, so the module must not keep its handle.
    comb::CombModule::setMainWindow(0);
    // Only rows are counted: a press on 1,000 rows counts as 1,000 items although it reprices
    // 1,000 baskets of 1,000 items.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(SamplesHeaderPress)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin while being constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the flags it knows, so anything left besides the program name is a
    // mistake and ends the run with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
