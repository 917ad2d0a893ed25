/*
 * Checks how TZ_QListView turns raw record bytes into cell text, colour and sort order, choosing
 * by table kind and exact column title. A test sets up the kind, record size and column before
 * passing bytes, since the model reads each cell at the column's offset. Where no rule applies,
 * the result is compared with the base TcTableModel's answer for the same cell.
 */
#include "deskwidgets/record/TcTableView.h"
#include "platform/portfoliostore/CompositionRecords.h"
#include "spreadbook/common/CombRecords.h"
#include "spreadbook/common/TZ_QListView.h"
#include <gtest/gtest.h>
#include <QColor>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace comb;

namespace {

// A table of one kind over 16-byte records: an int32 at 0, a double at 4, an int64 at 8.
struct Table
{
    // Builds a one-column table whose offset and size follow from the type: Tc_Double reads 8
    // bytes at 4, Tc_Int64 8 bytes at 8, Tc_Int 4 bytes at 0. The model is created with the view
    // as its parent and is not deleted here.
    explicit Table(int kind, const QString& title, int type)
    {
        model = new TZ_QListView(&view);
        view.setTcTableModel(model);
        model->setTableKind(kind);
        model->setTcItemSize(16);
        // The double covers bytes 4 to 11 and so overlaps the int64 at 8. A table has a single
        // column, so just one of them is meaningful at a time.
        const int offset = type == Tc_Double ? 4 : type == Tc_Int64 ? 8 : 0;
        const int size = type == Tc_Int ? 4 : 8;
        view.setTcColumnSet({{title, 80, Qt::AlignCenter, offset, size, type}});
    }
    void setInt(std::int32_t value) { set(0, &value, 4); }
    void setDouble(double value) { set(4, &value, 8); }
    void setInt64(std::int64_t value) { set(8, &value, 8); }
    QString text() const { return model->data(model->index(0, 0), Qt::DisplayRole).toString(); }
    QColor colour() const { return model->getTcModelColorData(model->index(0, 0)).value<QColor>(); }
    // The qualified call bypasses the override and gives the base class's answer for the same
    // cell.
    QColor baseColour() const { return model->TcTableModel::getTcModelColorData(model->index(0, 0)).value<QColor>(); }
    QString baseText() const { return model->TcTableModel::getTcModelDisplayData(model->index(0, 0)).toString(); }

    // Hands the record over again after each write, so the model works on the new bytes. memcpy is
    // used because offset 4 is not aligned for a double.
    void set(int at, const void* value, int size)
    {
        std::memcpy(record + at, value, size);
        model->setByteData(record, 1);
    }

    TcTableView view;
    TZ_QListView* model;
    char record[16] = {};
};

} // namespace

