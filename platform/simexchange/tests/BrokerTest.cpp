/*
 * Tests the simulated broker: logins, order matching, cancels, funds and positions, ETF creation
 * and redemption, futures, queries and trade pushes. SetUp holds the price of 600050, lets two
 * seconds pass and logs in, and the test bodies trade through the resulting session. A typical
 * test takes a Snapshot, derives price and quantity from it, places the order and compares the
 * answer and the account's books with figures worked out from that snapshot. The snapshot has to
 * come before the order, since a fill changes the book.
 */
#include "SimFixture.h"

#include "platform/simexchange/PriceRules.h"

#include <cmath>

using namespace sim;

namespace {

// The charge the tests expect on a trade: 0.025 % of the amount, but at least 5.0. The two meet at
// an amount of 20000, so the small 100-share orders below are checked against a flat 5.0.
double commission(double amount)
{
    return std::max(5.0, amount * 0.00025);
}

// Prices are scaled integers, so the price is made a double before the division to keep its
// decimals: 45600 (x10000) for 100 shares gives 456.
double yuan(std::int64_t price, std::int64_t quantity)
{
    return static_cast<double>(price) / kPriceScale * static_cast<double>(quantity);
}

} // namespace

// A logged-in normal account, with 600050 (中国联通, not held by the account) kept still so that its book stays put.
class Broker : public SimFixture
{
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        // The hold is set before time moves, so the two seconds cannot walk the price. A test that
        // resets the exchange has to repeat the hold, the step and the login.
        ex.holdPrice(kCode, kMarketShanghai, true);
        ex.step(2000);
        session = login(kAccountNormal, kAccount, "111111");
    }

    static constexpr const char* kCode = "600050";
    static constexpr const char* kAccount = "880001";
    // Set by SetUp. A refused login answers with session 0, so that value marks the absence of a
    // login.
    SessionId session = 0;
};

TEST_F(Broker, LoginRefusals)
{
    struct LoginCase { int type; const char* account; const char* password; const char* text; };
    // The third row uses a valid account and password with the wrong account type, which shows
    // that the type is checked as well.
    const LoginCase cases[] = {
        {kAccountNormal, "880001", "000000", "账号或密码错误"},
        {kAccountNormal, "999999", "111111", "账号不存在"},
        {kAccountCredit, "880001", "111111", "账户类型不符"},
    };
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.account);
        const BrokerAnswer answer = loginAnswer(c.type, c.account, c.password);
        EXPECT_EQ(answer.result, -1);
        EXPECT_EQ(answer.text, c.text);
        EXPECT_EQ(answer.session, 0u);
    }
    // The forced refusal is used up by one login: the same credentials are refused with the given
    // text first and accepted right after.
    ex.failNextLogin("系统维护中");
    const BrokerAnswer refused = loginAnswer(kAccountOption, "880004", "444444");
    EXPECT_EQ(refused.text, "系统维护中");
    const BrokerAnswer accepted = loginAnswer(kAccountOption, "880004", "444444");
    EXPECT_EQ(accepted.result, 0);
    EXPECT_EQ(accepted.account.type, kAccountOption);
    ASSERT_EQ(accepted.account.shareholders.size(), 2u);
}

