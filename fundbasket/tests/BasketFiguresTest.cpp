/*
 * Checks the basket calculations by building small order books in memory and comparing the results
 * with figures worked out by hand. Helper functions fill an Inputs value, the cases change a few
 * of its fields, and computeRows turns it into one row per constituent while computeFund turns it
 * into figures for the whole ETF. amountAt, levelOf and calculateArbitrage are also called
 * directly, to pin down book walking, price placement and fees. Snapshot prices are integers in
 * ten-thousandths, so 100000 stands for 10.00, while amounts and fund prices are doubles. The
 * exchange-rate test alone uses a MarketOperate object and a second thread.
 */
#include "fundbasket/workers/basketfigures.h"
#include "fundbasket/workers/marketoperate.h"
#include "platform/tradehub/TradeTypes.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using Component = BasketFigures::ComponentMarket;
using Inputs = BasketFigures::BasketInputs;

// Builds one line of the redemption list. The quantity and both substitution amounts are for a
// single unit, and the calculation multiplies them by the number of units.
CTZMD_struETFRedemptionCodeList listLine(const char* code, int qty, char flag, double creation = 0,
                                         double redemption = 0)
{
    CTZMD_struETFRedemptionCodeList line;
    // Zeroing first gives the fields not set below a known value, so a case does not depend on
    // what was on the stack.
    std::memset(&line, 0, sizeof line);
    std::strcpy(line.code, code);
    std::snprintf(line.name, sizeof line.name, "name %s", code);
    line.quantity = qty;
    line.cashFlag = flag;
    line.creationAmount = creation;
    line.redemptionAmount = redemption;
    return line;
}

// A stock snapshot with one ask and one bid level; more levels are set by the cases.
CTZDCM_struStockMarketData stock(const char* code, int market, std::uint32_t last, std::uint32_t ask1,
                                 std::int64_t askVolume1, std::uint32_t bid1, std::int64_t bidVolume1)
{
    CTZDCM_struStockMarketData s;
    std::memset(&s, 0, sizeof s);
    std::strcpy(s.code, code);
    s.market = market;
    s.decimals = 2;
    s.last = last;
    // The previous close equals the last price, so a case that wants a constituent without any
    // price has to clear both.
    s.preClose = last;
    s.askPrice[0] = ask1;
    s.askVolume[0] = askVolume1;
    // Levels 2 and deeper and both price limits stay 0 from the memset, which stands for an empty
    // level and for no limit known.
    s.bidPrice[0] = bid1;
    s.bidVolume[0] = bidVolume1;
    return s;
}

// Wraps a snapshot as the market side of a constituent. The million usable shares are far above
// the quantities used here, so usable stock limits a sale only where a case lowers the figure.
Component withSnapshot(const CTZDCM_struStockMarketData& s)
{
    Component c;
    c.hasSnapshot = true;
    c.snapshot = s;
    c.usableQty = 1000000;
    return c;
}

// One constituent "000001" of a Shenzhen ETF, 1,000 shares a unit, a deep book at 10.00.
Inputs oneConstituent(int qty = 1000, char flag = '1')
{
    Inputs in;
    std::strcpy(in.info.head.code, "159901");
    in.info.head.market = 0;
    in.info.head.unit = 100000;
    // The lines of info.components and the entries of in.components belong together by index, so a
    // case that adds or replaces one list must do the same to the other.
    in.info.components = {listLine("000001", qty, flag, 12000, 11000)};
    in.components = {withSnapshot(stock("000001", 0, 100000, 100000, 1000000, 99900, 1000000))};
    UiBasketSet set;
    // Selling by usable shares is off in the base inputs; the case that needs the cap switches on
    // useStock for the sell side itself. In sides, index 0 is the buy side and index 1 the sell
    // side.
    set.sellByUsable = 0;
    in.sides = BasketFigures::sideSettings(set);
    return in;
}

// Runs computeRows and hands back the first row. EXPECT is used because ASSERT cannot return from
// a function with a result, and value(0) yields a default row when the list is empty, so a failed
// computation shows up as failed checks and not as an index error.
BasketListInfo firstRow(const Inputs& in)
{
    QList<BasketListInfo> rows;
    BasketFigures::BalanceValues balance;
    EXPECT_TRUE(BasketFigures::computeRows(in, rows, balance));
    EXPECT_EQ(rows.size(), int(in.info.components.size()));
    return rows.value(0);
}

} // namespace

