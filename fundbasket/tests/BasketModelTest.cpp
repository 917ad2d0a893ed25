/*
 * Checks the basket table model the way a view meets it: cells read by role, declared headers,
 * check marks, filter flags and the delayed emptying on an ETF switch. The fixture declares the
 * columns before each test; a test then hands over rows with setBasketData and reads cells, marks
 * and signals back. Rows start from a helper's default record and differ only in the fields under
 * test, so an expectation can be traced to one assignment. Signal spies tell a refresh in place
 * (dataChanged) from a rebuild (modelReset). Time runs on a manual clock, so a due timer fires
 * only when the test calls ClockTimer::fireDue.
 */
#include "BasketTestRows.h"

#include "fundbasket/basket/basketmodel.h"
#include "fundbasket/common/clocktimer.h"
#include "platform/win32/Clock.h"
#include "viewkit/table/TableRoles.h"
#include <QSignalSpy>
#include <QStandardItem>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using baskettest::basketRow;
using baskettest::basketRows;

namespace {

// Red stands for rising and buying, green for falling and selling, as is usual on mainland Chinese
// screens. The price type and volume columns below reuse the same pair for their side, whatever
// the price does.
const QColor defaultColour(0, 0, 0);
const QColor upColour(252, 100, 100);
const QColor downColour(46, 189, 163);
const QColor haltColour(53, 53, 255);

// The header items as the table view hands them over: the declared texts and the filler.
QList<QStandardItem*> headerItems(const QStringList& texts)
{
    // The raw items are given away: nothing here deletes them, so setHorHeader has to take them
    // over or free them, also when it refuses the declaration.
    QList<QStandardItem*> items;
    for (const QString& text : texts)
        items.append(new QStandardItem(text));
    return items;
}

QStringList declaredTexts()
{
    // The texts come from the model's own declarations, so the fixture follows a changed column
    // list. With 30 declarations and the empty filler text the table gets 31 columns, the filler
    // at index 30.
    QStringList texts;
    for (const BaseHeaderSetItem& column : BasketModel::columnDeclarations())
        texts << column.text;
    texts << QString();   // the filler column
    return texts;
}

// A model with the 30 columns, marks in column 1 by the code of column 2.
class BasketModelTest : public ::testing::Test
{
protected:
    // The header comes first because a cell index is valid only once its column exists. The
    // compare column then names the cell that identifies a row, which lets marks follow a code
    // when rows move.
    void SetUp() override
    {
        model.setHorHeader(headerItems(declaredTexts()));
        model.setCheckItemColumn(BasketModel::UntradeColumn);
        model.setCheckCompareColumn(BasketModel::CodeColumn);
    }

    // Calling data() without a role asks for the display text, the same value a view would paint.
    QString text(int row, int column) const { return model.index(row, column).data().toString(); }
    QVariant sortValue(int row, int column) const
    {
        return model.index(row, column).data(TableRole::RawValue);
    }
    // The filter verdict concerns the whole row but is read from its first cell, so column 0
    // stands for the row here.
    bool passes(int row) const { return model.index(row, 0).data(TableRole::Filter).toBool(); }

    // Building the text from constData() stops at the first zero byte, which drops the padding of
    // the fixed-width codes. The padding itself therefore needs its own size check where it
    // matters.
    QStringList codesOf(const QByteArrayList& codes) const
    {
        QStringList texts;
        for (const QByteArray& code : codes)
            texts << QString::fromLatin1(code.constData());
        return texts;
    }