TEST_F(Broker, MarketableBuyFillsAtTheBookPriceAndMovesFundsAndPosition)
{
    const Snapshot before = snap(kCode, kMarketShanghai);
    const Funds fundsBefore = funds(kAccount);
    const std::int64_t heldBefore = held(kAccount, kCode, kMarketShanghai);
    // Taking the whole first level and no more keeps the fill at a single price. The limit lies
    // 500 above the ask, so the average price below also proves that the order pays the book's
    // price and not its limit.
    const std::int64_t quantity = before.askVolume[0];   // exactly the best ask level
    const BrokerAnswer answer =
        order(session, limitOrder(kCode, kMarketShanghai, kTradeBuy, before.askPrice[0] + 500, quantity));
    ASSERT_EQ(answer.result, 0) << answer.text;
    EXPECT_EQ(answer.order.status, kOrderFilled);
    EXPECT_EQ(answer.order.filledQty, quantity);
    EXPECT_EQ(answer.order.avgFillPrice, before.askPrice[0]);

    const std::vector<Fill> fills = ex.accountFills(kAccount);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].price, before.askPrice[0]);
    EXPECT_EQ(fills[0].status, kFillNormal);

    const double amount = yuan(before.askPrice[0], quantity);
    const Funds after = funds(kAccount);
    // The cash that leaves the account is the traded amount at the ask plus commission. Nothing
    // may stay frozen after a complete fill, including the gap between the limit and the price
    // paid.
    EXPECT_NEAR(after.balance, fundsBefore.balance - amount - commission(amount), 0.01);
    EXPECT_NEAR(after.frozen, 0, 0.01);
    const Position pos = position(kAccount, kCode, kMarketShanghai);
    EXPECT_EQ(pos.quantity, heldBefore + quantity);
    EXPECT_EQ(pos.available, heldBefore);   // bought today: sellable tomorrow
    EXPECT_EQ(pos.todayBought, quantity);

    // The taken level left the book and the trade went into the feed.
    const Snapshot now = snap(kCode, kMarketShanghai);
    EXPECT_EQ(now.askPrice[0], before.askPrice[1]);
    EXPECT_EQ(now.volume, before.volume + quantity);
    EXPECT_EQ(ex.trades(kCode, kMarketShanghai).back().volume, quantity);
}

// The limit equals the best ask, so the second level is out of reach. With 80000 on offer the
// order would be for 130000: 80000 fill and 50000 rest.
TEST_F(Broker, ALargeOrderFillsPartlyAndRestsTheRest)
{
    const Snapshot before = snap(kCode, kMarketShanghai);
    const std::int64_t quantity = before.askVolume[0] + 50000;
    const BrokerAnswer answer = order(session, limitOrder(kCode, kMarketShanghai, kTradeBuy, before.askPrice[0], quantity));
    ASSERT_EQ(answer.result, 0) << answer.text;
    EXPECT_EQ(answer.order.status, kOrderPartFilled);
    EXPECT_EQ(answer.order.filledQty, before.askVolume[0]);
    // The remainder is frozen at the order's limit, and its commission is worked out on the
    // remainder alone, so the 5.0 minimum applies to it separately from the part already filled.
    const double restAmount = yuan(before.askPrice[0], quantity - before.askVolume[0]);
    EXPECT_NEAR(funds(kAccount).frozen, restAmount + commission(restAmount), 0.01);
}

TEST_F(Broker, ARestingOrderFillsOnlyWhenThePriceCrosses)
{
    const Snapshot before = snap(kCode, kMarketShanghai);
    // Five price steps of 100 below the last price, far enough under the ask for the buy to rest.
    const std::int64_t limit = before.last - 5 * 100;
    const BrokerAnswer answer = order(session, limitOrder(kCode, kMarketShanghai, kTradeBuy, limit, 100));
    ASSERT_EQ(answer.result, 0) << answer.text;
    EXPECT_EQ(answer.order.status, kOrderReported);
    // With the price held, half a minute of trading must leave the order untouched and its money
    // frozen.
    ex.step(30 * 1000);
    ASSERT_EQ(ex.accountOrders(kAccount).back().status, kOrderReported);
    EXPECT_NEAR(funds(kAccount).frozen, yuan(limit, 100) + 5.0, 0.01);

    // The price is put one step below the limit. The order is read again without another step, so
    // the fill has to happen within forcePrice() itself.
    ASSERT_TRUE(ex.forcePrice(kCode, kMarketShanghai, limit - 100));
    const Order filled = ex.accountOrders(kAccount).back();
    EXPECT_EQ(filled.status, kOrderFilled);
    EXPECT_EQ(filled.avgFillPrice, limit);   // it fills at its own price
    EXPECT_NEAR(funds(kAccount).frozen, 0, 0.01);
}