TEST(BasketFiguresTest, RowQuantitiesPricesAndDepthFollowTheSettingsAndTheBook)
{
    // setUp changes the base inputs and check looks at the resulting row, so a case states just
    // what differs from one unit of 1,000 shares at 10.00.
    struct Case
    {
        const char* name;
        std::function<void(Inputs&)> setUp;
        std::function<void(const BasketListInfo&)> check;
    };
    const std::vector<Case> cases = {
        {"使用库存: 250 available of 1,000 buys 750 raised to a lot",
         [](Inputs& in) {
             in.sides[0].useStock = 1;
             in.components[0].redeemableQty = 250;
         },
         [](const BasketListInfo& r) {
             // 1,000 - 250 = 750 is raised to the next multiple of 100, 800, while the stock used
             // is still reported as the full 250. Unary plus passes a promoted copy of the field,
             // since EXPECT_EQ takes its arguments by reference.
             EXPECT_EQ(+r.buyQty, 800);
             EXPECT_EQ(+r.stockUsedQty, 250);
             EXPECT_EQ(+r.redeemableQty, 250);
         }},
        {"使用库存: 1,000 available buys nothing",
         [](Inputs& in) {
             in.sides[0].useStock = 1;
             in.components[0].redeemableQty = 1000;
         },
         [](const BasketListInfo& r) { EXPECT_EQ(+r.buyQty, 0); }},
        {"half of 1,500 rounded up",
         [](Inputs& in) {
             // 1,500 x 0.5 = 750 lies between two lots, so the rounding flag alone decides between
             // 800 here and 700 in the next case.
             in.info.components[0].quantity = 1500;
             in.sides[1].ratio = 0.5f;
             in.sides[1].roundUp = 1;
         },
         [](const BasketListInfo& r) { EXPECT_EQ(+r.sellQty, 800); }},
        {"half of 1,500 rounded down",
         [](Inputs& in) {
             in.info.components[0].quantity = 1500;
             in.sides[1].ratio = 0.5f;
             in.sides[1].roundUp = 0;
         },
         [](const BasketListInfo& r) { EXPECT_EQ(+r.sellQty, 700); }},
        {"half after one earlier sale sells the rest",
         [](Inputs& in) {
             in.info.components[0].quantity = 1500;
             in.sides[1].ratio = 0.5f;
             // With 800 already sold, 1,500 - 800 = 700 is left, so the two halves together sell
             // exactly the quantity of the basket.
             in.components[0].earlierSells = {800};
         },
         [](const BasketListInfo& r) { EXPECT_EQ(+r.sellQty, 700); }},
        {"a third after one sale that already sold everything",
         [](Inputs& in) {
             // The ratio is a float widened to double and so lies slightly above one third. The
             // result must still be 0, as 1,000 - 1,000 leaves nothing to sell, whatever a third
             // of the basket would round to.
             in.sides[1].ratio = double(0.33333334f);
             in.components[0].earlierSells = {1000};
         },
         [](const BasketListInfo& r) { EXPECT_EQ(+r.sellQty, 0); }},
        {"按可用卖 caps the sale at the usable shares",
         [](Inputs& in) {
             in.sides[1].useStock = 1;
             in.components[0].usableQty = 300;
         },
         [](const BasketListInfo& r) { EXPECT_EQ(+r.sellQty, 300); }},
        {"300 shares at ask 1 for a buy of 1,000",
         [](Inputs& in) {
             in.sides[0].priceType = BasketFigures::Ask1;
             in.components[0].snapshot.askVolume[0] = 300;
         },
         [](const BasketListInfo& r) {
             EXPECT_EQ(+r.buyPrice, 100000);
             // Depth is counted in hundredths of a percent: 300 of 1,000 shares is 30.00 percent,
             // stored as 3000, and full cover is 10000.
             EXPECT_EQ(+r.buyDepthPercent, 3000);
         }},
        {"no volume at the chosen levels for 10,000",
         [](Inputs& in) {
             in.info.components[0].quantity = 10000;
             in.sides[0].priceType = BasketFigures::Ask1;
             // With no volume the depth is -1, a mark of its own that must not be read as a
             // percentage.
             in.components[0].snapshot.askVolume[0] = 0;
         },
         [](const BasketListInfo& r) { EXPECT_EQ(+r.buyDepthPercent, -1); }},
        {"the automatic level covers the buy",
         [](Inputs&) {},
         [](const BasketListInfo& r) {
             // Ask 1 holds 1,000,000 shares, far more than the 1,000 wanted, yet the depth stops
             // at 10000. The buy is priced at ask 1 and the sale at bid 1.
             EXPECT_EQ(+r.buyQty, 1000);
             EXPECT_EQ(+r.buyPrice, 100000);
             EXPECT_EQ(+r.buyDepthPercent, 10000);
             EXPECT_EQ(+r.sellQty, 1000);
             EXPECT_EQ(+r.sellPrice, 99900);
             EXPECT_EQ(+r.sellDepthPercent, 10000);
             EXPECT_EQ(+r.priceStatus, 0);
         }},
        {"a suspended constituent keeps its shares",
         [](Inputs& in) {
             // Two units make 2 x 1,000 = 2,000 shares to keep, which shows that keepQty is for
             // the whole order and not for one unit.
             in.units = 2;
             in.components[0].snapshot.status = SNAPSHOT_PHASE_SUSPENDED;
         },
         [](const BasketListInfo& r) {
             EXPECT_EQ(+r.priceStatus, 3);
             EXPECT_EQ(+r.buyQty, 0);
             EXPECT_EQ(+r.sellQty, 0);
             EXPECT_EQ(+r.keepQty, 2000);
         }},
        {"a constituent marked not traded keeps its shares",
         [](Inputs& in) {
             in.units = 2;
             // The mark works without any change to the snapshot: the book is still full, and the
             // orders drop to zero all the same.
             in.components[0].untraded = true;
         },
         [](const BasketListInfo& r) {
             EXPECT_EQ(+r.untraded, 1);
             EXPECT_EQ(+r.buyQty, 0);
             EXPECT_EQ(+r.sellQty, 0);
             EXPECT_EQ(+r.keepQty, 2000);
         }},
        {"a must-cash constituent gets no orders and its substitution amounts",
         [](Inputs& in) {
             in.units = 3;
             // With three units the amounts per unit of 12,000 and 11,000 become 36,000 for
             // creation and 33,000 for redemption. mustCashAmount follows the creation side, and
             // the buy price is 0 because no order is placed.
             in.info.components[0].cashFlag = '2';
         },
         [](const BasketListInfo& r) {
             EXPECT_EQ(+r.buyQty, 0);
             EXPECT_EQ(+r.sellQty, 0);
             EXPECT_EQ(+r.buyPrice, 0);
             EXPECT_DOUBLE_EQ(+r.creationReplaceAmount, 36000);
             EXPECT_DOUBLE_EQ(+r.mustCashAmount, 36000);
             EXPECT_DOUBLE_EQ(+r.redemptionReplaceAmount, 33000);
             EXPECT_EQ(+r.keepQty, 3000);
         }},
        {"取价增强: ask 3 empty, ask 2 filled is priced at ask 2 plus one tick",
         [](Inputs& in) {
             in.priceEnhance = true;
             in.sides[0].priceType = 8;   // ask 3
             // Ask 3 is still 0, so the price comes from the deepest filled ask, 100100. One tick
             // at two decimals is 100, which gives 100200.
             in.components[0].snapshot.askPrice[1] = 100100;
             in.components[0].snapshot.limitUp = 110000;
         },
         [](const BasketListInfo& r) { EXPECT_EQ(+r.buyPrice, 100200); }},
        {"取价增强: never above the limit-up price",
         [](Inputs& in) {
             in.priceEnhance = true;
             in.sides[0].priceType = 8;
             in.components[0].snapshot.askPrice[1] = 100100;
             // Ask 2 plus one tick would be 100200, which is above this limit, so the price is cut
             // to 100150 even though that is not a whole tick.
             in.components[0].snapshot.limitUp = 100150;
         },
         [](const BasketListInfo& r) { EXPECT_EQ(+r.buyPrice, 100150); }},
        {"without 取价增强 an empty ask 3 has no price",
         [](Inputs& in) {
             // Enhancement is off here, so the filled ask 2 is not used in place of the empty ask
             // 3 and the price stays 0, meaning none.
             in.sides[0].priceType = 8;
             in.components[0].snapshot.askPrice[1] = 100100;
         },
         [](const BasketListInfo& r) { EXPECT_EQ(+r.buyPrice, 0); }},
        {"跌停不买 at limit-down",
         [](Inputs& in) {
             in.sides[0].limitRule = 1;
             // The last price of 100000 now equals the limit-down price, which sets status 2. The
             // rule is set on the buy side only, so the sale keeps its 1,000 shares.
             in.components[0].snapshot.limitDown = 100000;
         },
         [](const BasketListInfo& r) {
             EXPECT_EQ(+r.priceStatus, 2);
             EXPECT_EQ(+r.buyQty, 0);
             EXPECT_EQ(+r.sellQty, 1000);
         }},
        {"a fixed own buy price",
         [](Inputs& in) {
             in.components[0].hasOwnSet = true;
             in.components[0].ownSet.buy.isSet = 1;
             in.components[0].ownSet.buy.priceMode = 1;
             // A price type of -1 goes with a fixed price and is passed through to the row, so it
             // must not be taken for a book level.
             in.components[0].ownSet.buy.priceType = -1;
             in.components[0].ownSet.buy.price = 98800;
         },
         [](const BasketListInfo& r) {
             EXPECT_EQ(+r.buyPrice, 98800);
             EXPECT_EQ(+r.buyPriceFixed, 1);
             EXPECT_EQ(+r.buyPriceType, -1);
             // The sell side has no price of its own and reports 2, not 0, so testing this field
             // for nonzero would not tell a fixed price from a level.
             EXPECT_EQ(+r.sellPriceFixed, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh inputs for every case keep one case's settings from leaking into the next.
        Inputs in = oneConstituent();
        c.setUp(in);
        c.check(firstRow(in));
    }
}

// The basket mixes a Shenzhen, a Shanghai and a Hong Kong constituent. Excluded constituents keep
// their rows, so row positions still match the list, but lose their quantities and prices.
TEST(BasketFiguresTest, SwitchFourteenExcludesTheOtherMarketsOfAShenzhenCrossMarketEtf)
{
    Inputs in = oneConstituent();
    in.info.components.push_back(listLine("600000", 500, '1'));
    in.components.push_back(withSnapshot(stock("600000", 1, 80000, 80000, 100000, 79900, 100000)));
    in.info.components.push_back(listLine("00700", 100, '1'));
    // Hong Kong quotes sit in a snapshot of their own with their own flag; hasSnapshot is left
    // unset, so the calculation has to pick the right one of the two.
    Component hk;
    hk.hasHkSnapshot = true;
    std::strcpy(hk.hkSnapshot.code, "00700");
    hk.hkSnapshot.market = 8;
    hk.hkSnapshot.last = hk.hkSnapshot.askPrice[0] = 3000000;
    hk.hkSnapshot.bidPrice[0] = 2998000;
    hk.hkSnapshot.askVolume[0] = hk.hkSnapshot.bidVolume[0] = 10000;
    in.components.push_back(hk);
    // Set before the loop and left alone, so that the two passes differ in the switch only.
    in.otherMarket = true;

    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "switch on" : "switch off");
        in.crossMarketSwitch = on;
        QList<BasketListInfo> rows;
        BasketFigures::BalanceValues balance;
        ASSERT_TRUE(BasketFigures::computeRows(in, rows, balance));
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(+rows[0].excluded, 0);
        EXPECT_EQ(+rows[0].buyQty, 1000);
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(+rows[i].excluded, on ? 1 : 0) << rows[i].code;
            // Comparing the test for zero with the switch checks both directions: the figure must
            // be 0 when the switch is on and must not be 0 when it is off.
            EXPECT_EQ(+rows[i].buyQty == 0, on) << rows[i].code;
            EXPECT_EQ(+rows[i].sellQty == 0, on) << rows[i].code;
            EXPECT_EQ(+rows[i].buyPrice == 0, on) << rows[i].code;
        }
    }
}

