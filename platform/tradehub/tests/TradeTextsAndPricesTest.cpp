/*
 * Checks the price, order-splitting and text helpers of CTZ_MarketManager and CTZ_TradeManager
 * against small snapshots and order requests built in memory. book() and hkBook() make the order
 * books and request() makes an order; the tests pass these to static functions and compare the
 * results with fixed numbers. Prices are integers in ten-thousandths, so 100000 is 10.00 and a
 * tick of 0.01 is 100. A price of 0 means that there is none, and -1 marks a refused call. Order
 * arrays are plain new[] memory, so the splitting and allocation tests also settle who owns an
 * array after a call.
 */
#include "include/HKStockSnapshotRecords.h"
#include "include/SnapshotRecords.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/tradehub/TradeTypes.h"
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A book around 10.00: asks 10.01 .. 10.05 of 100, 200, 300, 400, 500; bids 9.99 .. 9.95 the same.
CTZDCM_struStockMarketData book(int decimals = 2)
{
    // Zeroing comes first because only five levels are filled below. The deeper levels, which the
    // cases read as ask 10 and bid 10, stay 0 and so count as empty.
    CTZDCM_struStockMarketData s;
    std::memset(&s, 0, sizeof s);
    std::strcpy(s.code, "600000");
    s.market = 1;
    s.decimals = decimals;
    s.preClose = 100000;
    s.last = 100000;
    s.limitUp = 110000;
    s.limitDown = 90000;
    // One tick in ten-thousandths: 10 is 0.001 at three decimals, 100 is 0.01 otherwise. The first
    // ask is therefore 100010 with three decimals and 100100 with two.
    const std::uint32_t step = decimals == 3 ? 10 : 100;
    for (int i = 0; i < 5; ++i) {
        s.askPrice[i] = 100000 + step * static_cast<std::uint32_t>(i + 1);
        s.askVolume[i] = 100 * (i + 1);
        s.bidPrice[i] = 100000 - step * static_cast<std::uint32_t>(i + 1);
        s.bidVolume[i] = 100 * (i + 1);
    }
    return s;
}

// Fixes the last two arguments at 0.0 and 0, so that the cases vary only type, ticks, direction
// and quantity. The defaults describe a buy without an offset.
std::int64_t price(const CTZDCM_struStockMarketData& s, int type, int ticks = 0, int direction = 1,
                   std::int64_t quantity = 0)
{
    return CTZ_MarketManager::GetStockMarketPrice(&s, type, ticks, direction, quantity, 0.0, 0);
}