// Checks a rule on a moving price: as long as the sell is still resting after a step, the best bid
// must be below its limit. The test needs the price to reach the limit within the 3600 one-second
// steps; otherwise the check for the filled status fails.
TEST_F(Broker, ARestingSellFillsWhenTheWalkRisesThroughIt)
{
    // SetUp holds 600050 alone, so another instrument is needed for a price that moves.
    const char* code = "600000";   // held by the account, walking freely
    const Snapshot before = snap(code, kMarketShanghai);
    const std::int64_t limit = before.last + 100;
    const BrokerAnswer placed = order(session, limitOrder(code, kMarketShanghai, kTradeSell, limit, 100));
    ASSERT_EQ(placed.result, 0) << placed.text;
    EXPECT_EQ(placed.order.status, kOrderReported) << "the bid is below the limit: the sell rests";
    for (int i = 0; i < 3600 && ex.accountOrders(kAccount).back().status == kOrderReported; ++i) {
        ex.step(1000);
        const Snapshot s = snap(code, kMarketShanghai);
        // The status is read again because the step may just have filled the order, and the rule
        // on the bid applies to a resting order only.
        if (ex.accountOrders(kAccount).back().status == kOrderReported) {
            ASSERT_LT(s.bidPrice[0], limit) << "the bid crossed without a fill";
        }
    }
    const Order filled = ex.accountOrders(kAccount).back();
    EXPECT_EQ(filled.status, kOrderFilled);
    // The comparison is not for equality, as a bid that jumps past the limit may give the seller a
    // better price.
    EXPECT_GE(filled.avgFillPrice, limit) << "a sell never fills below its limit";
    int fillsOfOrder = 0;
    for (const Fill& f : ex.accountFills(kAccount)) {
        // Fills are matched by order number, so a fill of another order in the account would not
        // be counted.
        if (f.orderNo != placed.orderNo)
            continue;
        ++fillsOfOrder;
        EXPECT_GE(f.price, limit);
    }
    EXPECT_GT(fillsOfOrder, 0);
}

// Covers a cancel in four states: resting, already cancelled, filled and unknown. The last three
// are refused, each with its own text.
TEST_F(Broker, CancelOfARestingOrderSucceedsAndOfAFilledOneFails)
{
    const Snapshot s = snap(kCode, kMarketShanghai);
    const BrokerAnswer resting = order(session, limitOrder(kCode, kMarketShanghai, kTradeBuy, s.last - 1000, 200));
    ASSERT_EQ(resting.result, 0);
    const BrokerAnswer cancelled = cancel(session, resting.orderNo);
    ASSERT_EQ(cancelled.result, 0) << cancelled.text;
    EXPECT_EQ(cancelled.order.status, kOrderCancelled);
    EXPECT_EQ(cancelled.order.cancelledQty, 200);
    EXPECT_NEAR(funds(kAccount).frozen, 0, 0.01);
    // A successful cancel also leaves a record in the list of fills, marked kFillCancel, so code
    // that goes through fills has to look at the status before adding up quantities.
    EXPECT_EQ(ex.accountFills(kAccount).back().status, kFillCancel);

    const BrokerAnswer again = cancel(session, resting.orderNo);
    EXPECT_EQ(again.result, -1);
    EXPECT_EQ(again.text, "该委托已撤单");

    // The snapshot from the start still serves here: the price is held, and the cancelled buy
    // rested below the market without taking any of the ask side.
    const BrokerAnswer filled = order(session, limitOrder(kCode, kMarketShanghai, kTradeBuy, s.askPrice[0], 100));
    ASSERT_EQ(filled.order.status, kOrderFilled);
    const BrokerAnswer refused = cancel(session, filled.orderNo);
    EXPECT_EQ(refused.result, -1);
    EXPECT_EQ(refused.text, "该委托已全部成交，不能撤单");
    EXPECT_EQ(cancel(session, 9999).text, "委托不存在");
}