TEST(CombListView, KindsTurnTheirColumnsIntoText)
{
    // Prices are in ten-thousandths: 123456 is 12.3456 and shows as 12.35. Times are packed
    // digits, so 93005123 is 9:30:05.123, with no leading zero on the hour. A status number
    // without a text shows as "-".
    struct Case
    {
        // The same title can mean different things by kind: "状态" uses one list of texts in 10001
        // and another in 10002.
        int kind;
        const char* title;
        int type;
        // A double holds each of these integers and character codes exactly, so one field serves
        // all three types. For 委托总市值, 0.000001 still shows "-", while 0.0000011 is above the limit
        // and shows "0.00".
        double value;
        const char* text;
    } cases[] = {
        {10001, "状态", Tc_Int, 7, "-"},
        {10001, "状态", Tc_Int, -1, "-"},
        {10001, "状态", Tc_Int, 2, "开仓中"},
        {10001, "开仓进度(%)", Tc_Double, 45.5, "45.50%"},
        {10001, "浮动盈亏", Tc_Double, -12.345, "-12.35"},
        {10002, "状态", Tc_Int, 3, "停牌"},
        {10002, "状态", Tc_Int, 0, "-"},
        {10002, "委托总市值", Tc_Double, 0.000001, "-"},
        {10002, "委托总市值", Tc_Double, 0.0, "-"},
        {10002, "委托总市值", Tc_Double, 0.0000011, "0.00"},
        {10002, "委托总市值", Tc_Double, 3150, "3150.00"},
        {10002, "现价", Tc_Int64, 123456, "12.35"},
        {10002, "委托价格", Tc_Int64, 105000, "10.50"},
        {10003, "状态", Tc_Int, 7, "-"},
        {10003, "成交进度", Tc_Double, 100, "100.00%"},
        {10003, "委价", Tc_Int64, 99900, "9.99"},
        {10005, "成交状态", Tc_Int, '1', "撤单成交"},
        {10005, "成交状态", Tc_Int, '3', "-"},
        {10006, "委托状态", Tc_Int, 'c', "-"},
        {10006, "委托状态", Tc_Int, 'b', "场内拒绝"},
        {10006, "委托状态", Tc_Int, 0x4100 + '8', "已成"},   // only the low byte counts
        {10007, "业务类型", Tc_Int, 2, "双融"},
        {10007, "市值", Tc_Double, 1234.5, "1234.50"},
        {10008, "类型", Tc_Int, 4, "重下委托"},
        {10008, "类型", Tc_Int, 6, "-"},
        {10008, "时间", Tc_Int, 93005123, "9:30:05.123"},
        {10008, "时间", Tc_Int, 0, "0:00:00.000"},
        {10008, "时间", Tc_Int, 145959999, "14:59:59.999"},
    };
    for (const Case& c : cases) {
        // A fresh table per case, so no kind, column or bytes carry over from the one before.
        Table table(c.kind, QString::fromUtf8(c.title), c.type);
        if (c.type == Tc_Int)
            table.setInt(std::int32_t(c.value));
        else if (c.type == Tc_Double)
            table.setDouble(c.value);
        else
            table.setInt64(std::int64_t(c.value));
        EXPECT_EQ(table.text(), QString::fromUtf8(c.text)) << c.kind << " " << c.title << " " << c.value;
    }
}

TEST(CombListView, OtherTitlesAndKindsGetTheBaseText)
{
    // One trailing space is enough to miss the title, so the status shows as the plain number 2
    // and not as "开仓中".
    Table trailing(10001, QStringLiteral("状态 "), Tc_Int);
    trailing.setInt(2);
    EXPECT_EQ(trailing.text(), trailing.baseText());
    EXPECT_EQ(trailing.text(), QStringLiteral("2"));
    Table unset(0, QStringLiteral("状态"), Tc_Int);
    unset.setInt(2);
    EXPECT_EQ(unset.text(), QStringLiteral("2"));
    // Kind 10006 turns '8' under this title into "已成"; kind 10004 has no such rule and falls back
    // to the base text.
    Table cancellable(10004, QStringLiteral("委托状态"), Tc_Int);
    cancellable.setInt('8');
    EXPECT_EQ(cancellable.text(), cancellable.baseText());
}

TEST(CombListView, DirectionsAndChangesAreColouredByTitle)
{
    const QColor red(255, 0, 30);
    const QColor green(0, 128, 0);
    Table direction(10006, QStringLiteral("委托方式"), Tc_Int);
    // 1, 11 and 13 are red, 2, 12 and 14 green. A value outside both sets, such as 3 below, keeps
    // the base colour.
    struct { int value; QColor colour; } directions[] = {{1, red}, {11, red}, {13, red}, {2, green}, {12, green}, {14, green}};
    for (const auto& c : directions) {
        direction.setInt(c.value);
        EXPECT_EQ(direction.colour(), c.colour) << c.value;
    }
    direction.setInt(3);
    EXPECT_EQ(direction.colour(), direction.baseColour());

    Table change(10002, QStringLiteral("涨幅"), Tc_Double);
    // Positive but too close to zero to count as a change, so it gets neither colour.
    change.setDouble(0.000000005);
    EXPECT_EQ(change.colour(), change.baseColour());
    change.setDouble(-0.5);
    EXPECT_EQ(change.colour(), green);
    change.setDouble(0.5);
    EXPECT_EQ(change.colour(), red);
}

