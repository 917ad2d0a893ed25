/*
 * Drives EtfListModel through a real BaseTableView and a ConfigManager on a temporary folder, and
 * reads the results back as cells. An update delivers both exchange lists; the model pins and
 * sorts them, refreshes the common lists from them and resets the view once. List modes 0 and 1
 * show Shenzhen and Shanghai, 2 to 4 the three common lists. Pins and the smart sort setting take
 * effect at the next update, so the tests check the order both before and after it. Changes to the
 * store's common codes reach the model at once.
 */
#include "EtfListTestRows.h"

#include "fundbasket/etflist/etflistmodel.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/CodePage.h"
#include "viewkit/table/BaseTableProxy.h"
#include "viewkit/table/BaseTableView.h"
#include "viewkit/table/TableRoles.h"
#include <QColor>
#include <QDir>
#include <QFont>
#include <QSignalSpy>
#include <cstring>
#include <gtest/gtest.h>

using namespace etflisttest;

namespace {

// Red marks figures above zero and green those below, with black for near-zero or uncoloured
// cells. Gold belongs to the pin mark.
const QColor black(0, 0, 0);
const QColor green(46, 189, 163);
const QColor red(252, 100, 100);
const QColor gold(255, 193, 37);

class EtfListModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The Data folder is made before the ConfigManager is built on its parent folder.
        ASSERT_TRUE(QDir().mkpath(folder.path() + "/Data"));
        store = std::make_unique<ConfigManager>(folder.path());
        view = std::make_unique<BaseTableView>();
        model = new EtfListModel(view.get(), store.get());
        view->setTableModel(model);
        view->setHorHeaderLabels(EtfListModel::columnDeclarations());
        view->tableSortByColumn(-1, 0);
    }

    void TearDown() override
    {
        // The view goes first, because its model was built with a pointer to the store. The
        // temporary folder is a member and outlives both.
        view.reset();
        store.reset();
    }

    // The codes the model shows, top to bottom.
    std::vector<std::string> shownCodes() const
    {
        // The codes are read from the model itself, so the order is the model's own and not one a
        // sorting view might lay over it.
        std::vector<std::string> codes;
        for (int row = 0; row < model->rowCount(); ++row)
            codes.push_back(model->index(row, EtfListModel::CodeColumn).data().toString().toStdString());
        return codes;
    }

    QVariant cell(int row, int column, int role = Qt::DisplayRole) const
    {
        return model->index(row, column).data(role);
    }

    testkit::TempFolder folder;
    std::unique_ptr<ConfigManager> store;
    std::unique_ptr<BaseTableView> view;
    EtfListModel* model = nullptr;
};

struct CellExpectation
{
    QString text;
    QColor colour;
    // The type counts as well as the value; an invalid QVariant means that the cell has no sort
    // value.
    QVariant sort;
};

// Rows with positive, negative and near-zero figures and one that cannot be arbitraged; each
// with what every one of its 21 cells shows, its colour and its sort value.
struct RowCase
{
    const char* label;
    ETFMonitor row;
    std::vector<CellExpectation> cells;
};

// Columns 13 to 20 of a row with no fees or book values: "0.00" in black.
std::vector<CellExpectation> withZeroFigures(std::vector<CellExpectation> first13)
{
    // The 13 given cells become 21, with the eight new ones filled from the same default.
    first13.resize(21, {"0.00", black, 0.0});
    return first13;
}

