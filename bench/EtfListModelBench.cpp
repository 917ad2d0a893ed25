// The ETF list receiving the market worker's two lists: one update of 1,000 ETFs per exchange
// with five pinned codes and smart sort on (pin pass, sort of both lists, reset), alone and
// followed by the repaint of the rows in sight of the pane's table.
#include "fundbasket/etflist/etflistmodel.h"
#include "fundbasket/panes/leftetflistarea.h"
#include "viewkit/table/BaseTableView.h"
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

namespace {

// Codes take three digits for the row number, so up to 1,000 rows, 0 to 999, keep six-digit codes.
constexpr int rowsPerExchange = 1000;
// The pins come from the market 0 list. Pane adds one more pin for a code that is in neither list,
// so six codes get pinned in total.
constexpr int pinnedPerExchange = 5;

// Builds a row purely from its arguments: the same market, number and seed give the same row, and
// a new seed moves the prices and profits but not the code, name or market.
ETFMonitor etfRow(int market, int number, std::uint32_t seed)
{
    ETFMonitor row;
    std::memset(&row, 0, sizeof row);
    std::snprintf(row.code, sizeof row.code, market == 0 ? "159%03d" : "510%03d", number);
    std::snprintf(row.name, sizeof row.name, "ETF%d", number);
    row.market = market;
    // a spread of profits that differs between two updates, so the sort has work to do
    const std::uint32_t mix = (static_cast<std::uint32_t>(number) * 2654435761u) ^ seed;
    // Runs from -1000.0 to 999.9. Number 0 with seed 1 gives mix 1, so 0.1 - 1000.0 = -999.9.
    row.premiumProfit = static_cast<double>(mix % 20000) / 10.0 - 1000.0;
    // Takes the bits above the lowest eight, so the two profits do not simply rise and fall
    // together and sorting by one is not sorting by the other.
    row.discountProfit = static_cast<double>((mix >> 8) % 20000) / 10.0 - 1000.0;
    row.premiumRate = static_cast<double>(mix % 400) / 100.0 - 2.0;
    row.lastPrice = 10000 + mix % 50000;
    // The price is made signed before the subtraction. It lies between 10000 and 59999, so the
    // result stays positive and fits.
    row.iopv = static_cast<std::int32_t>(row.lastPrice) - 20;
    row.change = static_cast<double>(mix % 200) / 1000.0 - 0.1;
    row.changePercent = row.change * 10;
    row.volume = mix % 100000000;
    row.bidPrice1 = static_cast<std::int32_t>(row.lastPrice) - 10;
    row.askPrice1 = static_cast<std::int32_t>(row.lastPrice) + 10;
    row.premiumFee = 12.5;
    row.discountFee = 13.5;
    row.minCreationValue = 1000000.0 + mix % 1000;
    // Multiples of 17 get 0, which is 59 of the numbers 0 to 999.
    row.arbitrageable = number % 17 ? 1 : 0;
    return row;
}

QList<ETFMonitor> exchangeList(int market, std::uint32_t seed)
{
    QList<ETFMonitor> rows;
    rows.reserve(rowsPerExchange);
    for (int number = 0; number < rowsPerExchange; ++number)
        rows.append(etfRow(market, number, seed));
    return rows;
}

// A shown pane with its pins set and two prepared updates, so that building rows stays out of the
// timed loops.
struct Pane
{
    Pane()
    {
        LeftEtfListArea::setLayoutFolder(folder.path());
        area.resize(1200, 700);
        area.show();
        const QList<ETFMonitor> shenzhen = exchangeList(0, 1);
        // pinned codes spread over the list, one of them not delivered at all
        for (int pin = 0; pin < pinnedPerExchange; ++pin)
            area.model()->pinCode(shenzhen.at(pin * 173 + 11), 0);
        // Number 9999 lies beyond the list and gives the code 1599999, which no update contains.
        // The pins before it sit at rows 11, 184, 357, 530 and 703.
        area.model()->pinCode(etfRow(0, 9999, 0), 0);
        updates[0] = {shenzhen, exchangeList(1, 1)};
        // Same codes in the same order as the first update, but other values, so switching between
        // the two changes the sort keys.
        updates[1] = {exchangeList(0, 0x5bd1e995u), exchangeList(1, 0x5bd1e995u)};
    }
    // The layout folder is a static setting that would outlive this pane. It is cleared here while
    // the directory still exists, because the members are destroyed after this body.
    ~Pane() { LeftEtfListArea::setLayoutFolder(QString()); }

    void update(int step)
    {
        // The step must not be negative, or the index would fall outside the two updates. The
        // benchmarks count from 1, so the second pair is delivered first.
        const auto& lists = updates[step % 2];
        area.model()->setEtfListData(lists.first, lists.second);
    }

    // Declared before the area, so the directory is removed after the area is gone.
    QTemporaryDir folder;
    LeftEtfListArea area;
    std::pair<QList<ETFMonitor>, QList<ETFMonitor>> updates[2];
};

void repaintRows(Pane& pane, QImage& picture)
{
    QPainter painter(&picture);
    // DrawChildren without DrawWindowBackground: the viewport's window background is not filled
    // first, so that cost is not in the measurement.
    pane.area.table()->viewport()->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

void BM_EtfListUpdate(benchmark::State& state)
{
    Pane pane;
    int step = 0;
    for (auto _ : state)
        pane.update(++step);
    state.counters["pinned"] = pane.area.model()->pinnedCount();
    // One update carries both exchanges, hence 2,000 items an iteration.
    state.SetItemsProcessed(state.iterations() * 2 * rowsPerExchange);
}
BENCHMARK(BM_EtfListUpdate)->Unit(benchmark::kMicrosecond);

void BM_EtfListUpdateAndRepaint(benchmark::State& state)
{
    Pane pane;
    QImage picture(pane.area.table()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        pane.update(++step);
        repaintRows(pane, picture);
    }
    BaseTableView* table = pane.area.table();
    // Row index at the bottom edge plus one, which is the number of rows in sight while the table
    // is scrolled to the top. If the rows end above that edge, rowAt gives -1 and the counter
    // shows 0.
    state.counters["visible_rows"] = table->rowAt(table->viewport()->height() - 1) + 1;
    state.SetItemsProcessed(state.iterations() * 2 * rowsPerExchange);
}
BENCHMARK(BM_EtfListUpdateAndRepaint)->Unit(benchmark::kMicrosecond);

// The repaint alone, with no update before it.
void BM_EtfListRepaintOnly(benchmark::State& state)
{
    Pane pane;
    // Fills the table once outside the timed loop, since a new pane has received no lists and
    // would have no rows to paint.
    pane.update(1);
    QImage picture(pane.area.table()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        repaintRows(pane, picture);
}
BENCHMARK(BM_EtfListRepaintOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