TEST(BasketFiguresTest, AnEtfWithoutConstituentsHasNoRowsNoBalanceAndNoFundFigures)
{
    Inputs in = oneConstituent();
    in.info.components.clear();
    in.components.clear();
    QList<BasketListInfo> rows;
    // A leftover row from an earlier run: computeRows has to clear the list even when it returns
    // false, or stale constituents would stay on show.
    rows.append(BasketListInfo{});
    BasketFigures::BalanceValues balance;
    EXPECT_FALSE(BasketFigures::computeRows(in, rows, balance));
    EXPECT_TRUE(rows.isEmpty());
    BasketFigures::FundFigures fund;
    EXPECT_FALSE(BasketFigures::computeFund(in, fund));
    EXPECT_TRUE(fund.benefitInfo.isEmpty());
}

// Each constituent falls into exactly one of the three sums, valued at its last price for two
// units: 2,000 x 10.00, 400 x 5.50 and 600 x 4.50.
TEST(BasketFiguresTest, BalanceValuesSumSuspendedLimitUpAndLimitDownConstituents)
{
    Inputs in = oneConstituent();
    in.units = 2;
    in.info.components = {listLine("000001", 1000, '1'), listLine("000002", 200, '1'), listLine("000003", 300, '1')};
    auto suspended = stock("000001", 0, 100000, 0, 0, 0, 0);
    suspended.status = SNAPSHOT_PHASE_SUSPENDED;
    // The last price equals the limit-up price and the ask side is empty. The limit-down
    // constituent below is the mirror image, with an empty bid side.
    auto up = stock("000002", 0, 55000, 0, 0, 55000, 1000);
    up.limitUp = 55000;
    auto down = stock("000003", 0, 45000, 45000, 1000, 0, 0);
    down.limitDown = 45000;
    in.components = {withSnapshot(suspended), withSnapshot(up), withSnapshot(down)};
    QList<BasketListInfo> rows;
    BasketFigures::BalanceValues balance;
    ASSERT_TRUE(BasketFigures::computeRows(in, rows, balance));
    EXPECT_DOUBLE_EQ(balance.suspended, 2000 * 10.0);
    EXPECT_DOUBLE_EQ(balance.limitUp, 400 * 5.5);
    EXPECT_DOUBLE_EQ(balance.limitDown, 600 * 4.5);
}