std::vector<RowCase> rowCases()
{
    ETFMonitor up = monitorRow("510300", QStringLiteral("沪深300ETF"), 1);
    up.premiumRate = 1.2345;
    up.lastPrice = 41234;
    up.iopv = 41000;
    up.change = 0.0123;
    up.changePercent = 0.2987;
    up.volume = 1234567890123LL;
    up.bidPrice1 = 41230;
    up.askPrice1 = 41240;
    up.premiumFee = 12.3456;
    up.discountFee = 8.001;
    up.premiumProfit = 345.678;
    up.discountProfit = -12.5;
    up.stockPremiumBookValue = 1000000.504;
    up.stockDiscountBookValue = 2000000.0;
    up.etfPremiumBookValue = 3000000.25;
    up.etfDiscountBookValue = 4000000.75;
    up.cashReplaceEffect = -55.5551;
    up.minCreationValue = 1234567.891;

    ETFMonitor down = monitorRow("159919", QStringLiteral("300ETF"), 0);
    down.premiumRate = -0.87;
    // 3000000000 is above the int32 maximum of 2147483647, yet must show as 300000.000 and not as
    // a negative price.
    down.lastPrice = 3000000000u;   // beyond int32: read as unsigned
    down.iopv = -1234;
    down.change = -0.021;
    down.changePercent = -0.5;
    down.volume = 7;
    // The field is signed and holds -1294967296 here; the model has to read it back as unsigned to
    // show 300000.000. iopv differs: its -1234 stays negative and shows as -0.1234.
    down.bidPrice1 = static_cast<std::int32_t>(3000000000u);
    down.askPrice1 = 10;
    down.premiumProfit = -3.2;
    down.discountProfit = 7.25;

    // the colour bounds: 0.0000005 itself is black, just past it is coloured
    ETFMonitor flat = monitorRow("159901", QStringLiteral("深100ETF"), 0);
    flat.premiumRate = 0.0000005;
    flat.change = -0.0000005;
    flat.changePercent = 0.0000006;
    flat.premiumProfit = 0.0000006;
    flat.discountProfit = -0.0000006;

    // The profits are filled in on purpose: with arbitrageable 0 both cells must show "-" in black
    // and sort as the integer 0, whatever the fields hold.
    ETFMonitor closed = monitorRow("511990", QStringLiteral("华宝添益"), 1);
    closed.premiumProfit = 5.0;
    closed.discountProfit = -3.0;
    closed.premiumRate = -2.0;
    closed.change = 0.5;
    closed.changePercent = -0.1;
    closed.arbitrageable = 0;

    // Cells run in column order: pin mark, code, name, premium and discount profit, premium rate,
    // last price, iopv, change, change percent, volume, bid, ask, then the fees, book values, cash
    // effect and creation value. A cell's colour need not follow its own figure. The change cell
    // follows changePercent, so "-0.000" is red in the near-zero row, where changePercent is
    // 0.0000006. Iopv, volume and bid follow the sign of change, the last price is red in all four
    // rows, and change percent and ask stay black.
    return {
        {"rise",
         up,
         {{" ", black, QVariant()},
          {"510300", black, QStringLiteral("510300")},
          {QStringLiteral("沪深300ETF"), black, QStringLiteral("沪深300ETF")},
          {"345.68", red, 345.678},
          {"-12.50", green, -12.5},
          {"1.23%", red, 1.2345},
          {"4.123", red, 41234u},
          {"4.1000", red, 41000},
          {"0.012", red, 0.0123},
          {"0.30%", black, 0.2987},
          {"1234567890123", red, qlonglong(1234567890123LL)},
          {"4.123", red, 41230u},
          {"4.124", black, 41240u},
          {"12.35", black, 12.3456},
          {"8.00", black, 8.001},
          {"1000000.50", black, 1000000.504},
          {"2000000.00", black, 2000000.0},
          {"3000000.25", black, 3000000.25},
          {"4000000.75", black, 4000000.75},
          {"-55.56", black, -55.5551},
          {"1234567.89", black, 1234567.891}}},
        {"fall",
         down,
         withZeroFigures({{" ", black, QVariant()},
          {"159919", black, QStringLiteral("159919")},
          {"300ETF", black, QStringLiteral("300ETF")},
          {"-3.20", green, -3.2},
          {"7.25", red, 7.25},
          {"-0.87%", green, -0.87},
          {"300000.000", red, 3000000000u},
          {"-0.1234", green, -1234},
          {"-0.021", green, -0.021},
          {"-0.50%", black, -0.5},
          {"7", green, qlonglong(7)},
          {"300000.000", green, 3000000000u},
          {"0.001", black, 10u}})},
        {"near zero",
         flat,
         withZeroFigures({{" ", black, QVariant()},
          {"159901", black, QStringLiteral("159901")},
          {QStringLiteral("深100ETF"), black, QStringLiteral("深100ETF")},
          {"0.00", red, 0.0000006},
          {"-0.00", green, -0.0000006},
          {"0.00%", black, 0.0000005},
          {"0.000", red, 0u},
          {"0.0000", black, 0},
          {"-0.000", red, -0.0000005},
          {"0.00%", black, 0.0000006},
          {"0", black, qlonglong(0)},
          {"0.000", black, 0u},
          {"0.000", black, 0u}})},
        {"not arbitraged",
         closed,
         withZeroFigures({{" ", black, QVariant()},
          {"511990", black, QStringLiteral("511990")},
          {QStringLiteral("华宝添益"), black, QStringLiteral("华宝添益")},
          {"-", black, 0},
          {"-", black, 0},
          {"-2.00%", green, -2.0},
          {"0.000", red, 0u},
          {"0.0000", red, 0},
          {"0.500", green, 0.5},
          {"-0.10%", black, -0.1},
          {"0", red, qlonglong(0)},
          {"0.000", red, 0u},
          {"0.000", black, 0u}})},
    };
}

