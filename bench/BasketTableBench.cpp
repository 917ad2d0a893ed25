// The basket table receiving the market worker's rows: a refresh of 1,000 constituents with an
// unchanged count (no reset: every cell reported changed, marks kept by code, filter and sort
// looked at again), alone and followed by the repaint of the rows in sight through the delegate.
#include "fundbasket/basket/basketmodel.h"
#include "fundbasket/basket/basketview.h"
#include "fundbasket/tests/BasketTestRows.h"
#include "viewkit/table/BaseTableDelegate.h"
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <benchmark/benchmark.h>

namespace {

constexpr int basketSize = 1000;

QList<BasketListInfo> basket()
{
    QList<BasketListInfo> rows = baskettest::basketRows(basketSize);
    for (int i = 0; i < rows.size(); ++i) {
        rows[i].buyQty = 100 * (i % 7);
        rows[i].buyPrice = 100100 + i;
        rows[i].sellQty = 100 * (i % 5);
        rows[i].sellPrice = 99900 - i;
        rows[i].buyDepthPercent = i % 3 ? 10000 : 7500;
        rows[i].bidVolume = 10000 + i;
    }
    return rows;
}

struct Table
{
    Table()
        : parts(baskettest::makeBasketTable())
    {
        parts.view->resize(1200, 600);
        parts.model->setBasketData(basket());
        // a few marks, so that keeping them by code has work to do
        for (int row = 0; row < basketSize; row += 50)
            parts.model->checkRow(row, true);
    }
    ~Table() { delete parts.view; }
    baskettest::BasketTable parts;
};

// Prices move a tick on every refresh, as they do between two cycles of the worker.
QList<BasketListInfo> moved(QList<BasketListInfo> rows, int step)
{
    for (BasketListInfo& row : rows)
        row.lastPrice = 100000 + (step % 2 ? 100 : -100);
    return rows;
}

// What a refresh repaints: the rows in sight of the table and of the frozen columns over them
// (the headers do not change), every cell through the delegate.
void repaintRows(Table& table, QImage& picture)
{
    QPainter painter(&picture);
    table.parts.view->viewport()->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    table.parts.view->getFrozenView()->viewport()->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

void BM_BasketRefreshSameCount(benchmark::State& state)
{
    Table table;
    const QList<BasketListInfo> rows = basket();
    const QList<BasketListInfo> refreshes[2] = {moved(rows, 0), moved(rows, 1)};
    int step = 0;
    for (auto _ : state)
        table.parts.model->setBasketData(refreshes[++step % 2]);
    state.SetItemsProcessed(state.iterations() * basketSize);
}
BENCHMARK(BM_BasketRefreshSameCount)->Unit(benchmark::kMicrosecond);

void BM_BasketRefreshAndRepaint(benchmark::State& state)
{
    Table table;
    const QList<BasketListInfo> rows = basket();
    const QList<BasketListInfo> refreshes[2] = {moved(rows, 0), moved(rows, 1)};
    QImage picture(table.parts.view->size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        table.parts.model->setBasketData(refreshes[++step % 2]);
        repaintRows(table, picture);
    }
    state.counters["visible_rows"] =
        table.parts.view->rowAt(table.parts.view->viewport()->height() - 1) + 1;
    state.SetItemsProcessed(state.iterations() * basketSize);
}
BENCHMARK(BM_BasketRefreshAndRepaint)->Unit(benchmark::kMicrosecond);

// The same repaint with no refresh before it: what the painting alone costs.
void BM_BasketRepaintOnly(benchmark::State& state)
{
    Table table;
    QImage picture(table.parts.view->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        repaintRows(table, picture);
}
BENCHMARK(BM_BasketRepaintOnly)->Unit(benchmark::kMicrosecond);

// For comparison: the same rows painted by the library's plain delegate from the display role.
void BM_PlainDelegateRepaintOnly(benchmark::State& state)
{
    Table table;
    auto* plain = new BaseTableDelegate;
    table.parts.view->setTableDelegate(plain);
    table.parts.view->getFrozenView()->setItemDelegate(plain);
    QImage picture(table.parts.view->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        repaintRows(table, picture);
}
BENCHMARK(BM_PlainDelegateRepaintOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