TEST(BasketFiguresTest, AmountsWalkTheBookAndValueWhatIsMissingAtTheLevelWhereTheWalkStopped)
{
    // A thin book whose first two ask levels hold 300 and 200 shares, so larger buys run past its
    // end.
    auto s = stock("000001", 0, 100000, 100000, 300, 99900, 200);
    s.askPrice[1] = 100100;
    s.askVolume[1] = 200;
    Component c = withSnapshot(s);
    // 300 at 10.00, 200 at 10.01, the missing 500 at 10.01 (ask 3 is empty: valued at 0)
    EXPECT_DOUBLE_EQ(BasketFigures::amountAt(c, BasketFigures::Automatic, 0, BasketFigures::Buy, 400), 4001.0 - 0.0);
    // Half of the 1,000 shares are found, for 3,000 + 2,002 = 5,002. The walk then stops at the
    // empty ask 3, whose price is 0, so the other 500 add nothing.
    EXPECT_DOUBLE_EQ(BasketFigures::amountAt(c, BasketFigures::Automatic, 0, BasketFigures::Buy, 1000),
                     300 * 10.0 + 200 * 10.01);
    EXPECT_DOUBLE_EQ(BasketFigures::amountAt(c, BasketFigures::Automatic, 0, BasketFigures::Sell, 200), 200 * 9.99);
    // With a chosen level in place of the automatic one, the 100 shares are valued at ask 1, 100 x
    // 10.00.
    EXPECT_DOUBLE_EQ(BasketFigures::amountAt(c, BasketFigures::Ask1, 0, BasketFigures::Buy, 100), 1000.0);
    // Price type 25 gives an amount of 0; there is no fallback to the last price as there is for
    // an empty book.
    EXPECT_DOUBLE_EQ(BasketFigures::amountAt(c, 25, 0, BasketFigures::Buy, 100), 0.0);
    // an empty book: the last price
    Component empty = withSnapshot(stock("000001", 0, 100000, 0, 0, 0, 0));
    EXPECT_DOUBLE_EQ(BasketFigures::amountAt(empty, BasketFigures::Automatic, 0, BasketFigures::Buy, 100), 1000.0);
    // a Shanghai fund counts ten times its quantity
    Component fund = withSnapshot(stock("510001", 1, 10000, 10000, 100000, 9990, 100000));
    // The fund costs 1.00, so 100 x 1.00 x 10 = 1,000. The factor depends on this flag being set.
    fund.isFund = true;
    EXPECT_DOUBLE_EQ(BasketFigures::amountAt(fund, BasketFigures::Automatic, 0, BasketFigures::Buy, 100), 1000.0);
}