TEST_F(EtfListModelTest, EveryColumnShowsItsTextColourFontAndSortValue)
{
    ASSERT_EQ(model->columnCount(), 22);   // the filler column behind the 21
    for (const RowCase& rowCase : rowCases()) {
        ASSERT_EQ(rowCase.cells.size(), 21u);
        const int market = rowCase.row.market;
        // one row in each exchange list; the row on display is the case's
        QList<ETFMonitor> shenzhen{market == 0 ? rowCase.row : monitorRow("159001")};
        QList<ETFMonitor> shanghai{market == 1 ? rowCase.row : monitorRow("510001", QString(), 1)};
        // Modes 0 and 1 have the same numbers as the markets, so the market picks the list that
        // holds the case's row.
        model->setListMode(market);
        model->setEtfListData(shenzhen, shanghai);
        ASSERT_EQ(model->rowCount(), 1) << rowCase.label;
        for (int column = 0; column < 21; ++column) {
            const CellExpectation& expected = rowCase.cells[size_t(column)];
            SCOPED_TRACE(std::string(rowCase.label) + " column " + std::to_string(column));
            EXPECT_EQ(cell(0, column).toString(), expected.text);
            EXPECT_EQ(cell(0, column, Qt::ForegroundRole).value<QColor>(), expected.colour);
            const QVariant sort = cell(0, column, TableRole::RawValue);
            // QVariant equality converts between numeric types, so an int 0 would pass for a
            // double 0.0. Comparing the types first catches that.
            EXPECT_EQ(sort.userType(), expected.sort.userType());
            EXPECT_EQ(sort, expected.sort);
            const QFont font = cell(0, column, Qt::FontRole).value<QFont>();
            EXPECT_EQ(font.family(), QStringLiteral("微软雅黑"));
            EXPECT_EQ(font.pointSize(), 10);
            // On Qt 5's scale 75 is bold and 50 normal, so just the two profit columns are bold.
            EXPECT_EQ(font.weight(), column == 3 || column == 4 ? 75 : 50);
        }
        // the filler shows nothing; other roles give nothing
        EXPECT_FALSE(cell(0, 21).isValid());
        EXPECT_FALSE(cell(0, 21, Qt::ForegroundRole).isValid());
        EXPECT_FALSE(cell(0, 3, Qt::BackgroundRole).isValid());
        // As Qt alignment flags, 2 is right-aligned and 130 adds vertical centring (2 + 128).
        EXPECT_EQ(cell(0, 3, Qt::TextAlignmentRole).toInt(), 2);
        EXPECT_EQ(cell(0, 10, Qt::TextAlignmentRole).toInt(), 130);
    }
}

TEST_F(EtfListModelTest, ColumnDeclarationsCarryTitlesWidthsAndAlignments)
{
    const QList<BaseHeaderSetItem> columns = EtfListModel::columnDeclarations();
    // One fewer than the model's column count, because the filler column has no declaration.
    ASSERT_EQ(columns.size(), 21);
    EXPECT_EQ(columns.at(0).text, QStringLiteral("置顶"));
    EXPECT_EQ(columns.at(0).width, 20);
    EXPECT_EQ(columns.at(0).alignment, 132);
    EXPECT_EQ(columns.at(2).text, QStringLiteral("名称"));
    EXPECT_EQ(columns.at(2).width, 105);
    EXPECT_EQ(columns.at(2).alignment, 1);
    EXPECT_EQ(columns.at(3).text, QStringLiteral("E溢价利润"));
    EXPECT_EQ(columns.at(3).alignment, 2);
    EXPECT_EQ(columns.at(17).text, QStringLiteral("ETF溢价盘口市值"));
    EXPECT_EQ(columns.at(20).text, QStringLiteral("最小申赎值"));
    EXPECT_EQ(columns.at(20).width, 120);
    EXPECT_EQ(columns.at(20).alignment, 130);
    EXPECT_EQ(model->headerData(7, Qt::Horizontal).toString(), QStringLiteral("IOPV"));
}