TEST_F(Broker, CancelOfASellGivesTheSharesBack)
{
    const std::int64_t available = position(kAccount, "600000", kMarketShanghai).available;
    const Snapshot s = snap("600000", kMarketShanghai);
    // Selling at the upper limit price keeps the order resting as long as no bid stands that high.
    // The shares must leave the available quantity as soon as the order is placed, before any
    // fill, and return in full on the cancel.
    const BrokerAnswer sell = order(session, limitOrder("600000", kMarketShanghai, kTradeSell, s.limitUp, 1000));
    ASSERT_EQ(sell.result, 0) << sell.text;
    EXPECT_EQ(position(kAccount, "600000", kMarketShanghai).available, available - 1000);
    ASSERT_EQ(cancel(session, sell.orderNo).result, 0);
    EXPECT_EQ(position(kAccount, "600000", kMarketShanghai).available, available);
}

TEST_F(Broker, MarketPriceTypesTakeTheBookAsTheyShould)
{
    // quantity = the volume of the first `levels` ask levels + extra; filled = the volume of `filledLevels` levels.
    struct TypeCase { int priceType; int levels; std::int64_t extra; char status; int filledLevels; };
    // An extra of 100 asks for more than the listed levels hold, which shows what each type does
    // with the rest. Fill-or-kill takes nothing when ten levels fall short, and everything when
    // three suffice. The two best-five types take five levels, then cancel the rest or leave it
    // resting. The opponent-best type takes one level and rests. The own-best type has zero
    // levels, so it asks for just 100 shares, which rest on the bid side.
    const TypeCase cases[] = {
        {kPriceFok, 10, 100, kOrderCancelled, 0},
        {kPriceFok, 3, 0, kOrderFilled, 3},
        {kPriceBestFiveCancel, 5, 100, kOrderPartCancelled, 5},
        {kPriceBestFiveLimit, 5, 100, kOrderPartFilled, 5},
        {kPriceOpponentBest, 1, 100, kOrderPartFilled, 1},
        {kPriceOwnBest, 0, 100, kOrderReported, 0},
    };
    // Read once before the loop, so every case starts from the same price even if the fills of an
    // earlier case moved the last price.
    const std::int64_t last = snap(kCode, kMarketShanghai).last;
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.priceType);
        ex.forcePrice(kCode, kMarketShanghai, last);   // a fresh book for each case
        const Snapshot book = snap(kCode, kMarketShanghai);
        // Adds up the first ask levels of this case's book, captured before the order. With 0
        // levels the sum is 0, which the own-best and failing fill-or-kill rows rely on.
        auto volume = [&](int levels) {
            std::int64_t total = 0;
            for (int i = 0; i < levels; ++i)
                total += book.askVolume[i];
            return total;
        };
        // The limit price stays 0 because the price type decides the price; the checks below read
        // back the one the broker chose.
        OrderRequest r = limitOrder(kCode, kMarketShanghai, kTradeBuy, 0, volume(c.levels) + c.extra);
        r.priceType = c.priceType;
        const BrokerAnswer answer = order(session, r);
        ASSERT_EQ(answer.result, 0) << answer.text;
        EXPECT_EQ(answer.order.status, c.status);
        EXPECT_EQ(answer.order.filledQty, volume(c.filledLevels));
        if (c.priceType == kPriceOwnBest) {
            EXPECT_EQ(answer.order.price, book.bidPrice[0]);
        } else if (c.priceType == kPriceOpponentBest) {
            EXPECT_EQ(answer.order.price, book.askPrice[0]);   // the rest rests at the price it met
        } else if (c.priceType == kPriceBestFiveLimit) {
            EXPECT_EQ(answer.order.price, book.askPrice[4]);
        }
        // Whatever still rests is withdrawn, so that it cannot trade in the next case and the
        // check after the loop finds no money frozen.
        if (answer.order.cancellable()) {
            ASSERT_EQ(cancel(session, answer.orderNo).result, 0);
        }
    }
    EXPECT_NEAR(funds(kAccount).frozen, 0, 0.01);
}