// Levels are numbered through the whole book: ask 10 is 1, ask 1 is 10, bid 1 is 12 and bid 10 is
// 21, while 0 stands for the limit-up price. A price between two levels goes to a neighbouring
// one, and the side decides which.
TEST(BasketFiguresTest, LevelOfPlacesAPriceInTheBook)
{
    const std::array<std::uint32_t, 10> asks = {100000, 100100, 100200, 100300, 100400, 100500, 100600, 100700, 100800, 100900};
    const std::array<std::uint32_t, 10> bids = {99900, 99800, 99700, 99600, 99500, 99400, 99300, 99200, 99100, 99000};
    struct Case { std::int64_t price; bool buy; std::uint32_t limitUp; int expected; };
    // A buy at 100150 reaches ask 2 but not ask 3, so it counts as ask 2, number 9. Inside the
    // spread a price joins its own side: 99950 is bid 1 for a buy and ask 1 for a sale. A sale
    // under the last bid stays at bid 10.
    const Case cases[] = {
        {100000, true, 0, 10},      // at ask 1
        {100150, true, 0, 9},       // between ask 2 and ask 3
        {100200, true, 0, 8},       // at ask 3
        {100900, true, 0, 1},       // at ask 10
        {101000, true, 101000, 0},  // beyond ask 10 at the limit-up price
        {101000, true, 0, 1},
        {99950, true, 0, 12},       // below ask 1
        {99950, false, 0, 10},
        {99900, false, 0, 12},      // at bid 1
        {99700, false, 0, 14},      // at bid 3
        {98000, false, 0, 21},      // under bid 10
    };
    for (const Case& c : cases)
        EXPECT_EQ(BasketFigures::levelOf(asks, bids, c.limitUp, c.price, c.buy, 23), c.expected) << c.price;
}

namespace {

// The fund fixture: a Shanghai ETF of 50,000 shares a unit, an estimated cash component of
// 1,000 and three constituents (one at the book, one must-cash, one at the last price).
Inputs fundFixture()
{
    // At last prices the basket is worth 1,000 x 10.00 + 30,000 + 500 x 20.00 + 1,000 cash =
    // 51,000, or 1.02 a share. Changing a quantity or price here changes the expected figures in
    // the tests that use it.
    Inputs in;
    std::strcpy(in.info.head.code, "510901");
    in.info.head.market = 1;
    in.info.head.unit = 50000;
    in.info.head.estimateCash = 1000;
    in.info.components = {listLine("600000", 1000, '1'), listLine("600001", 2000, '2', 30000, 29000),
                          listLine("600002", 500, '3')};
    in.components = {withSnapshot(stock("600000", 1, 100000, 100000, 100000, 99900, 100000)),
                     withSnapshot(stock("600001", 1, 150000, 150000, 100000, 149900, 100000)),
                     withSnapshot(stock("600002", 1, 200000, 200100, 10000, 199900, 10000))};
    in.sides = BasketFigures::sideSettings(UiBasketSet{});
    in.hasEtfSnapshot = true;
    in.etfSnapshot = stock("510901", 1, 10300, 10310, 1000000, 10300, 1000000);
    // The ETF quotes to three decimals, but its prices keep the scale of ten-thousandths: 10300 is
    // 1.03.
    in.etfSnapshot.decimals = 3;
    const std::int32_t iopv = 10250;
    // The estimated value is written straight to byte 384 of the snapshot, so this line depends on
    // the layout of the struct and must follow it if fields move. memcpy avoids alignment and
    // aliasing trouble, and 10250 is expected back as 1.025.
    std::memcpy(reinterpret_cast<char*>(&in.etfSnapshot) + 384, &iopv, sizeof iopv);
    // The rates are per mille. Buying constituents costs 0.3 + 0.02 = 0.32, and selling them costs
    // 0.4 + 0.03 + 1.0 = 1.43.
    double* r = in.shanghaiFees.values;
    r[0] = 0.3;
    r[1] = 0.4;
    r[2] = 0.1;
    r[3] = 0.02;
    r[4] = 0.03;
    r[6] = 1.0;
    r[7] = 0.25;
    r[8] = 0.25;
    r[9] = 0.5;
    r[10] = 0.5;
    r[11] = 0.1;
    r[12] = 0.2;
    in.shenzhenFees.values[0] = 9;   // another exchange's rates must not enter
    return in;
}

} // namespace

// The buy figures describe creation, where the basket is bought and the ETF sold; the sell figures
// describe redemption, where the ETF is bought and the basket sold.
TEST(BasketFiguresTest, FundFiguresAndBothArbitrageEstimatesMatchTheHandComputedFixture)
{
    BasketFigures::FundFigures f;
    ASSERT_TRUE(BasketFigures::computeFund(fundFixture(), f));
    // the must-cash line and the one valued at its last price are not ordered
    EXPECT_EQ(f.buy.orderCount, 1);
    EXPECT_EQ(f.sell.orderCount, 1);
    EXPECT_DOUBLE_EQ(f.buy.orderValue, 10000);
    EXPECT_DOUBLE_EQ(f.sell.orderValue, 9990);
    EXPECT_DOUBLE_EQ(f.buy.basketPrice, 51000.0 / 50000);
    // The sale values the first constituent at bid 1 and takes the redemption amount: 9,990 +
    // 29,000 + 10,000 + 1,000 = 49,990.
    EXPECT_DOUBLE_EQ(f.sell.basketPrice, 49990.0 / 50000);
    EXPECT_DOUBLE_EQ(f.buy.diopv, 51000.0 / 50000);
    // The ETF price of the buy side is its bid, as the created shares are sold there; the sell
    // side uses the ask of 1.031.
    EXPECT_DOUBLE_EQ(f.buy.etfPrice, 1.03);
    EXPECT_DOUBLE_EQ(f.sell.etfPrice, 1.031);
    EXPECT_DOUBLE_EQ(f.buy.currentPrice, 1.03);
    EXPECT_DOUBLE_EQ(f.buy.iopv, 1.025);
    EXPECT_DOUBLE_EQ(f.buy.suspendedValue, 0);
    // 50,000 x 1.03 - 51,000 = 500 before costs. Costs are 25 + 6.4016 + 0.35 + 12.875000625 =
    // 44.626600625, which leaves 455.373399375.
    EXPECT_NEAR(f.buy.arbitrage, 455.373399375, 1e-6);
    // 49,990 - 50,000 x 1.031 = -1,560, less costs of 67.166050625. Both estimates are signed, so
    // a loss is reported as a negative number.
    EXPECT_NEAR(f.sell.arbitrage, -1627.166050625, 1e-6);

    // Entries 0 to 11 break down creation and 12 to 23 redemption. For example 6.0015 is 20,005 x
    // 0.3 per mille and 0.35 is 3,500 shares x 0.1 per mille. The commission on the ETF shares
    // enters the cost but has no entry here.
    const double premium[12] = {0, 1000, 30000, 6.0015, 0.4001, 0, 0, 0, 25, 0.35, 0, 0};
    const double discount[12] = {0, 1000, 29000, 0, 0, 7.994, 0.59955, 19.985, 0, 0, 25, 0.7};
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(f.details[i], premium[i], 1e-9) << "premium " << i;
        EXPECT_NEAR(f.details[12 + i], discount[i], 1e-9) << "discount " << i;
    }

    ASSERT_EQ(f.benefitInfo.size(), 14);
    // The list is read by position: current price, iopv, diopv and suspended value come first,
    // then order count, order value, basket price, ETF price and arbitrage for the buy side, and
    // the same five for the sell side.
    const double expected[14] = {1.03, 1.025, 1.02, 0, 1, 10000, 1.02, 1.03, 455.373399375, 1, 9990, 0.9998, 1.031,
                                 -1627.166050625};
    for (int i = 0; i < 14; ++i)
        EXPECT_NEAR(f.benefitInfo[i].toDouble(), expected[i], 1e-6) << "position " << i;
}