TEST_F(EtfListModelTest, PinnedCodesHeadTheListInPinOrderFromTheNextUpdate)
{
    // The number beside each code is the row's premium profit, by which smart sort orders the list
    // from high to low: 5, 4, 3, 1.
    const QList<ETFMonitor> shenzhen = rankedRows({{"159901", 1}, {"159902", 5}, {"159903", 3}, {"159904", 4}});
    const QList<ETFMonitor> shanghai = rankedRows({{"510050", 2}, {"510300", 9}}, 1);
    model->setEtfListData(shenzhen, shanghai);
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"159902", "159904", "159903", "159901"}));

    // pinning moves nothing until the next update
    model->pinCode(shenzhen.at(0), 0);          // 159901
    model->pinCode(rankedRow("159999", 0), 0);  // not in the list
    model->pinCode(shenzhen.at(2), 0);          // 159903
    model->pinCode(shenzhen.at(0), 0);          // twice: kept once
    // Three entries remain from four calls: the repeated 159901 is dropped, while 159999 is kept
    // although no row has that code.
    ASSERT_EQ(model->pinnedCodes(0).size(), 3u);
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"159902", "159904", "159903", "159901"}));
    EXPECT_EQ(cell(2, 0).toString(), QStringLiteral(" "));

    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    model->setEtfListData(shenzhen, shanghai);
    // An update resets the model once, however many steps of pinning and sorting lie behind it.
    EXPECT_EQ(resets.count(), 1);
    // The count includes the missing code, so four delivered rows become five: three pinned slots,
    // then 159902 and 159904 sorted among themselves.
    EXPECT_EQ(model->pinnedCount(), 3);
    // pinned in the order they were pinned; the missing one keeps an empty slot; the rest sorted
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"159901", "", "159903", "159902", "159904"}));
    EXPECT_EQ(cell(0, 0).toString(), QStringLiteral("置顶"));
    EXPECT_EQ(cell(0, 0, Qt::ForegroundRole).value<QColor>(), gold);
    EXPECT_EQ(cell(2, 0).toString(), QStringLiteral("置顶"));
    EXPECT_EQ(cell(3, 0).toString(), QStringLiteral(" "));
    // the empty slot: nothing pinned there to show, no profits
    EXPECT_EQ(cell(1, 0).toString(), QStringLiteral(" "));
    EXPECT_EQ(cell(1, 2).toString(), QString());
    EXPECT_EQ(cell(1, 3).toString(), QStringLiteral("-"));
    EXPECT_EQ(cell(1, 4).toString(), QStringLiteral("-"));
    EXPECT_EQ(cell(1, 6).toString(), QStringLiteral("0.000"));
    // a pinned row sorts as true in every column, the pin column included
    for (int column = 0; column < 21; ++column) {
        // The value true replaces the figure in a pinned row, which lets a sort tell pinned rows
        // from the rest whichever column it uses.
        EXPECT_EQ(cell(0, column, TableRole::RawValue), QVariant(true)) << column;
        EXPECT_NE(cell(3, column, TableRole::RawValue), QVariant(true)) << column;
    }

    // the Shanghai list is neither pinned nor sorted ahead of the pinned count of Shenzhen
    model->setListMode(1);
    // Three slots are counted as pinned but this list has just two rows, so none is left to sort
    // and 510300 with 9 stays below 510050 with 2.
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"510050", "510300"}));
    model->setListMode(0);

    // unpinning the last one: the next update sorts from the first row
    for (int row : {0, 2})
        model->unpinCode(shenzhen.at(row), 0);
    model->unpinCode(rankedRow("159999", 0), 0);
    model->unpinCode(rankedRow("159999", 0), 0);   // no longer there: harmless
    EXPECT_TRUE(model->pinnedCodes(0).empty());
    EXPECT_EQ(shownCodes().front(), "159901");   // still as the last update left it
    model->setEtfListData(shenzhen, shanghai);
    EXPECT_EQ(model->pinnedCount(), 0);
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"159902", "159904", "159903", "159901"}));
}