    BasketModel model;
};

TEST_F(BasketModelTest, FilterBoxesFollowTheirTruthTable)
{
    // each row meets exactly the condition named by its label
    BasketListInfo none = basketRow("600000");
    BasketListInfo buyLess = basketRow("600001");
    // Depth is held in hundredths of a percent: 10000 is a book that covers the need, 7500 covers
    // three quarters of it and so counts as short.
    buyLess.buyDepthPercent = 7500;
    BasketListInfo cash = basketRow("600002");
    cash.cashFlag = '2';
    BasketListInfo useStore = basketRow("600003");
    useStore.stockUsedQty = 100;
    BasketListInfo sellLess = basketRow("600004");
    // Minus one means there is no book, which counts as short, unlike 0 in the last row, which
    // counts as sufficient.
    sellLess.sellDepthPercent = -1;
    BasketListInfo holdStock = basketRow("600005");
    holdStock.keepQty = 300;
    BasketListInfo cashAndStore = basketRow("600006");
    // This row meets two conditions at once. Without it, a filter joining the boxes with "or"
    // could not be told from one joining them with "and".
    cashAndStore.cashFlag = '8';
    cashAndStore.stockUsedQty = 200;
    BasketListInfo forbidden = basketRow("600007");
    forbidden.cashFlag = '0';
    BasketListInfo noBook = basketRow("600008");
    noBook.buyDepthPercent = 0;   // an empty book counts as sufficient, as 10000 does
    model.setBasketData({none, buyLess, cash, useStore, sellLess, holdStock, cashAndStore, forbidden, noBook});

    struct Case
    {
        const char* name;
        bool all, buyLess, cash, useStore, sellLess, holdStock;
        QList<bool> passing;   // per row above
    };
    // The first flag passes every row whatever else is ticked, and no flag at all passes none.
    // Otherwise a row must meet all ticked boxes together: with cash and store ticked, row 2 has
    // only the cash flag and row 3 only used stock, so just row 6 passes.
    const QList<Case> cases = {
        {"全部 alone", true, false, false, false, false, false, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"全部 with every other box", true, true, true, true, true, true, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"no box", false, false, false, false, false, false, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"现金替代 alone", false, false, true, false, false, false, {0, 0, 1, 0, 0, 0, 1, 0, 0}},
        {"买盘不足 alone", false, true, false, false, false, false, {0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"使用库存 alone", false, false, false, true, false, false, {0, 0, 0, 1, 0, 0, 1, 0, 0}},
        {"卖盘不足 alone", false, false, false, false, true, false, {0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"保留股票 alone", false, false, false, false, false, true, {0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {"现金替代 and 使用库存 must both hold", false, false, true, true, false, false, {0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {"three boxes nobody meets together", false, true, true, false, false, true, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // The rows stay in place while the flags change, so the verdict has to follow the flags set
    // last and not those in force when the rows arrived.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.setFilterFlags(c.all, c.buyLess, c.cash, c.useStore, c.sellLess, c.holdStock);
        for (int row = 0; row < c.passing.size(); ++row)
            EXPECT_EQ(passes(row), c.passing.at(row)) << "row " << row;
    }

    // every cash-substitution flag from '2' to '8' passes 现金替代, '0', '1' and others do not
    model.setFilterFlags(false, false, true, false, false, false);
    // The characters on both sides of the range are tried, so a bound that is off by one shows at
    // '1' or '9'. The temporary byte array lives until the loop ends, as a range-based for keeps
    // it bound.
    for (char flag : QByteArray("0123456789A")) {
        BasketListInfo row = basketRow("600000");
        row.cashFlag = flag;
        model.setBasketData({row});
        EXPECT_EQ(passes(0), flag >= '2' && flag <= '8') << "flag " << flag;
    }
}

TEST_F(BasketModelTest, ColumnsShowTheirTextsAndColours)
{
    struct Case
    {
        const char* name;
        // Changes a fresh default record, so a case states just the fields its result depends on
        // and nothing leaks from the case before.
        std::function<void(BasketListInfo&)> set;
        int column;
        QString text;
        QColor colour;
    };
    // Prices are integers of price times 10000, so 105500 reads "10.55". The change text is worked
    // out from the two prices: (105500 - 100000) / 100000 gives "5.50%", and a previous close of 0
    // gives "0.00%" instead of a division by zero. An untraded price of 0 is still compared with
    // the close and takes the falling colour, while its change counts as none. A quote time packs
    // hours, minutes, seconds and milliseconds, so 93000001 is 09:30:00.001. A quantity of 0 or
    // less turns the book cells into "-" before their own value is looked at.
    const QList<Case> cases = {
        {"untraded last price against 10.00", [](BasketListInfo& r) { r.lastPrice = 0; r.preClosePrice = 100000; },
         BasketModel::LastPriceColumn, "0.00", downColour},
        {"untraded change counts as none", [](BasketListInfo& r) { r.lastPrice = 0; r.preClosePrice = 100000; },
         BasketModel::ChangePercentColumn, "0.00%", defaultColour},
        {"rising price", [](BasketListInfo& r) { r.lastPrice = 105500; r.preClosePrice = 100000; },
         BasketModel::LastPriceColumn, "10.55", upColour},
        {"rising change", [](BasketListInfo& r) { r.lastPrice = 105500; r.preClosePrice = 100000; },
         BasketModel::ChangePercentColumn, "5.50%", upColour},
        {"falling change", [](BasketListInfo& r) { r.lastPrice = 99000; r.preClosePrice = 100000; },
         BasketModel::ChangePercentColumn, "-1.00%", downColour},
        {"unchanged price", [](BasketListInfo& r) { r.lastPrice = 100000; r.preClosePrice = 100000; },
         BasketModel::LastPriceColumn, "10.00", defaultColour},
        {"no previous close", [](BasketListInfo& r) { r.lastPrice = 123400; r.preClosePrice = 0; },
         BasketModel::ChangePercentColumn, "0.00%", defaultColour},
        {"quote time", [](BasketListInfo& r) { r.quoteTime = 93000001; }, BasketModel::QuoteTimeColumn,
         "09:30:00.001", defaultColour},
        {"afternoon quote time", [](BasketListInfo& r) { r.quoteTime = 145959999; }, BasketModel::QuoteTimeColumn,
         "14:59:59.999", defaultColour},
        {"no buy quantity: price", [](BasketListInfo& r) { r.buyQty = 0; r.buyPrice = 100100; },
         BasketModel::BuyPriceColumn, "-", defaultColour},
        {"no buy quantity: quantity", [](BasketListInfo& r) { r.buyQty = 0; }, BasketModel::BuyQtyColumn, "-",
         defaultColour},
        {"no buy quantity: depth", [](BasketListInfo& r) { r.buyQty = 0; r.buyDepthPercent = 7500; },
         BasketModel::BuyDepthColumn, "-", defaultColour},
        {"negative sell quantity", [](BasketListInfo& r) { r.sellQty = -5; }, BasketModel::SellQtyColumn, "-",
         defaultColour},
        {"buy price", [](BasketListInfo& r) { r.buyQty = 300; r.buyPrice = 100100; }, BasketModel::BuyPriceColumn,
         "10.01", defaultColour},
        {"buy quantity", [](BasketListInfo& r) { r.buyQty = 300; }, BasketModel::BuyQtyColumn, "300", defaultColour},
        {"sufficient book", [](BasketListInfo& r) { r.buyQty = 300; r.buyDepthPercent = 10000; },
         BasketModel::BuyDepthColumn, "充足", defaultColour},
        {"empty book value", [](BasketListInfo& r) { r.buyQty = 300; r.buyDepthPercent = 0; },
         BasketModel::BuyDepthColumn, "充足", defaultColour},
        {"no book", [](BasketListInfo& r) { r.buyQty = 300; r.buyDepthPercent = -1; }, BasketModel::BuyDepthColumn,
         "0", defaultColour},
        {"three quarters", [](BasketListInfo& r) { r.sellQty = 300; r.sellDepthPercent = 7500; },
         BasketModel::SellDepthColumn, "75", defaultColour},
        {"automatic level", [](BasketListInfo& r) { r.buyPriceFixed = 0; r.buyPriceType = 23; },
         BasketModel::BuyPriceTypeColumn, "自动盘口", upColour},
        {"limit-up price", [](BasketListInfo& r) { r.buyPriceFixed = 2; r.buyPriceType = 0; },
         BasketModel::BuyPriceTypeColumn, "涨停价", upColour},
        {"last price", [](BasketListInfo& r) { r.sellPriceFixed = 0; r.sellPriceType = 11; },
         BasketModel::SellPriceTypeColumn, "最新", downColour},
        {"limit-down price", [](BasketListInfo& r) { r.sellPriceFixed = 0; r.sellPriceType = 22; },
         BasketModel::SellPriceTypeColumn, "跌停价", downColour},
        {"fixed price whatever the type", [](BasketListInfo& r) { r.buyPriceFixed = 1; r.buyPriceType = 11; },
         BasketModel::BuyPriceTypeColumn, "限价", upColour},
        {"unknown price type", [](BasketListInfo& r) { r.sellPriceFixed = 0; r.sellPriceType = 24; },
         BasketModel::SellPriceTypeColumn, "", downColour},
        {"negative price type", [](BasketListInfo& r) { r.sellPriceFixed = 0; r.sellPriceType = -1; },
         BasketModel::SellPriceTypeColumn, "", downColour},
        {"normal", [](BasketListInfo& r) { r.priceStatus = 0; }, BasketModel::PriceStatusColumn, "正常", defaultColour},
        {"limit up", [](BasketListInfo& r) { r.priceStatus = 1; }, BasketModel::PriceStatusColumn, "涨停", upColour},
        {"limit down", [](BasketListInfo& r) { r.priceStatus = 2; }, BasketModel::PriceStatusColumn, "跌停", downColour},
        {"suspended", [](BasketListInfo& r) { r.priceStatus = 3; }, BasketModel::PriceStatusColumn, "停牌", haltColour},
        {"unknown status", [](BasketListInfo& r) { r.priceStatus = -1; }, BasketModel::PriceStatusColumn, "",
         defaultColour},
        {"status beyond the list", [](BasketListInfo& r) { r.priceStatus = 4; }, BasketModel::PriceStatusColumn, "",
         defaultColour},
        {"flag 0", [](BasketListInfo& r) { r.cashFlag = '0'; }, BasketModel::CashFlagColumn, "禁止", defaultColour},
        {"flag 3", [](BasketListInfo& r) { r.cashFlag = '3'; }, BasketModel::CashFlagColumn, "深市股票-退补",
         defaultColour},
        {"flag 6", [](BasketListInfo& r) { r.cashFlag = '6'; }, BasketModel::CashFlagColumn, "非沪深市场-必须",
         defaultColour},
        {"flag 7", [](BasketListInfo& r) { r.cashFlag = '7'; }, BasketModel::CashFlagColumn, "港市退补", defaultColour},
        {"flag 8", [](BasketListInfo& r) { r.cashFlag = '8'; }, BasketModel::CashFlagColumn, "港市必须", defaultColour},
        {"unknown flag", [](BasketListInfo& r) { r.cashFlag = '9'; }, BasketModel::CashFlagColumn, "", defaultColour},
        {"no flag", [](BasketListInfo& r) { r.cashFlag = '\0'; }, BasketModel::CashFlagColumn, "", defaultColour},
        {"amount of two decimals", [](BasketListInfo& r) { r.creationReplaceAmount = 1234.5; },
         BasketModel::CreationReplaceColumn, "1234.50", defaultColour},
        {"component value", [](BasketListInfo& r) { r.componentValue = 99.999; }, BasketModel::ComponentValueColumn,
         "100.00", defaultColour},
        {"large quantity without grouping", [](BasketListInfo& r) { r.holdQty = 12345678901LL; },
         BasketModel::HoldQtyColumn, "12345678901", defaultColour},
        {"bid volume in the buy colour", [](BasketListInfo& r) { r.bidVolume = 4500; }, BasketModel::BidVolumeColumn,
         "4500", upColour},
        {"ask volume in the sell colour", [](BasketListInfo& r) { r.askVolume = 3200; }, BasketModel::AskVolumeColumn,
         "3200", downColour},
        {"name from the local code page", [](BasketListInfo&) {}, BasketModel::NameColumn, "浦发银行", defaultColour},
        {"code", [](BasketListInfo&) {}, BasketModel::CodeColumn, "600000", defaultColour},
        {"row number is painted", [](BasketListInfo&) {}, BasketModel::OrderColumn, "", defaultColour},
        {"mark is painted", [](BasketListInfo&) {}, BasketModel::UntradeColumn, "", defaultColour},
    };
    // The same record is asked in two ways, through the index and directly, so text fetched by
    // role and text painted from a record cannot drift apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BasketListInfo row = basketRow("600000", "浦发银行");
        c.set(row);
        model.setBasketData({row});
        EXPECT_EQ(text(0, c.column), c.text);
        EXPECT_EQ(model.cellText(row, c.column), c.text);
        // The colour is available only from cellColor: the cells return nothing for the foreground
        // role, as the sort value test confirms.
        EXPECT_EQ(model.cellColor(row, c.column), c.colour);
    }
}

TEST_F(BasketModelTest, SortValuesAreTheFieldsOwnValues)
{
    // The holdings 9 and 10 are chosen because they order differently as numbers and as text: "10"
    // comes before "9" when compared character by character.
    BasketListInfo first = basketRow("600000", "浦发银行");
    first.lastPrice = 101000;
    first.changePercent = 1.0;
    first.holdQty = 9;
    first.cashFlag = '7';
    first.creationReplaceAmount = 12.5;
    BasketListInfo second = basketRow("000001", "平安银行");
    second.holdQty = 10;
    model.setBasketData({first, second});

    // The value is the row number counted from 0, so the second row gives 1.
    EXPECT_EQ(sortValue(1, BasketModel::OrderColumn), QVariant(1));
    // Neither row is marked, yet the second gives 1 here too: this column yields the row number
    // and not the state of the mark.
    EXPECT_EQ(sortValue(1, BasketModel::UntradeColumn), QVariant(1));
    EXPECT_EQ(sortValue(0, BasketModel::CodeColumn), QVariant(QStringLiteral("600000")));
    EXPECT_EQ(sortValue(0, BasketModel::NameColumn), QVariant(QStringLiteral("浦发银行")));
    EXPECT_EQ(sortValue(0, BasketModel::LastPriceColumn), QVariant(qlonglong(101000)));
    // the change column sorts by the worker's own figure, not by the text
    EXPECT_EQ(sortValue(0, BasketModel::ChangePercentColumn), QVariant(1.0));
    // The record's default quote time is expected here, as the test leaves that field alone. It
    // stays one packed integer, which already sorts in time order.
    EXPECT_EQ(sortValue(0, BasketModel::QuoteTimeColumn), QVariant(93000000));
    // The flag character is widened to its character code, 55 for '7', so the column sorts as a
    // number.
    EXPECT_EQ(sortValue(0, BasketModel::CashFlagColumn), QVariant(int('7')));
    EXPECT_EQ(sortValue(0, BasketModel::CreationReplaceColumn), QVariant(12.5));
    // 64-bit quantities stay numbers, so 9 sorts before 10
    EXPECT_EQ(sortValue(0, BasketModel::HoldQtyColumn).userType(), QMetaType::LongLong);
    EXPECT_LT(sortValue(0, BasketModel::HoldQtyColumn).toLongLong(), sortValue(1, BasketModel::HoldQtyColumn).toLongLong());
    // the filler column has no value; other roles neither
    EXPECT_FALSE(sortValue(0, BasketModel::DeclaredColumnCount).isValid());
    EXPECT_FALSE(model.index(0, BasketModel::LastPriceColumn).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(model.index(0, BasketModel::CodeColumn).data(Qt::TextAlignmentRole), QVariant());
}

TEST_F(BasketModelTest, HeaderTextsSplitIntoGroupsAndTitles)
{
    // The filler counts as a real column for the base model and for the titles, hence 31 and not
    // 30.
    EXPECT_EQ(model.columnCount(), 31);
    const QStringList titles = model.getColumnTitles();
    ASSERT_EQ(titles.size(), 31);
    // A text without a line break serves as title and as group at once. With a break, the part
    // before it is the group and the part after it the title.
    EXPECT_EQ(titles.at(0), "序");
    EXPECT_EQ(titles.at(1), "不交易");
    EXPECT_EQ(titles.at(29), "卖盘数量");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "代码");
    EXPECT_EQ(model.headerData(13, Qt::Horizontal).toString(), "申购替代金额");

    // group of every column: its first column and its full span
    struct Group
    {
        QString title;
        int first, span;
    };
    // The spans add up to the column count: 1 + 8 + 5 + 6 + 10 + 1 = 31. A column stores the start
    // and span of its whole group, so a painter can begin at a column in the middle, such as 5,
    // and still find that its group covers 1 to 8.
    const QList<Group> groups = {{"序", 0, 1}, {"样本信息", 1, 8}, {"买入", 9, 5}, {"卖出", 14, 6},
                                 {"其他", 20, 10}, {"", 30, 1}};
    for (const Group& group : groups)
        for (int column = group.first; column < group.first + group.span; ++column) {
            SCOPED_TRACE(column);
            EXPECT_EQ(model.getGroupTitles().at(column), group.title);
            EXPECT_EQ(model.getGroupStarts().at(column), group.first);
            EXPECT_EQ(model.getGroupSpans().at(column), group.span);
        }

    // a second declaration rebuilds the lists instead of adding to them
    model.setHorHeader(headerItems({"a\nb", "a\nc", "d", ""}));
    EXPECT_EQ(model.getColumnTitles(), QStringList({"b", "c", "d", ""}));
    EXPECT_EQ(model.getGroupSpans(), QList<int>({2, 2, 1, 1}));
    EXPECT_EQ(model.columnCount(), 4);
}

TEST_F(BasketModelTest, AHeaderTextWithTwoBreaksEndsTheDeclaration)
{
    BasketModel fresh;
    QSignalSpy resets(&fresh, &QAbstractItemModel::modelReset);
    // The third text has two breaks, and reading stops right there: the two columns before it stay
    // in the lists, while the fourth and fifth are never read. The group of the second column
    // therefore ends with a span of 1.
    fresh.setHorHeader(headerItems({"序", "样本信息\n代码", "样本信息\n名称\n多余", "其他\n持股数", ""}));
    EXPECT_EQ(fresh.getColumnTitles(), QStringList({"序", "代码"}));
    EXPECT_EQ(fresh.getGroupTitles(), QStringList({"序", "样本信息"}));
    EXPECT_EQ(fresh.getGroupSpans(), QList<int>({1, 1}));
    // the base got nothing (and the refused items were freed: the leak check would say)
    EXPECT_EQ(fresh.columnCount(), 0);
    EXPECT_EQ(resets.count(), 0);

    // a refused declaration leaves a table already declared with its columns
    model.setHorHeader(headerItems({"x\ny\nz"}));
    EXPECT_EQ(model.columnCount(), 31);
    EXPECT_TRUE(model.getColumnTitles().isEmpty());
}

TEST_F(BasketModelTest, ARefreshOfTheSameCountChangesCellsAndKeepsMarksByCode)
{
    model.setBasketData(basketRows(4));
    model.checkRow(1, true);   // 600001
    model.checkRow(3, true);   // 600003
    // The spies start after the two marks are set, since marking a row announces itself and would
    // spoil the counts.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy items(&model, &BasketModel::basketUntradeItemChanged);

    // the same constituents in another order and with new prices
    QList<BasketListInfo> moved = basketRows(4);
    // Reversed, the codes run 600003, 600002, 600001, 600000, so the marks set in rows 3 and 1
    // have to turn up in rows 0 and 2.
    std::reverse(moved.begin(), moved.end());
    moved[0].lastPrice = 111100;
    model.setBasketData(moved);

    EXPECT_EQ(resets.count(), 0);
    // One signal spans the whole table, from the first cell to the filler in column 30, instead of
    // one per row or changed cell.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toModelIndex(), model.index(0, 0));
    EXPECT_EQ(changes.at(0).at(1).toModelIndex(), model.index(3, 30));
    EXPECT_EQ(text(0, BasketModel::CodeColumn), "600003");
    EXPECT_EQ(text(0, BasketModel::LastPriceColumn), "11.11");
    EXPECT_EQ(model.getAllRowCheck(), QList<bool>({true, false, true, false}));
    EXPECT_EQ(model.index(0, BasketModel::UntradeColumn).data(Qt::CheckStateRole), QVariant(Qt::Checked));
    // restoring the marks tells the worker nothing
    EXPECT_EQ(items.count(), 0);

    // another count resets and still keeps the marks by code
    QList<BasketListInfo> grown = basketRows(6);
    // The marked codes 600003 and 600001 now stand in rows 1 and 5, while rows with codes not seen
    // before start unmarked.
    std::rotate(grown.begin(), grown.begin() + 2, grown.end());   // 600002 ... 600005, 600000, 600001
    model.setBasketData(grown);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.getAllRowCheck(), QList<bool>({false, true, false, false, false, true}));
}

TEST_F(BasketModelTest, AnEmptyBasketChangesNothing)
{
    model.setBasketData(basketRows(3));
    model.checkRow(0, true);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // An empty list is taken as no answer and not as a basket without constituents: rows and marks
    // stay, and no view is told to redraw.
    model.setBasketData({});
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_TRUE(model.getRowCheck(0));
    EXPECT_EQ(resets.count() + changes.count(), 0);
}

TEST_F(BasketModelTest, AnEtfSwitchKeepsTheOldRowsUntilTheNewBasketOrFourHundredMilliseconds)
{
    win32::ManualClock clock;
    // The manual clock is declared before the guard that installs it, so it is still alive when
    // the guard is destroyed.
    win32::ScopedClock installed(&clock);
    model.setBasketData(basketRows(3));
    model.checkRow(2, true);

    // no basket comes: the table empties at 400 ms, not before
    model.clearModelData();
    EXPECT_TRUE(model.isClearPending());
    // One millisecond short of the limit nothing may be due; the single millisecond added further
    // down reaches exactly 400.
    clock.advance(399);
    ClockTimer::fireDue();
    EXPECT_EQ(model.rowCount(), 3);
    // an empty answer for the new ETF does not stop the clearing
    model.setBasketData({});
    clock.advance(1);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    ClockTimer::fireDue();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.getAllRowCheck().isEmpty());
    EXPECT_EQ(resets.count(), 1);
    EXPECT_FALSE(model.isClearPending());

    // the new basket comes in time, with as many rows as the old: the rows are replaced in one
    // reset, with no empty table between, and the clearing is off
    model.setBasketData(basketRows(3));
    model.clearModelData();
    clock.advance(200);
    // An empty table between the two baskets could also come about by removing rows, which the
    // reset count would not show.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QList<BasketListInfo> next;
    for (const char* code : {"510300", "600519", "000858"})
        next.append(basketRow(code));
    model.setBasketData(next);
    // The spy has been counting since the first clearing: 1 for that, 2 for three rows entering
    // the empty table and 3 for this replacement. The row counts are equal, yet a pending clearing
    // makes it a reset and not a refresh in place.
    EXPECT_EQ(resets.count(), 3);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_FALSE(model.isClearPending());
    // This goes far beyond the old deadline, so a timer left running would empty the new basket
    // here.
    clock.advance(1000);
    ClockTimer::fireDue();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(text(0, BasketModel::CodeColumn), "510300");

    // a second switch restarts the 400 ms
    model.clearModelData();
    clock.advance(300);
    model.clearModelData();
    // Now 600 ms have passed since the first switch but only 300 since the second, so the rows
    // must still be there. The next 100 ms complete the second wait.
    clock.advance(300);
    ClockTimer::fireDue();
    EXPECT_EQ(model.rowCount(), 3);
    clock.advance(100);
    ClockTimer::fireDue();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(BasketModelTest, MarksReachTheWorkerAsTwentyFourByteCodes)
{
    model.setBasketData(basketRows(3));
    QSignalSpy items(&model, &BasketModel::basketUntradeItemChanged);
    QSignalSpy all(&model, &BasketModel::basketUntradeAllChanged);

    // the check box of the view sets the check state of the cell
    EXPECT_TRUE(model.setData(model.index(1, BasketModel::UntradeColumn), Qt::Checked, Qt::CheckStateRole));
    ASSERT_EQ(items.count(), 1);
    const QByteArray code = items.at(0).at(0).toByteArray();
    EXPECT_EQ(code.size(), 24);
    // The six characters are followed by 18 zero bytes. Comparing whole byte arrays checks the
    // padding too, which a comparison as C strings would miss.
    EXPECT_EQ(code, QByteArray("600001") + QByteArray(18, '\0'));
    EXPECT_TRUE(items.at(0).at(1).toBool());
    EXPECT_EQ(all.count(), 0);

    // rows that are gone send nothing
    model.checkRow(3, true);
    EXPECT_EQ(items.count(), 1);

    // Only row 1 is marked at this point. The first call marks all rows instead of flipping them
    // one by one, and the second, finding all marked, clears them. Each call sends one signal with
    // the full code list and the new state.
    model.checkAllRowReverse();
    model.checkAllRowReverse();
    ASSERT_EQ(all.count(), 2);
    for (int call = 0; call < 2; ++call) {
        const QByteArrayList codes = all.at(call).at(0).value<QByteArrayList>();
        EXPECT_EQ(codesOf(codes), QStringList({"600000", "600001", "600002"}));
        for (const QByteArray& each : codes)
            EXPECT_EQ(each.size(), 24);
        EXPECT_EQ(all.at(call).at(1).toBool(), call == 0);
    }
    EXPECT_EQ(model.getAllRowCheck(), QList<bool>({false, false, false}));
}

TEST_F(BasketModelTest, RowInfoCopiesTheRecordAndZerosOutside)
{
    BasketListInfo row = basketRow("600000", "浦发银行");
    row.holdQty = 700;
    model.setBasketData({row});
    const BasketListInfo copy = model.rowInfo(0);
    // The records are compared byte for byte, which also covers the fields that no column test
    // reads.
    EXPECT_EQ(std::memcmp(&row, &copy, sizeof row), 0) << "copied whole";
    const BasketListInfo zero{};
    // These are the row before the first, the one just past the only row, and one far outside.
    // rowInfo answers them with a zeroed record, while rowRecord gives a null pointer that its
    // caller has to test.
    for (int outside : {-1, 1, 1000}) {
        const BasketListInfo info = model.rowInfo(outside);
        EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
        EXPECT_EQ(model.rowRecord(outside), nullptr);
        EXPECT_FALSE(model.index(outside, 2).data().isValid());
    }
}

TEST_F(BasketModelTest, FilterFlagsAskForEveryRowAgain)
{
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setFilterFlags(false, false, true, false, false, false);
    EXPECT_EQ(changes.count(), 0) << "nothing to look at without rows";
    model.setBasketData(basketRows(5));
    // Filling the table may have announced changes of its own, so the count starts again before
    // the flags are set.
    changes.clear();
    model.setFilterFlags(true, false, false, false, false, false);
    // A single signal over all rows and columns is enough for a listening filter to ask for the
    // verdict of every row again.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toModelIndex(), model.index(0, 0));
    EXPECT_EQ(changes.at(0).at(1).toModelIndex(), model.index(4, 30));
}

} // namespace