TEST(BasketFiguresTest, TwoUnitsDoubleTheCreationFeeAndTheEtfCommission)
{
    const Inputs in = fundFixture();
    // The first price is what the ETF shares sell for in creation, the second what they cost in
    // redemption.
    const double prices[2] = {1.03, 1.031};
    double profit[2], cost[2], details[24] = {};
    BasketFigures::calculateArbitrage(2, in, prices, false, false, &profit[0], &profit[1], &cost[0], &cost[1], details);
    EXPECT_DOUBLE_EQ(details[8], 50);
    // creation 50 + depth 40,010 x 0.32 per mille + 7,000 shares x 0.1 per mille + the sell
    // commission of the 100,000 ETF shares of two units
    EXPECT_NEAR(cost[0], 50 + 40010 * 0.32 / 1000 + 0.7 + 0.25 * (1.03 + 0.00000005) * 2 * 50000 / 1000, 1e-9);
    // The basket is deducted at 50,000 a unit, with the third constituent at its last price,
    // whereas the fees above are based on 40,010, with that constituent at its ask.
    EXPECT_NEAR(profit[0], 2 * 50000 * 1.03 - (2 * 50000 + 1000 * 2) - cost[0], 1e-6);
    // redemption 50 + the buy commission of 100,000 shares + 7,000 shares x 0.2 per mille + the
    // sell rates 1.43 per mille of the basket sold at its depth
    EXPECT_NEAR(cost[1], 50 + 0.25 * (1.031 + 0.00000005) * 2 * 50000 / 1000 + 1.4 + (2 * 9990 + 2 * 9995) * 1.43 / 1000,
                1e-9);
    // one unit pays half of each
    double one[2];
    BasketFigures::calculateArbitrage(1, in, prices, false, false, nullptr, nullptr, &one[0], &one[1], nullptr);
    // Going from one unit to two adds exactly the cost of one, so these rates carry no fixed part
    // or minimum charge.
    EXPECT_NEAR(cost[0] - one[0], 25 + 20005 * 0.32 / 1000 + 0.35 + 0.25 * (1.03 + 0.00000005) * 50000 / 1000, 1e-9);
    // the null outputs may be left out
    BasketFigures::calculateArbitrage(2, in, prices, false, false, &profit[0], &profit[1], nullptr, nullptr, nullptr);
}