TEST(StockMarketPrice, EveryLevelOfTheBook)
{
    const CTZDCM_struStockMarketData s = book();
    struct Case
    {
        int type;
        std::int64_t expected;
    };
    // Ask types count down towards the best price and bid types count up away from it: ask n is 11
    // - n and bid n is 11 + n, so ask 5 is 6 and bid 5 is 16. Unknown types, here -1 and 27, give
    // 0 just as an empty level does, so the result alone can't tell the two apart.
    const Case cases[] = {
        {PRICETYPE_LIMITUP, 110000}, {1, 0} /* ask 10: empty */, {6, 100500} /* ask 5 */, {10, 100100} /* ask 1 */,
        {PRICETYPE_LAST, 100000},     {12, 99900} /* bid 1 */,    {16, 99500} /* bid 5 */,   {21, 0} /* bid 10 */,
        {22, 90000},                  {PRICETYPE_LIMITDOWN, 90000}, {-1, 0},                 {27, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(price(s, c.type), c.expected) << "type " << c.type;
    // The table above leaves the direction at its default, and this kind changes sides with it, so
    // both directions are asked for separately.
    EXPECT_EQ(price(s, PRICETYPE_OPPOSITE, 0, 1), 100100) << "a buy takes the ask";
    EXPECT_EQ(price(s, PRICETYPE_OPPOSITE, 0, 2), 99900) << "a sell takes the bid";
    EXPECT_EQ(CTZ_MarketManager::GetStockMarketPrice(nullptr, 11, 0, 1, 0, 0.0, 0), 0);
}

// Every kind the order windows pass, for a buy and a sell, with offsets of one and five ticks.
TEST(StockMarketPrice, KindsAndOffsetsForBothDirections)
{
    const CTZDCM_struStockMarketData s = book();
    struct Case
    {
        int type;
        int direction;     // 1 buy, 2 sell
        int ticks;
        std::int64_t quantity;
        std::int64_t expected;
    };
    // The offset is added to the base price and the sum is held between 90000 and 110000. An
    // automatic buy of 250 needs 100 + 200 shares, which ends at ask two, 100200, and one tick
    // more gives 100300. A limit-down sell at -1 would be 89900 and comes back as 90000. The sign
    // of the offset is taken as given: it isn't turned round for a sell.
    const Case cases[] = {
        {PRICETYPE_LIMITUP, 1, 0, 100, 110000},   {PRICETYPE_LIMITUP, 2, -1, 100, 109900},
        {10, 1, 1, 100, 100200},                  {10, 2, -5, 100, 99600},     // ask one
        {6, 1, 5, 100, 101000},                   {6, 2, 0, 100, 100500},      // ask five
        {PRICETYPE_LAST, 1, 5, 100, 100500},      {PRICETYPE_LAST, 2, -5, 100, 99500},
        {12, 1, -1, 100, 99800},                  {12, 2, 1, 100, 100000},     // bid one
        {16, 2, -5, 100, 99000},                                               // bid five
        {22, 1, 5, 100, 90500},                   {22, 2, -1, 100, 90000},     // limit-down, clamped
        {PRICETYPE_AUTO, 1, 1, 250, 100300},      {PRICETYPE_AUTO, 2, -1, 250, 99700},
        {PRICETYPE_LIMITDOWN, 1, 0, 100, 90000},  {PRICETYPE_LIMITDOWN, 2, 5, 100, 90500},
        {PRICETYPE_OPPOSITE, 1, 5, 100, 100600},  {PRICETYPE_OPPOSITE, 2, -5, 100, 99400},
        {PRICETYPE_OPPOSITE, 1, -1, 100, 100000}, {PRICETYPE_OPPOSITE, 2, 1, 100, 100000},
        {PRICETYPE_BOARD, 1, 0, 100, 100000},     {PRICETYPE_BOARD, 2, 1, 100, 100100},
        {PRICETYPE_LIMITUP, 1, 5, 100, 110000},   {PRICETYPE_LIMITDOWN, 2, -5, 100, 90000},  // clamped
        {1, 1, 1, 100, 0},                        {21, 2, -5, 100, 0},         // empty levels
    };
    for (const Case& c : cases)
        EXPECT_EQ(price(s, c.type, c.ticks, c.direction, c.quantity), c.expected)
            << "type " << c.type << " direction " << c.direction << " ticks " << c.ticks;

    // A last price of 0 means no trade yet. The board kind then falls back to preClose, while the
    // last-price kind reports 0 and leaves the choice to the caller.
    CTZDCM_struStockMarketData untraded = book();
    untraded.last = 0;
    EXPECT_EQ(price(untraded, PRICETYPE_BOARD), 100000) << "before the first trade: the previous close";
    EXPECT_EQ(price(untraded, PRICETYPE_LAST), 0);
}

TEST(StockMarketPrice, TicksAtTwoAndThreeDecimalsAndClamping)
{
    // Five ticks are worth 500 at two decimals and 50 at three, so the same 100000 becomes 100500
    // here and 100050 further down. The tick follows the snapshot's decimals, not the size of the
    // price.
    const CTZDCM_struStockMarketData two = book(2);
    EXPECT_EQ(price(two, PRICETYPE_LAST, 5), 100500);
    EXPECT_EQ(price(two, PRICETYPE_LAST, -2), 99800);
    EXPECT_EQ(price(two, PRICETYPE_LIMITUP, 1), 110000) << "kept at the limit-up price";
    EXPECT_EQ(price(two, PRICETYPE_LIMITDOWN, -20), 90000) << "kept at the limit-down price";
    // If 0 were treated as a price, twenty ticks would make it 2000 and the clamp would lift that
    // to 90000. An empty level has to be noticed before offset and limits are applied.
    EXPECT_EQ(price(two, 1, 20), 0) << "an empty level stays without a price";
    const CTZDCM_struStockMarketData three = book(3);
    EXPECT_EQ(price(three, PRICETYPE_LAST, 5), 100050);
    EXPECT_EQ(price(three, 10, -1), 100000) << "ask 1 at 10.001 one tick down";
    // The base lies inside the limits and only the offset crosses them: 109900 plus ten ticks is
    // 110900, which is cut back to 110000.
    CTZDCM_struStockMarketData near = book(2);
    near.last = 109900;
    EXPECT_EQ(price(near, PRICETYPE_LAST, 10), 110000);
}

TEST(StockMarketPrice, AutomaticLevelCoversTheQuantity)
{
    const CTZDCM_struStockMarketData s = book();
    struct Case
    {
        int direction;
        std::int64_t quantity;
        std::int64_t expected;
    };
    // Volumes are added from the best level outwards until they reach the quantity, and the level
    // that gets there sets the price. Exactly 600 still stops at ask three, while 601 needs ask
    // four. One side holds 1500 shares in all, so 99999 runs out and takes the fifth level instead
    // of giving 0.
    const Case cases[] = {
        {1, 50, 100100},    // inside the first ask level
        {1, 100, 100100},   // exactly the first level
        {1, 600, 100300},   // 100 + 200 + 300: three levels
        {1, 601, 100400},
        {1, 99999, 100500}, // beyond the book: the deepest ask
        {2, 250, 99800},    // sells walk the bids
        {2, 99999, 99500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(price(s, PRICETYPE_AUTO, 0, c.direction, c.quantity), c.expected)
            << c.direction << " " << c.quantity;
    // Only the prices are cleared and the volumes stay, so a level must count as empty by its
    // price even when it shows shares.
    CTZDCM_struStockMarketData empty = book();
    std::memset(empty.askPrice, 0, sizeof empty.askPrice);
    EXPECT_EQ(price(empty, PRICETYPE_AUTO, 0, 1, 100), 0) << "no asks, no price";
    // 600 shares end at ask three, 100300, and two ticks more make 100500.
    EXPECT_EQ(price(s, PRICETYPE_AUTO, 2, 1, 600), 100500) << "the offset applies to the automatic level";
}

TEST(StockMarketPrice, StatusOfTheSnapshot)
{
    struct Case
    {
        const char* what;
        int status;
        std::uint32_t last;
        int expected;
    };
    // The last row matters most for changes: a last price of 0 lies below the limit-down price of
    // 90000, yet the status must stay normal, so 0 must not be compared with the limits as if it
    // were a trade.
    const Case cases[] = {
        {"trading", 'T', 100000, PRICESTATUS_NORMAL},
        {"suspended", 'S', 100000, PRICESTATUS_SUSPENDED},
        {"at limit-up", 'T', 110000, PRICESTATUS_LIMITUP},
        {"at limit-down", 'T', 90000, PRICESTATUS_LIMITDOWN},
        {"no trade yet", 'O', 0, PRICESTATUS_NORMAL},
    };
    for (const Case& c : cases) {
        CTZDCM_struStockMarketData s = book();
        s.status = c.status;
        s.last = c.last;
        EXPECT_EQ(CTZ_MarketManager::GetStockMarketStatus(&s), c.expected) << c.what;
    }
    // A missing snapshot also reads as normal, so a caller that needs to know whether there is
    // data has to check the pointer itself.
    EXPECT_EQ(CTZ_MarketManager::GetStockMarketStatus(nullptr), PRICESTATUS_NORMAL);
}

TEST(TradeManagerTexts, ExchangeConversionsBothWays)
{
    // Market to exchange; Hong Kong goes out through the Shanghai connect.
    const std::pair<int, int> markets[] = {{0, 1}, {1, 2}, {7, 11}, {6, 12}, {8, 13}};
    for (const auto& p : markets)
        EXPECT_EQ(CTZ_TradeManager::MarketExchangeToTradeExchange(p.first), p.second) << p.first;
    // Exchange to market; both Hong Kong connects are the Hong Kong market.
    const std::pair<int, int> exchanges[] = {{1, 0}, {2, 1}, {11, 7}, {12, 6}, {13, 8}, {14, 8}};
    // 13 and 14 both lead to market 8, but market 8 leads only to 13. A 14 that is converted there
    // and back therefore becomes 13.
    for (const auto& p : exchanges)
        EXPECT_EQ(CTZ_TradeManager::TradeExchangeToMarketExchange(p.first), p.second) << p.first;
    // 0 is a valid market number, so it can't stand for failure; unknown numbers give -1 in both
    // directions.
    for (int market : {-1, 2, 3, 99})
        EXPECT_EQ(CTZ_TradeManager::MarketExchangeToTradeExchange(market), -1) << market;
    for (int exchange : {0, 3, 4, 100})
        EXPECT_EQ(CTZ_TradeManager::TradeExchangeToMarketExchange(exchange), -1) << exchange;
}

TEST(TradeManagerTexts, PercentsAndTexts)
{
    // The argument is an index into five choices, not a percentage: 0 gives 100 and 4 gives 10.
    // The indexes just outside, 5 and -1, are refused.
    const int percents[] = {100, 80, 50, 20, 10};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(CTZ_TradeManager::EnablePercentToInt(i), percents[i]);
    EXPECT_EQ(CTZ_TradeManager::EnablePercentToInt(5), -1);
    EXPECT_EQ(CTZ_TradeManager::EnablePercentToInt(-1), -1);
    EXPECT_EQ(CTZ_TradeManager::TradeExchangeTypeToStr(2), QStringLiteral("上海A股"));
    // An unknown exchange type keeps its number in the text, whereas an unknown price type, 99
    // below, gives an empty string.
    EXPECT_EQ(CTZ_TradeManager::TradeExchangeTypeToStr(7), QStringLiteral("未知市场[7]"));
    EXPECT_EQ(CTZ_TradeManager::PriceTypeToStr(10), QStringLiteral("卖①"));
    EXPECT_EQ(CTZ_TradeManager::PriceTypeToStr(1), QStringLiteral("卖⑩"));
    EXPECT_EQ(CTZ_TradeManager::PriceTypeToStr(12), QStringLiteral("买①"));
    EXPECT_EQ(CTZ_TradeManager::PriceTypeToStr(23), QStringLiteral("自动盘口"));
    EXPECT_EQ(CTZ_TradeManager::PriceTypeToStr(99), QString());
    // The sign picks the word and the number is printed without it, so -20 shows as 20 downwards.
    // Zero has a text of its own with no number.
    EXPECT_EQ(CTZ_TradeManager::FloatTypeToStr(0), QStringLiteral("不浮动"));
    EXPECT_EQ(CTZ_TradeManager::FloatTypeToStr(5), QStringLiteral("上浮5"));
    EXPECT_EQ(CTZ_TradeManager::FloatTypeToStr(-20), QStringLiteral("下浮20"));
    EXPECT_EQ(CTZ_TradeManager::TradePriceTypeToStr(13), QStringLiteral("盘后固定价"));
    EXPECT_EQ(CTZ_TradeManager::TradePriceTypeToStr(1), QStringLiteral("限价委托"));
}

// Builds an order at 10.00 with the fields not set here zeroed. The code has to fit the record's
// field together with its terminator.
CTZStockReqFun0200 request(const char* code, int exchange, std::int64_t quantity, int priceType = 1)
{
    CTZStockReqFun0200 r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.code, code);
    r.exchange = exchange;
    r.quantity = quantity;
    r.priceType = priceType;
    r.tradeType = 1;
    r.price = 100000;
    return r;
}

TEST(StockSplitEntrust, CutsByTheLargestQuantityAndTheBoard)
{
    // The array must come from new[] because the call takes the pointer by reference and may
    // replace it. The test keeps no pointer to the first array and deletes only what requests
    // points to afterwards. 2500000 cut at 1000000 leaves a last piece of 500000, and count is
    // raised from 1 to 3.
    auto* requests = new CTZStockReqFun0200[1]{request("600000", 2, 2500000)};
    int count = 1;
    ASSERT_EQ(CTZ_TradeManager::StockSplitEntrust(requests, count, 1000000, nullptr, 0), 3);
    ASSERT_EQ(count, 3);
    // The unary plus passes a copy of the value. EXPECT_EQ takes its arguments by reference, which
    // a field of a packed record would not allow.
    EXPECT_EQ(+requests[0].quantity, 1000000);
    EXPECT_EQ(+requests[1].quantity, 1000000);
    EXPECT_EQ(+requests[2].quantity, 500000);
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(requests[i].code, "600000");
        EXPECT_EQ(+requests[i].price, 100000);
    }
    delete[] requests;

    // A STAR share is cut by its board's largest limit order, a market order by the market bound.
    requests = new CTZStockReqFun0200[2]{request("688001", 2, 250000), request("688001", 2, 120000, 5)};
    count = 2;
    ASSERT_EQ(CTZ_TradeManager::StockSplitEntrust(requests, count, 1000000, nullptr, 0), 6);
    // The limit order of 250000 is cut at 100000 and the market order of 120000 at 50000. The
    // caller's 1000000 doesn't lift the board's bound, and the pieces keep the order of the
    // requests they came from.
    const std::int64_t quantities[] = {100000, 100000, 50000, 50000, 50000, 20000};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(+requests[i].quantity, quantities[i]) << i;
    delete[] requests;

    // Nothing to cut: the array stays the caller's.
    CTZStockReqFun0200* one = new CTZStockReqFun0200[1]{request("000001", 1, 300)};
    // Kept for comparison: an unchanged pointer shows that nothing was reallocated, so this test
    // still has to delete the array.
    CTZStockReqFun0200* before = one;
    count = 1;
    EXPECT_EQ(CTZ_TradeManager::StockSplitEntrust(one, count, 1000000, nullptr, 0), 1);
    EXPECT_EQ(one, before);
    EXPECT_EQ(CTZ_TradeManager::StockSplitEntrust(one, count, 0, nullptr, 0), -1);
    // A second pointer to the same array. The delete of one below relies on a refused call leaving
    // the array in place. 4000000000 at 1000 a piece would be 4000000 pieces, far above the bound.
    CTZStockReqFun0200* huge = one;
    huge->quantity = 4000000000LL;
    EXPECT_EQ(CTZ_TradeManager::StockSplitEntrust(huge, count, 1000, nullptr, 0), -1) << "more than 3000 pieces";
    delete[] one;
    // No orders at all is an error as well: the answer is -1, not a count of 0.
    CTZStockReqFun0200* none = nullptr;
    count = 0;
    EXPECT_EQ(CTZ_TradeManager::StockSplitEntrust(none, count, 1000000, nullptr, 0), -1);
}

TEST(StockSplitEntrust, BoardAmountFollowsTheSnapshot)
{
    // These requests ask for a single share, so the answers are bounds and not figures derived
    // from the quantity. The 300750 order has price type 2, so its 150000 need not hold for a
    // limit order.
    const CTZStockReqFun0200 star = request("688001", 2, 1);
    EXPECT_EQ(CTZ_TradeManager::GetSplitEntrustAmount(&star, nullptr), 100000);
    const CTZStockReqFun0200 chinext = request("300750", 1, 1, 2);
    EXPECT_EQ(CTZ_TradeManager::GetSplitEntrustAmount(&chinext, nullptr), 150000);
    // Without a snapshot 600000 gets 1000000. With a snapshot of kind 21 the same order is held to
    // 100000, so the snapshot can tighten what the code alone would allow.
    CTZDCM_struStockMarketData snapshot = book();
    snapshot.kind = 21;
    const CTZStockReqFun0200 plain = request("600000", 2, 1);
    EXPECT_EQ(CTZ_TradeManager::GetSplitEntrustAmount(&plain, nullptr), 1000000);
    EXPECT_EQ(CTZ_TradeManager::GetSplitEntrustAmount(&plain, &snapshot), 100000);
    EXPECT_EQ(CTZ_TradeManager::GetSplitEntrustAmount(nullptr, nullptr), -1);
}

// A Hong Kong book around a price-band edge: last 10.00, asks 10.02 and 10.04, bids 9.99 and 9.98.
CTZDCM_struHKStockMarketData hkBook()
{
    // Uses the same ten-thousandths as book(). Two levels a side are filled and the rest stay
    // empty. The asks lie 200 apart and the bids 100, because the step shrinks from 0.02 to 0.01
    // below 10.00.
    CTZDCM_struHKStockMarketData s;
    std::memset(&s, 0, sizeof s);
    std::strcpy(s.code, "00700");
    s.market = 8;
    s.decimals = 3;
    s.preClose = 99800;
    s.nominal = 100000;
    s.last = 100000;
    s.askPrice[0] = 100200;
    s.askVolume[0] = 500;
    s.askPrice[1] = 100400;
    s.askVolume[1] = 1000;
    s.bidPrice[0] = 99900;
    s.bidVolume[0] = 300;
    s.bidPrice[1] = 99800;
    s.bidVolume[1] = 700;
    return s;
}

TEST(HKStockMarketPrice, LevelsAndStepsAcrossAPriceBand)
{
    const CTZDCM_struHKStockMarketData s = hkBook();
    struct Case
    {
        const char* what;
        int type;
        int ticks;
        int direction;
        std::int64_t quantity;
        std::int64_t expected;
    };
    // Each step is sized by the price reached so far, not by the starting price. From bid 1, 99900
    // rises by 100 to 100000 and then by 200 to 100200. For the automatic level, the 500 shares at
    // the first ask don't cover 1000, so the second ask is taken. The limit kinds have no price to
    // give here and answer 0, as an empty level does.
    const Case cases[] = {
        {"last", PRICETYPE_LAST, 0, 1, 0, 100000},
        {"ask 1", PRICETYPE_ASK1, 0, 1, 0, 100200},
        {"bid 2", PRICETYPE_BID1 + 1, 0, 2, 0, 99800},
        {"last +2 steps: 0.02 above 10.00", PRICETYPE_LAST, 2, 1, 0, 100400},
        {"last -2 steps: 0.01 below 10.00", PRICETYPE_LAST, -2, 2, 0, 99800},
        {"bid 1 +2 steps crosses the edge: 9.99, 10.00, 10.02", PRICETYPE_BID1, 2, 1, 0, 100200},
        {"ask 1 -2 steps crosses back: 10.02, 10.00, 9.99", PRICETYPE_ASK1, -2, 2, 0, 99900},
        {"automatic level for 1000 shares", PRICETYPE_AUTO, 0, 1, 1000, 100400},
        {"opposite best of a sell", PRICETYPE_OPPOSITE, 0, 2, 0, 99900},
        {"nominal", PRICETYPE_BOARD, 0, 1, 0, 100000},
        {"no limit-up in Hong Kong", PRICETYPE_LIMITUP, 0, 1, 0, 0},
        {"no limit-down (22)", PRICETYPE_LIMITDOWN_ALT, 0, 2, 0, 0},
        {"no lowest sell price (24)", PRICETYPE_LIMITDOWN, 0, 2, 0, 0},
        {"an empty level", PRICETYPE_ASK10, 0, 1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTZ_MarketManager::GetHKStockMarketPrice(&s, c.type, c.ticks, c.direction, c.quantity, "EQTY"),
                  c.expected)
            << c.what;
    EXPECT_EQ(CTZ_MarketManager::GetHKStockMarketPrice(nullptr, PRICETYPE_LAST, 0, 1, 0, "EQTY"), 0);

    // One step down from 20 gives 10, and the next would reach 0, which means no price. The walk
    // therefore stops at 10.
    CTZDCM_struHKStockMarketData cheap = hkBook();
    cheap.last = 20;   // 0.002: twenty steps down never reach zero
    EXPECT_EQ(CTZ_MarketManager::GetHKStockMarketPrice(&cheap, PRICETYPE_LAST, -20, 2, 0, "EQTY"), 10);
}

TEST(HKStockMarketPrice, StatusOfASuspendedStock)
{
    CTZDCM_struHKStockMarketData s = hkBook();
    EXPECT_EQ(CTZ_MarketManager::GetHKStockMarketStatus(&s), PRICESTATUS_NORMAL);
    // This is the only field changed between the two checks, so a suspended stock can still show a
    // last price and a full book.
    s.figure516 = HK_TRADING_STATUS_SUSPENDED;
    EXPECT_EQ(CTZ_MarketManager::GetHKStockMarketStatus(&s), PRICESTATUS_SUSPENDED);
    EXPECT_EQ(CTZ_MarketManager::GetHKStockMarketStatus(nullptr), PRICESTATUS_NORMAL);
}

TEST(StockValidPrice, OntoTheGridAndInsideTheLimits)
{
    const CTZDCM_struStockMarketData two = book(2);   // ticks of 0.01, limits 9.00 .. 11.00
    const CTZDCM_struStockMarketData three = book(3); // ticks of 0.001
    struct Case
    {
        const char* what;
        const CTZDCM_struStockMarketData* snapshot;
        std::int64_t price;
        int direction;
        int keepInLimits;
        std::int64_t expected;
        int result;
    };
    // The price goes to the nearest tick and, if asked, inside the limits; a result of 1 reports a
    // change and 0 says that none was needed. A tie favours the one who orders: lower for a buy,
    // higher for a sell. Without limits 123456 goes up to 123500, which is 44 away, and not down
    // to 123400, which is 56 away.
    const Case cases[] = {
        {"on the grid", &two, 100100, 1, 1, 100100, 0},
        {"off the grid, nearer below", &two, 100130, 1, 1, 100100, 1},
        {"off the grid, nearer above", &two, 100170, 2, 1, 100200, 1},
        {"a tie goes down for a buy", &two, 100150, 1, 1, 100100, 1},
        {"a tie goes up for a sell", &two, 100150, 2, 1, 100200, 1},
        {"beyond the limit-up", &two, 123456, 1, 1, 110000, 1},
        {"below the limit-down", &two, 80000, 2, 1, 90000, 1},
        {"beyond the limit, limits not asked", &two, 123456, 1, 0, 123500, 1},
        {"three decimals", &three, 100014, 1, 1, 100010, 1},
    };
    for (const Case& c : cases) {
        // The price is corrected in place, so the call gets a copy and the table stays as it is.
        std::int64_t price = c.price;
        EXPECT_EQ(CTZ_MarketManager::StockValidPrice(c.snapshot, price, c.direction, 0, c.keepInLimits), c.result)
            << c.what;
        EXPECT_EQ(price, c.expected) << c.what;
    }
    // 0 stands for a missing price and is refused, not raised to the limit-down price.
    std::int64_t none = 0;
    EXPECT_EQ(CTZ_MarketManager::StockValidPrice(&two, none, 1, 0, 1), -1) << "no price";
    // A value off the grid is used on purpose: had the failed call rounded it, 100130 would have
    // become 100100.
    std::int64_t kept = 100130;
    EXPECT_EQ(CTZ_MarketManager::StockValidPrice(nullptr, kept, 1, 0, 1), -1);
    EXPECT_EQ(kept, 100130);

    const CTZDCM_struHKStockMarketData hk = hkBook();
    struct HKCase
    {
        std::int64_t price;
        std::int64_t expected;
    };
    // The nearest step of the price's own band is taken. 100310 is 110 above 100200 but 90 below
    // 100400, so it goes up. No direction is passed, so a tie goes down for buys and sells alike.
    // 3 would round to 0, which means no price, and is raised to 10.
    const HKCase hkCases[] = {
        {100300, 100200},   // 10.03 in the 0.02 band: down to 10.02 on a tie
        {100310, 100400},
        {99940, 99900},     // 9.994 in the 0.01 band
        {99960, 100000},    // 9.996 rounds up onto the band edge, a price of both bands
        {3, 10},            // at least one step
        {100000, 100000},
    };
    for (const HKCase& c : hkCases) {
        std::int64_t price = c.price;
        CTZ_MarketManager::StockHKValidPrice(&hk, price);
        EXPECT_EQ(price, c.expected) << c.price;
    }
}

TEST(AllocEntrustMemory, KeepsALargeEnoughBufferAndReplacesASmallOne)
{
    CTZStockReqFun0200* current = new CTZStockReqFun0200[2]();
    CTZStockReqFun0200* out = nullptr;
    ASSERT_TRUE(CTZ_TradeManager::AllocEntrustMemory(out, 2, current, 2));
    EXPECT_EQ(out, current) << "large enough: the same buffer";
    // Five requests don't fit into two, so a new array is made. Until current is overwritten
    // below, it points to freed memory and must not be read.
    ASSERT_TRUE(CTZ_TradeManager::AllocEntrustMemory(out, 5, current, 2));
    EXPECT_NE(out, nullptr);
    current = out;   // the old one is freed; the caller installs the new one
    // Element 4 is the last of the new five and lies beyond the old two, so it shows that zeroing
    // reaches the end of the array.
    const std::int64_t lastQuantity = current[4].quantity;
    EXPECT_EQ(lastQuantity, 0) << "zeroed";
    // A refused call sets out to null but leaves the present buffer alone, which is why current
    // can still be deleted at the end. Both ends of the range are tried, 0 and one above the
    // largest batch.
    EXPECT_FALSE(CTZ_TradeManager::AllocEntrustMemory(out, 0, current, 5));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(CTZ_TradeManager::AllocEntrustMemory(out, CTZ_TradeManager::kMaxEntrustBatch + 1, current, 5));
    // With no present buffer a new one is made. It belongs to the caller and is deleted separately
    // from current.
    ASSERT_TRUE(CTZ_TradeManager::AllocEntrustMemory(out, 1, nullptr, 0));
    delete[] out;
    delete[] current;
}

} // namespace