TEST_F(Broker, ImmediateOrCancelFillsWhatTheBookHas)
{
    const Snapshot s = snap(kCode, kMarketShanghai);
    std::int64_t book = 0;
    for (int i = 0; i < 10; ++i)
        book += s.askVolume[i];
    // Asks for 300 shares more than the ten levels hold. Unlike fill-or-kill, this type keeps what
    // it got: the ten levels fill, and exactly the 300 are cancelled with their money released.
    OrderRequest r = limitOrder(kCode, kMarketShanghai, kTradeBuy, 0, book + 300);
    r.priceType = kPriceIoc;
    const BrokerAnswer answer = order(session, r);
    ASSERT_EQ(answer.result, 0);
    EXPECT_EQ(answer.order.status, kOrderPartCancelled);
    EXPECT_EQ(answer.order.filledQty, book);
    EXPECT_EQ(answer.order.cancelledQty, 300);
    EXPECT_NEAR(funds(kAccount).frozen, 0, 0.01);
}

TEST_F(Broker, OrdersThatBreakTheRulesAreRefusedWithTheirText)
{
    const Snapshot s = snap(kCode, kMarketShanghai);
    const Snapshot star = snap("688981", kMarketShanghai);
    struct RuleCase { OrderRequest request; const char* text; };
    // Prices come from current snapshots, so the rows stay valid when the reference data changes.
    // The first price is one step above the upper limit, and the second is 5 off the 100 grid. The
    // sell of 600050 relies on the account not holding it, and 000001 in this market is an index.
    const RuleCase cases[] = {
        {limitOrder(kCode, 1, kTradeBuy, s.limitUp + 100, 100), "委托价格超出涨跌停限制"},
        {limitOrder(kCode, 1, kTradeBuy, s.last + 5, 100), "委托价格不是最小价位变动的整数倍"},
        {limitOrder(kCode, 1, kTradeBuy, s.last, 150), "买入数量必须为100的整数倍"},
        {limitOrder(kCode, 1, kTradeBuy, s.last, 0), "委托数量不正确"},
        {limitOrder("688981", 1, kTradeBuy, star.last, 100), "科创板买入数量不能少于200股"},
        {limitOrder("600606", 1, kTradeBuy, snap("600606", 1).last, 100), "证券停牌，不能交易"},
        {limitOrder("IF2406", 2, kTradeBuy, snap("IF2406", 2).last, 1), "该账户不能交易此市场"},
        {limitOrder("600519", 1, kTradeBuy, snap("600519", 1).last, 100000), "可用资金不足"},
        {limitOrder(kCode, 1, kTradeSell, s.last, 100), "可用股份不足"},
        {limitOrder("123456", 1, kTradeBuy, 100000, 100), "证券代码不存在"},
        {limitOrder("000001", 1, kTradeBuy, 100000, 100), "指数不能交易"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.text);
        const BrokerAnswer answer = order(session, c.request);
        EXPECT_EQ(answer.result, -1);
        EXPECT_EQ(answer.text, c.text);
    }
    // Refused orders must leave no entry in the account. This has to be checked before the
    // accepted order below, which would add one.
    EXPECT_TRUE(ex.accountOrders(kAccount).empty());
    // A STAR buy of 201 shares is fine: above 200 the step is one share.
    EXPECT_EQ(order(session, limitOrder("688981", 1, kTradeBuy, star.last, 201)).result, 0);
}