TEST(BasketFiguresTest, FundFigureCasesOfBidsMarksAndLimits)
{
    {
        SCOPED_TRACE("no bid: no premium arbitrage");
        Inputs in = fundFixture();
        // Without a bid the ETF cannot be sold after creation, so that estimate is 0. Redemption
        // buys at the ask and is still estimated.
        in.etfSnapshot.bidPrice[0] = 0;
        BasketFigures::FundFigures f;
        ASSERT_TRUE(BasketFigures::computeFund(in, f));
        EXPECT_EQ(f.buy.arbitrage, 0.0);
        EXPECT_NE(f.sell.arbitrage, 0.0);
    }
    {
        SCOPED_TRACE("marked not traded");
        Inputs in = fundFixture();
        // The mark removes the constituent from the orders but not from the valuation: the basket
        // price and diopv stay at 51,000 / 50,000.
        in.components[0].untraded = true;
        BasketFigures::FundFigures f;
        ASSERT_TRUE(BasketFigures::computeFund(in, f));
        EXPECT_EQ(f.buy.orderCount, 0);
        EXPECT_EQ(f.sell.orderCount, 0);
        EXPECT_DOUBLE_EQ(f.buy.orderValue, 0);
        EXPECT_DOUBLE_EQ(f.sell.orderValue, 0);
        EXPECT_DOUBLE_EQ(f.buy.basketPrice, 51000.0 / 50000);
        EXPECT_DOUBLE_EQ(f.buy.diopv, 51000.0 / 50000);
    }
    {
        SCOPED_TRACE("limit-up with 涨停不卖");
        Inputs in = fundFixture();
        in.sides[1].limitRule = 1;
        // The last price now equals the limit. Both order values drop to 0, on the buy side too,
        // while the buy count stays 1, so count and value must not be derived from each other.
        in.components[0].snapshot.limitUp = 100000;
        BasketFigures::FundFigures f;
        ASSERT_TRUE(BasketFigures::computeFund(in, f));
        EXPECT_EQ(f.buy.orderCount, 1);
        EXPECT_DOUBLE_EQ(f.buy.orderValue, 0);
        EXPECT_DOUBLE_EQ(f.sell.orderValue, 0);
    }
    {
        SCOPED_TRACE("a suspended constituent");
        Inputs in = fundFixture();
        in.units = 2;
        in.components[0].snapshot.status = SNAPSHOT_PHASE_SUSPENDED;
        BasketFigures::FundFigures f;
        ASSERT_TRUE(BasketFigures::computeFund(in, f));
        EXPECT_EQ(f.buy.orderCount, 0);
        // The suspended value covers both units, 2 x 10,000, unlike the basket price, which is per
        // ETF share.
        EXPECT_DOUBLE_EQ(f.buy.suspendedValue, 1000 * 10.0 * 2);
    }
    {
        SCOPED_TRACE("the Shenzhen cross-market basket shows four numbers");
        Inputs in = fundFixture();
        in.info.head.market = 0;
        in.crossMarketBasket = true;
        BasketFigures::FundFigures f;
        ASSERT_TRUE(BasketFigures::computeFund(in, f));
        ASSERT_EQ(f.benefitInfo.size(), 4);
        EXPECT_EQ(f.benefitInfo[0].toInt(), 1);
        EXPECT_DOUBLE_EQ(f.benefitInfo[1].toDouble(), 10000);
        // The same flag on a Shanghai ETF brings back 14 entries, so the short form needs both the
        // flag and the Shenzhen market. Reusing f also shows that the earlier list is replaced and
        // not appended to.
        in.info.head.market = 1;
        ASSERT_TRUE(BasketFigures::computeFund(in, f));
        EXPECT_EQ(f.benefitInfo.size(), 14);
    }
}

TEST(BasketFiguresTest, HongKongConstituentsAreValuedAtTheRateOnceItCame)
{
    Inputs in = fundFixture();
    in.info.head.market = 0;
    in.info.components = {listLine("00700", 100, '1')};
    Component hk;
    hk.hasHkSnapshot = true;
    std::strcpy(hk.hkSnapshot.code, "00700");
    hk.hkSnapshot.market = 8;
    hk.hkSnapshot.last = hk.hkSnapshot.preClose = 3000000;
    hk.hkSnapshot.askPrice[0] = 3002000;
    hk.hkSnapshot.bidPrice[0] = 2998000;
    hk.hkSnapshot.askVolume[0] = hk.hkSnapshot.bidVolume[0] = 10000;
    in.components = {hk};
    BasketFigures::FundFigures f;
    // A rate of 0 means that none has come yet. The constituent is left out of the sums, so diopv
    // holds just the cash, 1,000 / 50,000, and the call still succeeds.
    in.exchangeRate = 0;
    ASSERT_TRUE(BasketFigures::computeFund(in, f));
    EXPECT_DOUBLE_EQ(f.buy.orderValue, 0);
    EXPECT_DOUBLE_EQ(f.buy.diopv, 1000.0 / 50000);
    in.exchangeRate = 0.9;
    ASSERT_TRUE(BasketFigures::computeFund(in, f));
    EXPECT_NEAR(f.buy.orderValue, 100 * 300.2 * 0.9, 1e-6);
    // diopv takes the last price, (27,000 + 1,000) / 50,000 = 0.56, while the order value and the
    // basket price take the ask of 300.20.
    EXPECT_NEAR(f.buy.diopv, (100 * 300.0 * 0.9 + 1000) / 50000, 1e-12);
    EXPECT_NEAR(f.buy.basketPrice, (100 * 300.2 * 0.9 + 1000) / 50000, 1e-12);
}