TEST(CombListView, StatusColumnsSortByTheNumber)
{
    TcTableView view;
    auto* model = new TZ_QListView(&view);
    view.setTcTableModel(model);
    model->setTableKind(10001);
    model->setTcItemSize(4);
    view.setTcColumnSet({{QStringLiteral("状态"), 80, Qt::AlignCenter, 0, 4, Tc_Int}});
    // Ascending by number gives 0, 1, 3, 6. Sorting the displayed texts by code point would put
    // 平仓完成 second, so the expected order shows that the number decides.
    const std::int32_t statuses[] = {3, 0, 6, 1};   // 开仓完成 初始化 平仓完成 开始开仓
    model->setByteData(reinterpret_cast<const char*>(statuses), 4);
    view.sortByColumn(0, Qt::AscendingOrder);
    QStringList shown;
    for (int row = 0; row < 4; ++row)
        shown << view.model()->data(view.model()->index(row, 0)).toString();
    EXPECT_EQ(shown, (QStringList{"初始化", "开始开仓", "开仓完成", "平仓完成"}));
}

// "现价" is red above the previous close, green below it and plain at it (or without one),
// in the samples' table and in the components' table, each from its own record.
TEST(CombListView, TheLastPriceIsColouredAgainstThePreviousClose)
{
    const QColor red(255, 0, 30);
    const QColor green(0, 128, 0);
    struct Case { std::int64_t last; std::int64_t prevClose; int sign; };
    // In turn: 5% up, 5% down, unchanged, and no previous close. The last must stay plain although
    // the price is above zero.
    const Case cases[] = {{105000, 100000, 1}, {95000, 100000, -1}, {100000, 100000, 0}, {105000, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.last) + " against " + std::to_string(c.prevClose));
        BasketItemRecord item;
        std::memset(&item, 0, sizeof item);
        item.currentPrice = c.last;
        // The basket record is given no close here, just the percentage: 105000 against 100000
        // gives 5.0. Without a close it stays 0, which also avoids dividing by zero.
        item.change = c.prevClose > 0 ? 100.0 * double(c.last - c.prevClose) / double(c.prevClose) : 0.0;
        ComTradeInfoRecord component;
        std::memset(&component, 0, sizeof component);
        component.lastPrice = c.last;
        component.prevClose = c.prevClose;
        // The offsets are fixed byte positions for the price column, so a change to either
        // record's layout has to be repeated here. This local Table hides the one at the top for
        // the rest of the loop.
        struct Table { int kind; const char* record; int size; int offset; } tables[] = {
            {TZ_QListView::KindBasketItem, reinterpret_cast<const char*>(&item), int(sizeof item), 92},
            {TZ_QListView::KindComponent, reinterpret_cast<const char*>(&component), int(sizeof component), 172},
        };
        for (const Table& t : tables) {
            SCOPED_TRACE(t.kind);
            TcTableView view;
            auto* model = new TZ_QListView(&view);
            view.setTcTableModel(model);
            model->setTableKind(t.kind);
            model->setTcItemSize(t.size);
            view.setTcColumnSet({{QStringLiteral("现价"), 70, Qt::AlignRight, t.offset, 8, Tc_Price}});
            model->setByteData(t.record, 1);
            const QModelIndex cell = model->index(0, 0);
            const QColor shown = model->getTcModelColorData(cell).value<QColor>();
            // For sign 0 the expectation is the base model's own colour, not a fixed one, so the
            // test does not depend on the default.
            if (c.sign > 0)
                EXPECT_EQ(shown, red);
            else if (c.sign < 0)
                EXPECT_EQ(shown, green);
            else
                EXPECT_EQ(shown, model->TcTableModel::getTcModelColorData(cell).value<QColor>());
        }
    }
}