TEST_F(Broker, SharesBoughtTodayAreNotSellableUntilTomorrow)
{
    SimSettings settings;
    settings.deterministic = true;
    settings.stepMs = 60 * 1000;   // a day passes in this test; its minutes need not all be walked
    // The reset replaces the exchange state that SetUp prepared, so the hold, the first step and
    // the login are done again with the new settings.
    resetWith(settings);
    ex.holdPrice(kCode, kMarketShanghai, true);
    ex.step(60 * 1000);
    session = login(kAccountNormal, kAccount, "111111");
    const Snapshot s = snap(kCode, kMarketShanghai);
    // The buy has to fill at once, since the refusal on the next line is about shares that are
    // owned but were bought today.
    ASSERT_EQ(order(session, limitOrder(kCode, 1, kTradeBuy, s.askPrice[0], 100)).order.status, kOrderFilled);
    EXPECT_EQ(order(session, limitOrder(kCode, 1, kTradeSell, s.bidPrice[0], 100)).text, "可用股份不足");
    // The argument is a clock time in hhmmssmmm form, here 23:59:59.000, so the day has closed but
    // the date has not changed yet.
    ex.stepTo(235959000);
    // Taken before midnight, because the next day's previous close and price limits are checked
    // against this close.
    const Snapshot evening = snap(kCode, kMarketShanghai);
    EXPECT_EQ(evening.close, evening.last);   // our own fill made the last trade of the day
    // Counted from 23:59:59 this reaches 9:30:59, by which time continuous trading has begun and
    // the sell below can fill.
    ex.step(9 * 3600 * 1000 + 31 * 60 * 1000);   // next day, 9:31
    EXPECT_EQ(ex.date(), 20240604);
    EXPECT_EQ(position(kAccount, kCode, 1).available, 100);
    // The list of orders covers the current day, so yesterday's buy is gone while its shares
    // remain.
    EXPECT_TRUE(ex.accountOrders(kAccount).empty());
    const Snapshot next = snap(kCode, kMarketShanghai);
    EXPECT_EQ(next.prevClose, evening.close);
    // The limit is 10 % above the previous close, rounded to the price step of 100: a close of
    // 45000 gives 49500.
    EXPECT_EQ(next.limitUp, PriceRules::roundToStep(static_cast<double>(evening.close) * 1.1, 100));
    EXPECT_EQ(order(session, limitOrder(kCode, 1, kTradeSell, next.bidPrice[0], 100)).order.status, kOrderFilled);
}

// Creates one unit and redeems it again, comparing every component, the ETF holding and the cash
// after each half. The account must hold enough of each component that is delivered in shares; the
// loop below stops the test if it does not.
TEST_F(Broker, EtfCreationConsumesTheBasketAndRedemptionGivesItBack)
{
    EtfBasket etf;
    ASSERT_TRUE(ex.findEtf("510050", kMarketShanghai, etf));
    std::map<std::string, std::int64_t> before;
    double mustCash = 0;
    for (const EtfComponent& c : etf.components) {
        before[c.code] = held(kAccount, c.code, c.market);
        // Cash-only components are not delivered as shares: their creation amount is collected
        // here and expected to leave the cash balance instead.
        if (c.cashOnly())
            mustCash += c.creationAmount;
        else {
            ASSERT_GE(before[c.code], c.quantity) << c.code;
        }
    }
    const std::int64_t etfBefore = held(kAccount, "510050", kMarketShanghai);
    const double cashBefore = funds(kAccount).balance;

    // The quantity is a single creation unit, so component quantities and cash amounts can be
    // compared without multiplying.
    OrderRequest create = limitOrder("510050", kMarketShanghai, kTradeEtfCreate, 0, etf.creationUnit);
    const BrokerAnswer created = order(session, create);
    ASSERT_EQ(created.result, 0) << created.text;
    EXPECT_EQ(created.order.status, kOrderFilled);
    for (const EtfComponent& c : etf.components)
        EXPECT_EQ(held(kAccount, c.code, c.market), before[c.code] - (c.cashOnly() ? 0 : c.quantity)) << c.code;
    EXPECT_EQ(held(kAccount, "510050", kMarketShanghai), etfBefore + etf.creationUnit);
    // The cash paid is the estimated cash plus the amounts for the cash-only components, with no
    // commission on top.
    EXPECT_NEAR(funds(kAccount).balance, cashBefore - etf.estimatedCash - mustCash, 0.01);

    OrderRequest redeem = create;
    redeem.tradeType = kTradeEtfRedeem;
    const BrokerAnswer redeemed = order(session, redeem);
    ASSERT_EQ(redeemed.result, 0) << redeemed.text;
    for (const EtfComponent& c : etf.components)
        EXPECT_EQ(held(kAccount, c.code, c.market), before[c.code]) << c.code;
    EXPECT_EQ(held(kAccount, "510050", kMarketShanghai), etfBefore);
    double mustBack = 0;
    for (const EtfComponent& c : etf.components)
        if (c.cashOnly())
            mustBack += c.redemptionAmount;
    // The estimated cash is paid on creation and returned on redemption, so it drops out. With
    // 1000 estimated, 5000 paid and 4800 given back for cash-only components, the balance goes
    // down 6000 and up 5800, ending 200 lower.
    EXPECT_NEAR(funds(kAccount).balance, cashBefore - mustCash + mustBack, 0.01);
}