TEST_F(EtfListModelTest, ShanghaiPinsApplyInTheShanghaiList)
{
    const QList<ETFMonitor> shenzhen = rankedRows({{"159901", 1}, {"159902", 5}});
    const QList<ETFMonitor> shanghai = rankedRows({{"510050", 2}, {"510300", 9}, {"510500", 4}}, 1);
    model->setListMode(1);
    model->pinCode(shanghai.at(0), 1);
    EXPECT_TRUE(model->pinnedCodes(0).empty());
    model->setEtfListData(shenzhen, shanghai);
    // Without the pin, 510050 would come last with its 2. Pinned, it leads, and sorting starts
    // behind it with 9 and 4.
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"510050", "510300", "510500"}));
    EXPECT_EQ(cell(0, 0).toString(), QStringLiteral("置顶"));
    // the pinned entry holds the code, name and market of the row
    const std::vector<STTZ_SecurityCode> pinned = model->pinnedCodes(1);
    ASSERT_EQ(pinned.size(), 1u);
    EXPECT_STREQ(pinned[0].code, "510050");
    EXPECT_EQ(pinned[0].market, 1);
}

TEST_F(EtfListModelTest, SmartSortKeepsDeliveryOrderOfEqualKeysAndIsOffOnRequest)
{
    // keys: the larger of the two profits; the discount profit wins for 159903
    QList<ETFMonitor> shenzhen = rankedRows({{"159901", 2}, {"159902", 7}, {"159903", 0}, {"159904", 2},
                                             {"159905", 7}, {"159906", -1}, {"159907", 2}});
    shenzhen[2].discountProfit = 9.0;
    const QList<ETFMonitor> shanghai = rankedRows({{"510050", 1}, {"510300", 3}}, 1);
    // The keys are 2, 7, 9, 2, 7 for the first five codes and 2 for 159907. The two sevens and the
    // three twos must keep their delivery order, which an unstable sort would not guarantee.
    model->setEtfListData(shenzhen, shanghai);
    EXPECT_EQ(shownCodes(),
              (std::vector<std::string>{"159903", "159902", "159905", "159901", "159904", "159907", "159906"}));
    // the other exchange list is sorted too
    model->setListMode(1);
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"510300", "510050"}));
    model->setListMode(0);

    // off: nothing moves at once, then rows come in delivery order
    model->setSmartSort(false);
    // Switching the sort off leaves the rows as the last update placed them.
    EXPECT_EQ(shownCodes().front(), "159903");
    model->setEtfListData(shenzhen, shanghai);
    EXPECT_EQ(shownCodes(), codesOf(shenzhen));
    // pinned rows still head the list with smart sort off
    model->pinCode(shenzhen.at(4), 0);
    model->setEtfListData(shenzhen, shanghai);
    // 159905 moves to the front, and the other rows close up in delivery order.
    EXPECT_EQ(shownCodes(),
              (std::vector<std::string>{"159905", "159901", "159902", "159903", "159904", "159906", "159907"}));
}

