// The quote board receiving answers for one code: fetch (through a copy-out call with the
// market-data library's contract), comparison and the fill of twenty rows, per answer.
#include "deskwidgets/market/CTZ_TradeGroupBase.h"
#include "deskwidgets/market/TZQBiz_QMarketBoard.h"
#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/win32/WindowMessages.h"
#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

// One raw record of 412 bytes, global so that the plain function pointer fetch can reach it. Bytes
// that makeRecord does not write stay zero.
std::vector<char> g_record(412, 0);

// Frees the caller's last block and hands over a new char array with one counted record. The room
// beyond the first record is zeroed, and codeCount must be at least 1 for the copy to fit.
int fetch(int, int, char*& out, int& count, int, char*, int codeCount, TZ_ENUM_TICKDATA)
{
    delete[] out;
    out = new char[412 * static_cast<std::size_t>(codeCount)]();
    std::memcpy(out, g_record.data(), 412);
    count = 1;
    return 0;
}

// Copies bytes instead of casting the pointer, because offsets such as 140 are not aligned for
// eight-byte values. The type is named at the call, as it sets how many bytes are written; offset
// plus size must stay within 412.
template <typename T>
void put(std::size_t offset, T value)
{
    std::memcpy(g_record.data() + offset, &value, sizeof value);
}

void makeRecord()
{
    std::strcpy(g_record.data(), "600000");
    put<std::int32_t>(64, 2);
    put<std::int32_t>(72, 100000000);
    put<std::uint32_t>(80, 100000);
    put<std::uint32_t>(96, 101000);
    // The four arrays lie end to end: ten four-byte prices at 100 to 139, ten eight-byte volumes
    // at 140 to 219, then the same pair at 220 to 259 and 260 to 339.
    for (int i = 0; i < 10; ++i) {
        put<std::uint32_t>(100 + 4 * i, 100100 + 100 * i);
        put<std::int64_t>(140 + 8 * i, 1000 + i);
        put<std::uint32_t>(220 + 4 * i, 99900 - 100 * i);
        put<std::int64_t>(260 + 8 * i, 1000 + i);
    }
    put<std::int64_t>(344, 500000);
    put<std::uint32_t>(392, 110000);
    put<std::uint32_t>(396, 90000);
}

// Common body of both benchmarks. With changing off, the record stays the same, so after the first
// answer there is no difference left to find.
void answers(benchmark::State& state, bool changing)
{
    makeRecord();
    // Static, so it can be set before the board exists and has to be reset at the end.
    TZQBiz_QMarketBoard::setFetchFunction(&fetch);
    TZQBiz_TradeGroupBase()->stockServerId = 7;
    TZQBiz_QMarketBoard board(nullptr);
    board.OnSetMarketBoardType(1);
    board.OnSetBSHandicapNum(10);
    board.SetStockCode("600000", 1);
    AnswerHead head;
    std::memset(&head, 0, sizeof head);
    head.size = ANSWER_HEAD_SIZE;
    head.id = 1101;
    const HWND window = win32::handleOf(&board);
    std::int64_t volume = 1000;
    for (auto _ : state) {
        // Overwrites the first volume of the array at 140, with 1100 on the first pass, before the
        // message makes the board fetch.
        if (changing)
            put<std::int64_t>(140, volume += 100);
        SendMessage(window, WM_MARKET_ANSWER, reinterpret_cast<WPARAM>(&head), 0);
    }
    state.SetItemsProcessed(state.iterations());
    TZQBiz_QMarketBoard::setFetchFunction(nullptr);
}

void BM_BoardAnswerChangedLevels(benchmark::State& state)
{
    answers(state, true);
}
void BM_BoardAnswerUnchangedLevels(benchmark::State& state)
{
    answers(state, false);
}
BENCHMARK(BM_BoardAnswerChangedLevels);
BENCHMARK(BM_BoardAnswerUnchangedLevels);

} // namespace

int main(int argc, char** argv)
{
    // Read while QApplication is constructed, so it is set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
