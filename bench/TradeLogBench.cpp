// The ETF module's operation log: one more line written by the trade worker once the
// window's log already holds 100,000 lines (to Log and to the window's own log, newest first),
// and the copy that the log tab takes of a log of that size.

#include "fundbasket/workers/tradeoperate.h"
#include "platform/log/CTZLogBook.h"
#include "platform/tradehub/StockTradeRecords.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

namespace {

constexpr int FilledLines = 100000;

struct FilledLog
{
    QTemporaryDir folder;
    std::unique_ptr<TradeOperate> worker;

    FilledLog()
    {
        CTZLogBook::instance().setFolder(folder.path().toStdString());
        worker = std::make_unique<TradeOperate>(0);
        for (int i = 0; i < FilledLines; ++i)
            worker->writeLog(2, "证券发送委托:买入,代码:600000,市场:SH,数量:%d,价格:10.1235", i);
    }
};

FilledLog& filledLog()
{
    static FilledLog log;
    return log;
}

CTZStockAnsFun0200 orderAnswer()
{
    CTZStockAnsFun0200 answer;
    std::memset(&answer, 0, sizeof answer);
    std::strcpy(answer.entrustNo, "12345678");
    std::strcpy(answer.code, "600000");
    answer.exchange = 2;
    answer.tradeType = 1;
    answer.priceType = 1;
    answer.quantity = 100;
    answer.price = 101235;
    return answer;
}

void BM_WriteLogAfter100000Lines(benchmark::State& state)
{
    TradeOperate& worker = *filledLog().worker;
    for (auto _ : state)
        worker.writeLog(2, "证券撤单,合同号: %s 代码: %s 撤单数量: %lld  委托价格: %.3f", "12345678", "600000", 100LL, 10.1235);
    state.counters["lines"] = worker.logRecordCount();
}
BENCHMARK(BM_WriteLogAfter100000Lines);

void BM_OrderAnswerLineAfter100000Lines(benchmark::State& state)
{
    TradeOperate& worker = *filledLog().worker;
    const CTZStockAnsFun0200 answer = orderAnswer();
    for (auto _ : state)
        worker.logEntrustAnswers(&answer, 1);
}
BENCHMARK(BM_OrderAnswerLineAfter100000Lines);

void BM_LogTabCopyOf100000Lines(benchmark::State& state)
{
    TradeOperate& worker = *filledLog().worker;
    for (auto _ : state) {
        auto copy = worker.logRecords();
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_LogTabCopyOf100000Lines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