TEST_F(EtfListModelTest, CommonListsComeFromTheStoreRefreshInPlaceAndShowPins)
{
    store->setCommon1Codes({securityCode("510300", QStringLiteral("沪深300ETF"), 1),
                            securityCode("159901", QStringLiteral("深100ETF"), 0),
                            securityCode("159777", QStringLiteral("无行情"), 0)});
    store->setCommon2Codes({securityCode("159902")});
    // Showing a common list needs no earlier update, as its rows are built from the stored codes.
    model->setListMode(2);
    // from the store: code, name and market, no figures yet
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"510300", "159901", "159777"}));
    EXPECT_EQ(cell(0, 2).toString(), QStringLiteral("沪深300ETF"));
    EXPECT_EQ(cell(0, 6).toString(), QStringLiteral("0.000"));

    QList<ETFMonitor> shenzhen = rankedRows({{"159902", 3}, {"159901", 1}});
    shenzhen[1].lastPrice = 12346;
    QList<ETFMonitor> shanghai = rankedRows({{"510050", 2}, {"510300", 9}}, 1);
    shanghai[1].lastPrice = 41234;
    model->setEtfListData(shenzhen, shanghai);
    // refreshed in place, in the store's order, not sorted
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"510300", "159901", "159777"}));
    EXPECT_EQ(cell(0, 6).toString(), QStringLiteral("4.123"));
    EXPECT_EQ(cell(1, 6).toString(), QStringLiteral("1.235"));
    EXPECT_EQ(cell(2, 2).toString(), QStringLiteral("无行情"));   // no match keeps its content

    // an ETF pinned in its exchange list shows "置顶" in gold here, at its own place, both
    // when the list comes up and at every update while it shows
    model->setListMode(0);
    model->pinCode(shenzhen.at(1), 0);   // 159901
    // The pin needs an update in the exchange list before 159901 moves to the front there.
    model->setEtfListData(shenzhen, shanghai);
    EXPECT_EQ(shownCodes().front(), "159901");
    model->setListMode(2);
    EXPECT_EQ(cell(1, 0).toString(), QStringLiteral("置顶"));
    EXPECT_EQ(cell(1, 0, Qt::ForegroundRole).value<QColor>(), gold);
    EXPECT_EQ(cell(0, 0).toString(), QStringLiteral(" "));
    model->setEtfListData(shenzhen, shanghai);
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"510300", "159901", "159777"}));
    EXPECT_EQ(cell(1, 0).toString(), QStringLiteral("置顶"));
    // while a common list shows, the exchange lists are stored and sorted but not pinned
    model->setListMode(0);
    // The pin on 159901 is still stored, but the last update ran in mode 2. The list is therefore
    // sorted by profit alone, 3 before 1, and carries no pin mark until an update arrives in mode
    // 0.
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"159902", "159901"}));
    EXPECT_EQ(cell(1, 0).toString(), QStringLiteral(" "));

    // common list 2 has its own rows
    model->setListMode(3);
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"159902"}));
    // List 2 was hidden during the updates and still has its figures, so an update refreshes
    // common lists that are not on display.
    EXPECT_EQ(cell(0, 3).toString(), QStringLiteral("3.00"));
}

TEST_F(EtfListModelTest, CommonCodeChangesEditOneRowAndTellTheViewOnlyWhenShown)
{
    store->setCommon1Codes({securityCode("510300", QString(), 1)});
    const QList<ETFMonitor> shenzhen = rankedRows({{"159901", 1}});
    QList<ETFMonitor> shanghai = rankedRows({{"510300", 9}, {"510500", 4}}, 1);
    shanghai[1].lastPrice = 50000;
    model->setListMode(2);
    model->setEtfListData(shenzhen, shanghai);

    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    store->addCommon1Code(securityCode("510500", QStringLiteral("中证500ETF"), 1));
    ASSERT_EQ(inserted.count(), 1);
    // Argument 1 of rowsInserted is the first new row. The code is appended behind 510300, so it
    // is row 1.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 1);
    // a freshly added code shows only its code until the next update
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"510300", "510500"}));
    EXPECT_EQ(cell(1, 2).toString(), QString());
    EXPECT_EQ(cell(1, 6).toString(), QStringLiteral("0.000"));
    // The code comes back as the whole 24-byte field, padding included, which is also the size
    // that onCommonCodeChanged accepts.
    EXPECT_EQ(model->codeAt(model->index(1, 0)).size(), 24);
    model->setEtfListData(shenzhen, shanghai);
    EXPECT_EQ(cell(1, 6).toString(), QStringLiteral("5.000"));

    // another list: changed without telling the view
    store->addCommon3Code(securityCode("159901"));
    // The count is unchanged because list 3 is hidden: announcing a row there would make the view
    // count one that the shown list lacks.
    EXPECT_EQ(inserted.count(), 1);
    store->removeCommon1Code(securityCode("510300"));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 0);
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"510500"}));
    model->setListMode(4);
    // The silent addition shows up once its list is selected.
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"159901"}));
    store->removeCommon1Code(securityCode("510500"));
    // The same holds for removal: list 1 loses its last row while mode 4 shows list 3, and no
    // signal goes out.
    EXPECT_EQ(removed.count(), 1);
    model->setListMode(2);
    EXPECT_EQ(model->rowCount(), 0);

    // a code that is not the whole 24-byte field, an unknown list, a code not there: ignored
    model->onCommonCodeChanged(true, QByteArray("510300", 6), 0);
    model->onCommonCodeChanged(true, QByteArray(23, '1'), 0);
    model->onCommonCodeChanged(true, QByteArray(24, '\0'), 3);
    model->onCommonCodeChanged(false, QByteArray(24, '\0'), 0);
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(inserted.count(), 1);

    // a reset of the store rebuilds the lists
    store->setCommon1Codes({securityCode("159902"), securityCode("159903")});
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"159902", "159903"}));
}