TEST_F(Broker, EtfCreationRefusals)
{
    EtfBasket etf;
    ASSERT_TRUE(ex.findEtf("510300", kMarketShanghai, etf));
    // Half a unit cannot be a multiple of the unit, so the quantity alone is reason enough to
    // refuse the order.
    EXPECT_EQ(order(session, limitOrder("510300", 1, kTradeCrossCreate, 0, etf.creationUnit / 2)).text,
              "申赎数量必须是最小申赎单位的整数倍");
    // The credit account holds nothing of the basket; a forbidden component cannot be paid in cash.
    const SessionId credit = login(kAccountCredit, "880002", "222222");
    // The loop keeps the last component flagged kCashForbidden, and the expected text names that
    // code. With several such components the result would depend on the order in which the broker
    // checks them.
    std::string forbidden;
    for (const EtfComponent& c : etf.components)
        if (c.cashFlag == kCashForbidden)
            forbidden = c.code;
    // The creation is ordered under 510301, while the basket was looked up, and the redemption
    // below is ordered, under 510300.
    EXPECT_EQ(order(credit, limitOrder("510301", 1, kTradeCrossCreate, 0, etf.creationUnit)).text,
              "成分股[" + forbidden + "]可用数量不足，不能申购");
    EXPECT_EQ(order(credit, limitOrder("510300", 1, kTradeCrossRedeem, 0, etf.creationUnit)).text, "ETF可用份额不足");
}

TEST_F(Broker, FuturesOpenAndCloseMoveMarginAndProfit)
{
    const SessionId futures = login(kAccountFutures, "880003", "333333");
    // SetUp held another instrument, so the contract's price is held here to keep the market from
    // moving between opening and closing.
    ex.holdPrice("IF2406", kMarketCffex, true);
    const Snapshot s = snap("IF2406", kMarketCffex);
    const Funds before = funds("880003");
    // The account may already hold contracts, so the position is compared with its starting value
    // and not with zero.
    const std::int64_t longBefore = held("880003", "IF2406", kMarketCffex);
    OrderRequest open = limitOrder("IF2406", kMarketCffex, kTradeBuy, s.askPrice[0], 1);
    const BrokerAnswer opened = order(futures, open);
    ASSERT_EQ(opened.result, 0) << opened.text;
    ASSERT_EQ(opened.order.status, kOrderFilled);
    EXPECT_EQ(held("880003", "IF2406", kMarketCffex), longBefore + 1);
    const Funds after = funds("880003");
    EXPECT_GT(after.margin, before.margin);
    EXPECT_LT(after.available, before.available);

    // The bid is read again after the opening trade instead of being taken from the first
    // snapshot, so the closing sell is priced at the current book.
    OrderRequest close = limitOrder("IF2406", kMarketCffex, kTradeSell, snap("IF2406", kMarketCffex).bidPrice[0], 1);
    // The offset turns the sell into a close of the long position; with it the holding must return
    // to its starting value.
    close.offset = kOffsetClose;
    const BrokerAnswer closed = order(futures, close);
    ASSERT_EQ(closed.result, 0) << closed.text;
    EXPECT_EQ(held("880003", "IF2406", kMarketCffex), longBefore);
    // Only a nonzero result is required, since the exact profit also depends on the cost of
    // contracts held before the test.
    EXPECT_NE(funds("880003").closeProfit, 0.0);

    // Copying the closing order leaves the quantity as the one difference, so the refusal must
    // come from 100 exceeding the contracts held.
    OrderRequest tooMany = close;
    tooMany.quantity = 100;
    EXPECT_EQ(order(futures, tooMany).text, "可平仓数量不足");
}