TEST(BasketFiguresTest, ExchangeRateSlotsKeepTheLastRecordOfEachConnectAndReadWhileWritten)
{
    MarketOperate worker(0);
    // Before any answer the rate reads 0, the same value that the fund figures treat as not yet
    // known.
    EXPECT_EQ(worker.hkExchangeRate(8), 0.0);
    EXPECT_EQ(worker.hkExchangeRate(0), 0.0);
    CTZStockAnsFun0805 answer[4];
    std::memset(answer, 0, sizeof answer);
    answer[0].exchange = 14;
    answer[0].rate = 0.91;
    answer[1].exchange = 13;
    answer[1].rate = 0.92;
    answer[2].exchange = 14;
    answer[2].rate = 0.93;
    answer[3].exchange = 7;
    answer[3].rate = 5.0;
    // Exchange 14 feeds market 8 and exchange 13 feeds markets 0 and 1. The later record for 14
    // replaces 0.91 by 0.93, and the record for exchange 7 shows up in none of the rates read.
    worker.stockHKrateQuery(answer, 4);
    EXPECT_DOUBLE_EQ(worker.hkExchangeRate(8), 0.93);
    EXPECT_DOUBLE_EQ(worker.hkExchangeRate(0), 0.92);
    EXPECT_DOUBLE_EQ(worker.hkExchangeRate(1), 0.92);
    // A null answer is ignored even with a count of 3, and the rates already stored survive.
    worker.stockHKrateQuery(nullptr, 3);
    EXPECT_DOUBLE_EQ(worker.hkExchangeRate(8), 0.93);

    // a reader on another thread sees only whole rates while the slots change
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const double rate = worker.hkExchangeRate(8);
            // 0.93 is allowed because the reader may run before the first write below. Exact
            // comparison works, as the rates are stored and returned without arithmetic.
            if (rate != 0.93 && rate != 0.5 && rate != 1.25)
                ++torn;
        }
    });
    for (int i = 0; i < 20000; ++i) {
        CTZStockAnsFun0805 one;
        std::memset(&one, 0, sizeof one);
        one.exchange = 14;
        one.rate = i % 2 ? 0.5 : 1.25;
        worker.stockHKrateQuery(&one, 1);
    }
    // The flag has to be set before the join, or the reader would loop on and the join would not
    // return. Joining here also ends the thread before the worker it reads is destroyed.
    stop.store(true);
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(BasketFiguresTest, ConstituentsWithoutAPriceLeaveTheBasketPricesAndTheEstimatesUnknown)
{
    // a Hong Kong constituent at a known rate, as the cases below change it
    const auto hongKong = [](std::uint32_t last) {
        Component hk;
        hk.hasHkSnapshot = true;
        std::strcpy(hk.hkSnapshot.code, "00700");
        hk.hkSnapshot.market = 8;
        hk.hkSnapshot.last = hk.hkSnapshot.preClose = last;
        // Ask and bid lie 0.20 either side of the last price, so the value shows which of the
        // three a calculation used.
        hk.hkSnapshot.askPrice[0] = last + 2000;
        hk.hkSnapshot.bidPrice[0] = last - 2000;
        hk.hkSnapshot.askVolume[0] = hk.hkSnapshot.bidVolume[0] = 10000;
        return hk;
    };
    struct Case
    {
        const char* name;
        std::function<void(Inputs&)> setUp;
        // The codes expected in the list of missing prices; an empty list means that the basket
        // figures must be known.
        std::vector<std::string> missing;
    };
    const std::vector<Case> cases = {
        {"every price there", [](Inputs&) {}, {}},
        {"a stock without a quote",
         [](Inputs& in) { in.components[0] = Component{}; },
         {"600000"}},
        {"a stock whose quote has neither a last price nor a close",
         [](Inputs& in) { in.components[2].snapshot.last = in.components[2].snapshot.preClose = 0; },
         {"600002"}},
        {"a must-cash line needs no price",
         [](Inputs& in) { in.components[1] = Component{}; },
         {}},
        {"a Hong Kong stock before the exchange rate came",
         [&](Inputs& in) {
             in.info.components.push_back(listLine("00700", 100, '1'));
             in.components.push_back(hongKong(3000000));
             // The quote is complete, but without a rate it cannot be converted, so the code
             // counts as missing just like one without a quote.
             in.exchangeRate = 0;
         },
         {"00700"}},
        {"a Hong Kong stock at its rate",
         [&](Inputs& in) {
             in.info.components.push_back(listLine("00700", 100, '1'));
             in.components.push_back(hongKong(3000000));
             in.exchangeRate = 0.9;
         },
         {}},
        {"a Hong Kong stock without a quote",
         [&](Inputs& in) {
             in.info.components.push_back(listLine("00700", 100, '7'));
             in.components.push_back(Component{});
             in.exchangeRate = 0.9;
         },
         {"00700"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Inputs in = fundFixture();
        c.setUp(in);
        BasketFigures::FundFigures f;
        // Missing prices do not make computeFund fail: it returns true and marks the affected
        // entries instead.
        ASSERT_TRUE(BasketFigures::computeFund(in, f));
        EXPECT_EQ(f.missing.codes, c.missing);
        ASSERT_EQ(f.benefitInfo.size(), 14);
        // An unknown figure is an invalid QVariant and not a 0, since 0 can be a real value, as
        // the suspended value is here.
        const bool unknown = !c.missing.empty();
        // DIOPV, both basket prices and both estimates; the ETF's own figures stay
        for (int position : {2, 6, 8, 11, 13})
            EXPECT_EQ(f.benefitInfo[position].isValid(), !unknown) << "position " << position;
        for (int position : {0, 1, 3, 4, 5, 7, 9, 10, 12})
            EXPECT_TRUE(f.benefitInfo[position].isValid()) << "position " << position;
        // Starting at -1 shows that calculateArbitrage really writes 0 for an unknown estimate and
        // does not just leave its outputs untouched.
        double premium = -1, discount = -1;
        const double prices[2] = {1.03, 1.031};
        BasketFigures::calculateArbitrage(1, in, prices, false, false, &premium, &discount, nullptr, nullptr, nullptr);
        if (unknown) {
            EXPECT_EQ(premium, 0.0);
            EXPECT_EQ(discount, 0.0);
        } else {
            EXPECT_NE(premium, 0.0);
        }
    }
}

// A partial basket blanks the same five positions as a missing price, but for another reason: the
// list of missing codes stays empty, so the two states can be told apart.
TEST(BasketFiguresTest, APartialBasketShowsItsOrdersButNoBasketPricesNorEstimates)
{
    Inputs in = fundFixture();
    in.partialBasket = true;
    BasketFigures::FundFigures f;
    ASSERT_TRUE(BasketFigures::computeFund(in, f));
    ASSERT_EQ(f.benefitInfo.size(), 14);
    for (int position : {2, 6, 8, 11, 13})
        EXPECT_FALSE(f.benefitInfo[position].isValid()) << "position " << position;
    EXPECT_EQ(f.benefitInfo[4].toInt(), 1) << "the order count stays";
    EXPECT_DOUBLE_EQ(f.benefitInfo[5].toDouble(), 10000) << "and so does the order value";
    EXPECT_TRUE(f.missing.codes.empty()) << "every price is there: the basket trades";
}