TEST_F(EtfListModelTest, AnUpdateWithOneEmptyListKeepsTheViewConsistent)
{
    view->resize(800, 400);
    view->show();
    // A pin can be set before any data has arrived; the first update then applies it.
    model->pinCode(rankedRow("159903", 0), 0);
    model->setEtfListData(rankedRows({{"159901", 1}, {"159902", 5}, {"159903", 3}}),
                          rankedRows({{"510050", 2}, {"510300", 9}}, 1));
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"159903", "159902", "159901"}));
    // The selection sits on a row that the next update takes away, so the view has to let go of it
    // during the reset.
    view->selectRow(2);

    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    const QList<ETFMonitor> shanghai = rankedRows({{"510050", 2}, {"510300", 9}, {"510500", 4}}, 1);
    model->setEtfListData({}, shanghai);
    EXPECT_EQ(resets.count(), 1);
    // The pinned 159903 gets no empty slot here, unlike a missing code in a list that has rows. An
    // empty delivery leaves the shown list empty.
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(view->model()->rowCount(), 0);
    view->grab();   // paints what the model holds, nothing behind it
    // stored as delivered: neither pinned nor sorted
    model->setListMode(1);
    // Sorting would give 9, 4, 2; the delivered 2, 9, 4 shows that the step was skipped for the
    // filled list as well.
    EXPECT_EQ(shownCodes(), codesOf(shanghai));
    EXPECT_EQ(view->model()->rowCount(), 3);

    // and the other way round
    model->setEtfListData(rankedRows({{"159901", 1}, {"159902", 5}}), {});
    EXPECT_EQ(model->rowCount(), 0);
    model->setListMode(0);
    // Again no sorting, as 1 stays ahead of 5, and no slot for the pinned 159903.
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"159901", "159902"}));
    view->grab();
}

TEST_F(EtfListModelTest, RowAccessAndSwapStayInsideTheShownRows)
{
    model->setEtfListData(rankedRows({{"159901", 1}, {"159902", 5}}), rankedRows({{"510050", 2}}, 1));
    // An index in any column leads to its row's code; sorting has put 159902 with 5 in row 0.
    const QByteArray code = model->codeAt(model->index(0, 4));
    ASSERT_EQ(code.size(), 24);
    EXPECT_EQ(code, QByteArray("159902") + QByteArray(18, '\0'));
    EXPECT_TRUE(model->codeAt(QModelIndex()).isEmpty());
    EXPECT_STREQ(model->rowAt(model->index(1, 0)).code, "159901");
    const ETFMonitor none = model->rowAt(QModelIndex());
    const ETFMonitor zero{};
    // Comparing bytes covers every field at once: an invalid index must yield a wholly zeroed row.
    EXPECT_EQ(std::memcmp(&none, &zero, sizeof none), 0);
    // A table has no child rows, so a valid parent index gives 0.
    EXPECT_EQ(model->rowCount(model->index(0, 0)), 0);

    // Refused in turn: a row swapped with itself, a row past the end and an invalid index. The
    // swap that succeeds shows at once, without an update.
    EXPECT_FALSE(model->swapModelData(model->index(0, 0), model->index(0, 3)));
    EXPECT_FALSE(model->swapModelData(model->index(0, 0), model->index(5, 0)));
    EXPECT_FALSE(model->swapModelData(QModelIndex(), model->index(1, 0)));
    EXPECT_TRUE(model->swapModelData(model->index(0, 0), model->index(1, 0)));
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"159901", "159902"}));

    // the list mode takes only the five lists
    model->setListMode(7);
    // Mode 7 is ignored and the earlier mode 0 stays in force.
    EXPECT_EQ(model->listMode(), 0);
}

} // namespace
