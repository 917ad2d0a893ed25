// The record table's refresh path: one setByteData of the whole block with check marks to
// restore, a sort through the proxy and one paint of the visible rows.
#include "deskwidgets/record/TcTableModel.h"
#include "deskwidgets/record/TcTableView.h"
#include "platform/win32/CodePage.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStandardItem>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int recordCount = 10000;
constexpr int checkedCount = 1000;

#pragma pack(push, 1)
struct OrderRecord
{
    char code[16];
    char name[32];       // GBK
    qint64 price;        // ten-thousandths
    qint64 volume;
    double amount;
    qint32 tradeType;
    qint32 time;
    char rest[588 - 80];
};
#pragma pack(pop)
static_assert(sizeof(OrderRecord) == 588);

// The day's orders in some order: the same records, shuffled by seed.
QByteArray orderBlock(unsigned seed)
{
    std::vector<int> order(recordCount);
    for (int i = 0; i < recordCount; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    QByteArray block(recordCount * int(sizeof(OrderRecord)), '\0');
    auto* records = reinterpret_cast<OrderRecord*>(block.data());
    for (int row = 0; row < recordCount; ++row) {
        OrderRecord& record = records[row];
        const int n = order[row];
        std::snprintf(record.code, sizeof(record.code), "%06d", 600000 + n);
        win32::copyGbk(record.name, sizeof(record.name), QStringLiteral("浦发银行%1").arg(n));
        record.price = 100000 + (n * 7919) % 50000;
        record.volume = (qint64(n) * 104729) % 1000000;
        record.amount = record.price * record.volume / 10000.0;
        record.tradeType = 1 + n % 2;
        record.time = 93000 + n % 3000;
    }
    return block;
}

const QList<TcColumnSetItem> orderColumns{{"选择", 40, 132, 0, 0, Tc_Check},
                                          {"序号", 50, 132, 0, 0, Tc_RowNumber},
                                          {"代码", 80, 129, 0, 16, Tc_Code},
                                          {"名称", 100, 129, 16, 32, Tc_Name},
                                          {"价格", 80, 130, 48, 8, Tc_Price},
                                          {"数量", 90, 130, 56, 8, Tc_Int64},
                                          {"金额", 110, 130, 64, 8, Tc_Amount},
                                          {"方向", 60, 132, 72, 4, Tc_TradeType},
                                          {"时间", 80, 132, 76, 4, Tc_Time}};

void declareColumns(TcTableView& view)
{
    view.getTcTableModel()->setTcItemSize(sizeof(OrderRecord));
    view.setTcColumnSet(orderColumns);
    view.getTcTableModel()->setCheckCompareColumn(2);
}

// The same columns on a model without a view.
void declareColumns(TcTableModel& model)
{
    QList<QStandardItem*> header;
    QList<int> offsets, sizes, types;
    for (const TcColumnSetItem& item : orderColumns) {
        header.append(new QStandardItem(item.title));
        offsets.append(item.offset);
        sizes.append(item.size);
        types.append(item.type);
    }
    header.append(new QStandardItem());
    model.setHorHeader(header);
    model.setTcItemSize(sizeof(OrderRecord));
    model.setTcColumnSet(offsets, sizes, types);
    model.setCheckItemColumn(0);
    model.setCheckCompareColumn(2);
}

void checkEveryTenthRow(TcTableModel* model)
{
    for (int row = 0; row < recordCount; row += recordCount / checkedCount)
        model->checkRow(row, true);
}

} // namespace

// A refresh with the same byte length: dataChanged, and 1,000 check marks found again in
// records that moved. Arg 0: the model alone (the refresh's model work); arg 1: the model in
// its view, whose proxy keeps its sort on the code column.
static void BM_SetByteDataKeepingChecks(benchmark::State& state)
{
    TcTableView view;
    declareColumns(view);
    TcTableModel* model = view.getTcTableModel();
    TcTableModel alone;
    if (state.range(0) == 0) {
        declareColumns(alone);
        model = &alone;
    }
    const QByteArray blocks[2] = {orderBlock(1), orderBlock(2)};
    model->setByteData(blocks[0]);
    checkEveryTenthRow(model);
    int flip = 1;
    for (auto _ : state) {
        // as the views refresh: from the trading core's array, so the copy counts
        model->setByteData(blocks[flip].constData(), recordCount);
        flip ^= 1;
    }
    QList<bool> checks;
    model->getAllItemChecked(checks);
    state.counters["checked"] = checks.count(true);
}
BENCHMARK(BM_SetByteDataKeepingChecks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A click on the volume column: the proxy sorts the 10,000 rows by the 64-bit raw value.
static void BM_SortByInt64(benchmark::State& state)
{
    TcTableView view;
    declareColumns(view);
    view.getTcTableModel()->setByteData(orderBlock(1));
    int order = 1;
    for (auto _ : state) {
        view.tableSortByColumn(5, order);
        order = order == 1 ? 2 : 1;
    }
}
BENCHMARK(BM_SortByInt64)->Unit(benchmark::kMillisecond);

// One paint of the rows a 1200 x 600 view shows.
static void BM_PaintVisibleRows(benchmark::State& state)
{
    TcTableView view;
    view.resize(1200, 600);
    declareColumns(view);
    view.getTcTableModel()->setByteData(orderBlock(1));
    view.show();
    QCoreApplication::processEvents();
    QImage picture(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&picture);
        view.viewport()->render(&painter);
    }
}
BENCHMARK(BM_PaintVisibleRows)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
