// The ETF module's quote pane: one WM_MARKET_ANSWER to a painted widget. The board copies the
// snapshot out (through a copy-out call with the market-data library's contract), compares the
// depth and paints into an offscreen image; the detail panel copies 100 ticks out and paints
// its grid and tick list.
#include "fundbasket/panes/marketfetch.h"
#include "fundbasket/panes/stockmarketboard.h"
#include "fundbasket/panes/stockmarketdisplay.h"
#include "include/AnswerHead.h"
#include "include/SnapshotRecords.h"
#include "include/TickRecords.h"
#include "include/WindowMessageIds.h"
#include "platform/win32/WindowMessages.h"
#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

// Global because the fetch function is handed over as a plain function pointer and cannot capture
// anything.
CTZDCM_struStockMarketData g_snapshot;
std::vector<TickRecord> g_ticks;

// Answers from the globals: frees the caller's previous block, allocates a new one, sets the count
// and returns 0. The block belongs to the caller until it passes it in again or deletes it.
int fetch(int, int dataType, char*& out, int& count, int, char*, int codeCount, TZ_ENUM_TICKDATA)
{
    // The pointer must be null or come from new char[]; delete[] on null does nothing, so a first
    // call needs no special case.
    delete[] out;
    if (dataType == DATATYPE_TICK) {
        out = new char[g_ticks.size() * sizeof(TickRecord)];
        std::memcpy(out, g_ticks.data(), g_ticks.size() * sizeof(TickRecord));
        count = int(g_ticks.size());
        return 0;
    }
    // Room for codeCount records, zeroed, of which the first is filled and counted. The copy below
    // needs a codeCount of at least 1.
    out = new char[sizeof g_snapshot * static_cast<std::size_t>(codeCount)]();
    std::memcpy(out, &g_snapshot, sizeof g_snapshot);
    count = 1;
    return 0;
}

// Run at the start of both benchmarks, as the board benchmark changes the global snapshot and the
// next one must not inherit its last volume.
void makeData()
{
    std::memset(&g_snapshot, 0, sizeof g_snapshot);
    std::strcpy(g_snapshot.code, "600000");
    g_snapshot.market = 1;
    g_snapshot.kind = 1;
    g_snapshot.decimals = 2;
    g_snapshot.time = 100000000;
    g_snapshot.preClose = 100000;
    g_snapshot.open = 100500;
    g_snapshot.high = 102000;
    g_snapshot.low = 99000;
    g_snapshot.last = 101000;
    for (int i = 0; i < 10; ++i) {
        // Ten levels a side moving away from 100000: asks climb from 100100 to 101000, bids fall
        // from 99900 to 99000, so the two sides never cross.
        g_snapshot.askPrice[i] = 100100 + 100 * i;
        g_snapshot.askVolume[i] = 1000 + i;
        g_snapshot.bidPrice[i] = 99900 - 100 * i;
        g_snapshot.bidVolume[i] = 1000 + i;
    }
    g_snapshot.tradeCount = 100;
    g_snapshot.totalVolume = 500000;
    g_snapshot.turnover = 5.0e6;
    g_snapshot.limitUp = 110000;
    g_snapshot.limitDown = 90000;
    g_ticks.assign(100, TickRecord{});
    for (int i = 0; i < 100; ++i) {
        TickRecord& t = g_ticks[std::size_t(i)];
        std::memset(&t, 0, sizeof t);
        std::strcpy(t.code, "600000");
        t.market = 1;
        t.time = 100000000 + i * 3000;
        // Cycles through five prices, 100000 to 100400, while the side alternates below, so
        // neighbouring ticks differ in both.
        t.price = 100000 + (i % 5) * 100;
        t.volume = 100 * (i + 1);
        t.tradeSide = i % 2 ? 'B' : 'S';
    }
}

// Zeroes the whole head first, so that the fields not set here have a defined value.
AnswerHead answerHead(int dataType)
{
    AnswerHead head;
    std::memset(&head, 0, sizeof head);
    head.size = ANSWER_HEAD_SIZE;
    head.id = dataType;
    return head;
}

void BM_BoardAnswerToPaintedImage(benchmark::State& state)
{
    makeData();
    // Installed before the board gets its code, so that a fetch made from then on finds this
    // function.
    quotepane::setFetchFunction(&fetch);
    StockMarketBoard board;
    board.resize(208, 500);
    board.setAutoHeight(true);
    board.setStockCode("600000", 1, false);
    // Sized after the automatic height and the code are set, so the picture has the height the
    // board has by then.
    QImage image(board.size(), QImage::Format_ARGB32_Premultiplied);
    AnswerHead head = answerHead(DATATYPE_STOCK_SNAPSHOT);
    const HWND window = win32::handleOf(&board);
    std::int64_t volume = 1000;
    for (auto _ : state) {
        // The volume is raised before it is stored, so the first answer brings 1100 against the
        // 1000 of makeData. Without this change the comparison would find the same depth again.
        g_snapshot.askVolume[0] = volume += 100;   // the depth moves on every answer
        // SendMessage returns after the handler has run, so the render below shows this answer and
        // the head can live on the stack.
        SendMessage(window, WM_MARKET_ANSWER, reinterpret_cast<WPARAM>(&head), 0);
        board.render(&image);
    }
    state.SetItemsProcessed(state.iterations());
    // The function is a shared setting and would otherwise stay in force after this benchmark.
    quotepane::setFetchFunction(nullptr);
}

// Puts the display into the state it would have after its code table and snapshot arrived, then
// times tick answers alone.
void BM_DetailPanelTicksToPaintedImage(benchmark::State& state)
{
    makeData();
    quotepane::setFetchFunction(&fetch);
    StockMarketDisplay display;
    display.resize(208, 900);
    STTZ_SecurityCode entry;
    std::memset(&entry, 0, sizeof entry);
    std::strcpy(entry.code, "600000");
    entry.market = 1;
    entry.kind = 1;
    // Allocated as a char array, like the blocks fetch hands out, and not freed here: once the
    // pointer is in the display, releasing it is no longer this function's job. The snapshot below
    // is handed over the same way.
    char* table = new char[sizeof entry];
    std::memcpy(table, &entry, sizeof entry);
    display.CTZMarketStock::m_pCodeTable = reinterpret_cast<STTZ_SecurityCode*>(table);
    display.CTZMarketStock::m_nCodeTableCount = 1;
    display.CTZMarketStock::m_nMarketServerId = 3;
    // The code table is in place before the code is set, so the code can be looked up in it; the
    // snapshot follows afterwards.
    display.setStockCode(QByteArray("600000"), 1);
    char* snapshot = new char[sizeof g_snapshot];
    std::memcpy(snapshot, &g_snapshot, sizeof g_snapshot);
    display.CTZMarketStock::m_pSnapShot = snapshot;
    display.CTZMarketStock::m_nSnapShotCount = 1;
    QImage image(display.size(), QImage::Format_ARGB32_Premultiplied);
    AnswerHead head = answerHead(DATATYPE_TICK);
    const HWND window = win32::handleOf(&display);
    for (auto _ : state) {
        SendMessage(window, WM_MARKET_ANSWER, reinterpret_cast<WPARAM>(&head), 0);
        display.render(&image);
    }
    state.SetItemsProcessed(state.iterations());
    quotepane::setFetchFunction(nullptr);
}

BENCHMARK(BM_BoardAnswerToPaintedImage);
BENCHMARK(BM_DetailPanelTicksToPaintedImage);

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which loads the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