TEST_F(Broker, QueriesAnswerFromTheBooks)
{
    const Snapshot s = snap(kCode, kMarketShanghai);
    // The first buy meets the ask and fills; the second lies 1000 below the last price and rests.
    // Hence two orders, one cancellable order and one fill in the queries that follow.
    order(session, limitOrder(kCode, 1, kTradeBuy, s.askPrice[0], 100));
    order(session, limitOrder(kCode, 1, kTradeBuy, s.last - 1000, 100));
    const BrokerAnswer orders = await([&](auto cb) { return ex.query(session, RequestKind::QueryOrders, cb); });
    EXPECT_EQ(orders.orders.size(), 2u);
    const BrokerAnswer cancellable = await([&](auto cb) { return ex.query(session, RequestKind::QueryCancellable, cb); });
    ASSERT_EQ(cancellable.orders.size(), 1u);
    EXPECT_EQ(cancellable.orders[0].status, kOrderReported);
    const BrokerAnswer fills = await([&](auto cb) { return ex.query(session, RequestKind::QueryFills, cb); });
    EXPECT_EQ(fills.fills.size(), 1u);
    const BrokerAnswer money = await([&](auto cb) { return ex.query(session, RequestKind::QueryFunds, cb); });
    ASSERT_EQ(money.funds.size(), 1u);
    // Total assets must equal cash plus market value within a single answer, so the check does not
    // depend on any earlier reading.
    EXPECT_NEAR(money.funds[0].totalAssets, money.funds[0].balance + money.funds[0].marketValue, 0.01);
    const BrokerAnswer holdings = await([&](auto cb) { return ex.query(session, RequestKind::QueryPositions, cb); });
    EXPECT_GT(holdings.positions.size(), 10u);
    const BrokerAnswer holders = await([&](auto cb) { return ex.query(session, RequestKind::QueryShareholders, cb); });
    // The checks below go by position in the list, so the order in which the holder accounts are
    // returned matters here.
    ASSERT_EQ(holders.shareholders.size(), 4u);
    // Sz, Sh and both Hong Kong connects, each on its own exchange.
    EXPECT_EQ(holders.shareholders[2].exchange, kExchangeHkConnect);
    EXPECT_EQ(holders.shareholders[3].exchange, kExchangeSzHkConnect);
    EXPECT_EQ(holders.shareholders[3].market, kMarketHongKong);
}

TEST_F(Broker, PushesFollowOrderChangesAfterTheAnswerDelay)
{
    std::vector<TradePush> pushes;
    // Subscribed before the order is placed, so that both of its pushes are collected.
    ex.subscribeTrade(session, [&](const TradePush& p) { pushes.push_back(p); });
    const Snapshot s = snap(kCode, kMarketShanghai);
    order(session, limitOrder(kCode, 1, kTradeBuy, s.askPrice[0], 100));
    // Stops one millisecond short of the delay; the next step of 1 ms reaches 20 and must deliver
    // both pushes, the order change ahead of the fill.
    ex.step(19);
    EXPECT_TRUE(pushes.empty()) << "pushes come 20 ms after the change";
    ex.step(1);
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[0].kind, TradePush::Kind::OrderChanged);
    EXPECT_EQ(pushes[1].kind, TradePush::Kind::Filled);
    EXPECT_EQ(pushes[1].fill.quantity, 100);
    EXPECT_EQ(pushes[1].session, session);
}
