/*
 * Runs the order builder over small markets held in memory and checks the orders, skip messages
 * and cash sums it returns. basketOf prepares the inputs for one side, FixtureSource answers the
 * builder's questions about codes, quotes, prices and holdings, and a test then changes just the
 * settings it is about. Trade type 1 buys with sides[0], 2 sells with sides[1], and prices are
 * integers of price times 10000. What must carry over from one build to the next, such as earlier
 * sells or codes already tried after a redemption, comes back in the result, and the tests feed it
 * into the next call.
 */
#include "fundbasket/workers/basketorderbuilder.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/tradehub/StockTradeRecords.h"
#include "platform/tradehub/TradeTypes.h"
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The length is bounded by the field size, so a field filled to its last byte without a
// terminating zero is still read correctly.
std::string codeOf(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

// A market of fixture constituents: code records, snapshots, prices by kind and holdings.
class FixtureSource : public BasketOrderBuilder::Source
{
public:
    struct Stock
    {
        int market = 1;                       // 0 Shenzhen, 1 Shanghai, 8 Hong Kong
        int status = 0;                       // snapshot trading status ('P' suspended ...)
        // This is 10.00 in money, the price at which a suspended constituent is later counted as
        // cash.
        std::uint32_t preClose = 100000;
        std::int64_t splitKind = 0;           // snapshot security kind
        // When false, the code record still exists but the quote does not, which lets a test
        // separate a missing quote from an unknown code.
        bool snapshot = true;
        // Kind 23 has to be present, as it is the fallback for a kind without an entry. add()
        // always sets it.
        std::map<int, std::int64_t> prices;   // price kind -> price x 10000
        // A kind without an entry here has no level, which levelPrice reports as 0.
        std::map<int, std::int64_t> levels;   // price kind -> level price (enhancement)
        bool fund = false;                    // a Shanghai fund, ordered in tenths of its lots
    };

    std::map<std::string, Stock> stocks;
    std::map<std::string, Stock> hkStocks;
    std::vector<CTZStockAnsFun0302> held;
    int holdingRefreshes = 0;

    // Sets the price itself as kind 23 and the two bounds around it: for 100000, kind 0 becomes
    // 110000 and kind 24 becomes 90000. The returned reference stays valid when further stocks are
    // added, because a std::map does not move its elements.
    Stock& add(const std::string& code, int market, std::int64_t price)
    {
        // The length of the code picks the table, not the market argument: five characters mean
        // Hong Kong. find() applies the same rule, so both have to change together.
        Stock& stock = (code.size() == 5 ? hkStocks : stocks)[code];
        stock.market = market;
        stock.prices[23] = price;
        stock.prices[0] = price * 11 / 10;
        stock.prices[24] = price * 9 / 10;
        return stock;
    }
    void hold(const std::string& code, std::int64_t redeemable, std::int64_t sellable)
    {
        CTZStockAnsFun0302 record{};
        // The record starts zeroed and the copy leaves out the last byte, so the code stays
        // terminated even if it is too long.
        std::strncpy(record.code, code.c_str(), sizeof record.code - 1);
        record.redeemable = redeemable;
        record.sellable = sellable;
        held.push_back(record);
    }

    bool findStockCode(const char* code, STTZ_SecurityCode* out) override
    {
        return fill(stocks, code, out);
    }
    bool findHKCode(const char* code, STTZ_SecurityCode* out) override { return fill(hkStocks, code, out); }
    bool findSnapshot(const char* code, CTZDCM_struStockMarketData* out) override
    {
        // Only the mainland table is searched, so a Hong Kong code has no quote here and must be
        // asked for through getHKSnapshot.
        const auto found = stocks.find(code);
        if (found == stocks.end() || !found->second.snapshot)
            return false;
        *out = {};
        std::strncpy(out->code, code, sizeof out->code - 1);
        out->market = found->second.market;
        out->decimals = 3;
        out->status = found->second.status;
        out->preClose = found->second.preClose;
        out->kind = static_cast<std::int32_t>(found->second.splitKind);
        // The last price is the kind 23 price, so a test that changes that entry moves the quote
        // along with the order price.
        out->last = static_cast<std::uint32_t>(found->second.prices[23]);
        return true;
    }
    bool getHKSnapshot(const char* code, CTZDCM_struHKStockMarketData* out) override
    {
        // Unlike the mainland lookup, this one ignores the snapshot switch and the status, so a
        // Hong Kong stock in the table always has a quote and never appears suspended.
        const auto found = hkStocks.find(code);
        if (found == hkStocks.end())
            return false;
        *out = {};
        std::strncpy(out->code, code, sizeof out->code - 1);
        out->market = found->second.market;
        out->decimals = 3;
        out->preClose = found->second.preClose;
        return true;
    }
    // The three unnamed arguments have no influence: a price depends on the code and the kind
    // alone. An unknown code gives 0, which the builder treats as having no price.
    std::int64_t priceAt(const char* code, int kind, int, int, std::int64_t) override
    {
        Stock* stock = find(code);
        if (!stock)
            return 0;
        const auto price = stock->prices.find(kind);
        return price == stock->prices.end() ? stock->prices[23] : price->second;
    }
    std::int64_t levelPrice(const char* code, int kind, int, int) override
    {
        Stock* stock = find(code);
        return stock && stock->levels.count(kind) ? stock->levels[kind] : 0;
    }
    bool isFundCode(const char* code, int market) override
    {
        Stock* stock = find(code);
        // The fund mark counts only together with market 1, so a stock marked as a fund on another
        // exchange is still ordered in its plain quantity.
        return stock && stock->fund && market == 1;
    }
    std::vector<CTZStockAnsFun0302> holdings() override
    {
        // Counting the calls lets a test check how often one build asks for the holdings.
        ++holdingRefreshes;
        return held;
    }

private:
    Stock* find(const std::string& code)
    {
        auto& table = code.size() == 5 ? hkStocks : stocks;
        const auto found = table.find(code);
        return found == table.end() ? nullptr : &found->second;
    }
    // Serves both code tables. The output is cleared before it is filled, so nothing from an
    // earlier lookup is left in it, and on an unknown code it is not touched.
    static bool fill(std::map<std::string, Stock>& table, const char* code, STTZ_SecurityCode* out)
    {
        const auto found = table.find(code);
        if (found == table.end())
            return false;
        *out = {};
        std::strncpy(out->code, code, sizeof out->code - 1);
        std::strncpy(out->name, "NAME", sizeof out->name - 1);
        out->market = found->second.market;
        return true;
    }
};

// The quantity is per unit of the basket; the builder multiplies it by the units of the inputs.
// The default flag '1' is one that gets traded, and the amount matters only where a constituent is
// replaced by cash.
CTZMD_struETFRedemptionCodeList component(const std::string& code, int quantity, char cashFlag = '1',
                                          double creationAmount = 0)
{
    CTZMD_struETFRedemptionCodeList item{};
    std::strncpy(item.code, code.c_str(), sizeof item.code - 1);
    item.quantity = quantity;
    item.cashFlag = cashFlag;
    item.creationAmount = creationAmount;
    return item;
}

CTZStockHolder holder(int exchange, const char* id)
{
    CTZStockHolder h{};
    h.exchange = exchange;
    std::strncpy(h.holderId, id, sizeof h.holderId - 1);
    std::strncpy(h.seat, "SEAT", sizeof h.seat - 1);
    return h;
}

// A basket order of one side over the constituents, both exchanges' and the Hong Kong connect's
// holders known.
BasketOrderBuilder::Inputs basketOf(int tradeType, std::vector<CTZMD_struETFRedemptionCodeList> components,
                                    int units = 1)
{
    // The inputs start value-initialised, so switches a test does not mention are meant to be off.
    BasketOrderBuilder::Inputs in;
    in.tradeType = tradeType;
    std::strncpy(in.list.head.code, "510050", sizeof in.list.head.code - 1);
    in.list.components = std::move(components);
    // The header carries its own count, which must agree with the list. A test that changes the
    // components after this point has to update it too.
    in.list.head.componentCount = static_cast<std::int32_t>(in.list.components.size());
    in.basket.units = units;
    // Both sides start alike, with ratio 1.0 and no special rule, so a test sets only the side
    // that its trade type uses.
    in.sides[0] = BasketSideSet{23, 0, 0, 0, 1.0, 0};
    in.sides[1] = BasketSideSet{23, 0, 0, 0, 1.0, 0};
    std::strncpy(in.account.account, "880001", sizeof in.account.account - 1);
    // Holders exist for Shanghai, Shenzhen and Hong Kong only. The skip test relies on that: its
    // stock on market 9 finds no holder.
    for (int exchange : {TRADE_EXCHANGE_SH, TRADE_EXCHANGE_SZ})
        in.holders.push_back(holder(exchange, exchange == TRADE_EXCHANGE_SH ? "A880001001" : "0880001001"));
    in.holders.push_back(holder(CTZ_TradeManager::MarketExchangeToTradeExchange(8), "HK880001001"));
    return in;
}

std::vector<std::int64_t> quantities(const BasketOrderBuilder::Result& result)
{
    std::vector<std::int64_t> out;
    // The unary plus turns the request field into a plain value before it is passed on by
    // reference. The expectations below do the same for the macros.
    for (const auto& order : result.orders)
        out.push_back(+order.request.quantity);
    return out;
}

// The empty second argument is the set of codes already tried after a redemption, which only the
// redemption test needs to fill.
BasketOrderBuilder::Result build(const BasketOrderBuilder::Inputs& in, FixtureSource& source)
{
    return BasketOrderBuilder::build(in, {}, source);
}


// The sell quantity by the ratio: lots of 100, rounded as the side asks.
TEST(BasketOrderQuantity, ASellShareIsOrderedInLotsRoundedAsAsked)
{
    struct Case
    {
        int perUnit;
        int units;
        double ratio;
        int roundUp;
        std::int64_t expected;
    };
    // In the first case 6500 x 2 x 0.5 is 6500, already whole lots, so rounding has no say. A
    // third of 150 is 50, less than one lot, so the ratio is dropped and the full 150 is rounded
    // to 100 or up to 200. Half of 2500 is 1250, which becomes 1200 or 1300.
    const Case cases[] = {
        {6500, 2, 0.5, 0, 6500},
        {150, 1, 0.33333334, 0, 100},      // the ratio result is below a lot: the whole 150, rounded
        {150, 1, 0.33333334, 1, 200},
        {2500, 1, 0.5, 0, 1200},           // 1,250
        {2500, 1, 0.5, 1, 1300},
        {1000, 3, 1.0, 1, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.perUnit << " x " << c.units << " ratio " << c.ratio);
        FixtureSource source;
        source.add("600000", 1, 100000);
        BasketOrderBuilder::Inputs in = basketOf(2, {component("600000", c.perUnit)}, c.units);
        in.sides[1].ratio = c.ratio;
        in.sides[1].roundUp = c.roundUp;
        // The quantity is checked through a whole build and then from the helper alone, which
        // shows whether a failure lies in the rounding or in what the build does around it.
        EXPECT_EQ(quantities(build(in, source)), std::vector<std::int64_t>{c.expected});
        EXPECT_EQ(BasketOrderBuilder::ratioQuantity(std::int64_t(c.perUnit) * c.units, c.ratio, c.roundUp), c.expected);
    }
}

// Share sells remember what they sent; the last share sells the rest and forgets.
TEST(BasketOrderQuantity, TheLastShareSellsWhatTheEarlierSharesLeft)
{
    FixtureSource source;
    source.add("600000", 1, 100000);
    const std::int64_t q0 = 1000;
    // The share is the number of sells that together make up the full quantity. The history has to
    // be empty again after the first round, as the second starts with fresh inputs.
    for (int share : {3, 2}) {
        SCOPED_TRACE(share);
        BasketOrderBuilder::Inputs in = basketOf(2, {component("600000", int(q0))});
        in.basket.sellShare = std::uint8_t(share);
        // A third of 1000 is 333 and goes down to 300, twice. The last sell ignores the ratio and
        // takes 1000 - 600 = 400, so no shares are left behind by the rounding.
        in.sides[1].ratio = share == 3 ? 0.33333334 : 0.5;
        std::vector<std::int64_t> sent;
        const int sells = share;
        for (int i = 0; i < sells; ++i) {
            const BasketOrderBuilder::Result result = build(in, source);
            ASSERT_EQ(result.orders.size(), 1u);
            sent.push_back(+result.orders[0].request.quantity);
            const bool last = i == sells - 1;
            // The flag tells the caller that the round is complete. It must stay false before the
            // last sell, or the history would be dropped too early and the rest never worked out.
            EXPECT_EQ(result.remainderUsed, last);
            // as the sending does: forget after a remainder, else keep what was sent
            if (result.remainderUsed)
                in.sellHistory.clear();
            else
                for (const auto& [code, list] : result.sellRecord)
                    in.sellHistory[code].insert(in.sellHistory[code].end(), list.begin(), list.end());
        }
        if (share == 3)
            EXPECT_EQ(sent, (std::vector<std::int64_t>{300, 300, 400}));
        else
            EXPECT_EQ(sent, (std::vector<std::int64_t>{500, 500}));
        EXPECT_TRUE(in.sellHistory.empty());
    }
    // a third that already sold everything skips the constituent
    EXPECT_EQ(BasketOrderBuilder::remainderQuantity(3, 1000, nullptr), std::nullopt);
    const std::vector<int> all{1000};
    EXPECT_EQ(BasketOrderBuilder::remainderQuantity(3, 1000, &all), 0);
    const std::vector<int> three{100, 100, 100};
    // Three recorded sells already make a full round of thirds, so there is no last share to come
    // and no remainder, even though only 300 of the 1000 are recorded as sold.
    EXPECT_EQ(BasketOrderBuilder::remainderQuantity(3, 1000, &three), std::nullopt);
}

// "使用库存": only what the holdings lack is bought, in whole lots.
TEST(BasketOrderQuantity, ABuyWithTheHoldingsBuysWhatIsMissing)
{
    struct Case
    {
        std::int64_t held;
        std::vector<std::int64_t> expected;
        bool skipped;
    };
    // Holding 350 of 1000 leaves 650 missing, which is rounded up to 700, since rounding down
    // would leave the basket short. A holding that equals or exceeds the need gives no order but a
    // message.
    const Case cases[] = {{350, {700}, false}, {0, {1000}, false}, {1000, {}, true}, {1500, {}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        FixtureSource source;
        source.add("600000", 1, 100000);
        // For 0 there is no holding record at all, which must work like a record with nothing in
        // it. In the other cases only the redeemable quantity is filled, so that is the one the
        // buy has to count.
        if (c.held)
            source.hold("600000", c.held, 0);
        BasketOrderBuilder::Inputs in = basketOf(1, {component("600000", 1000)});
        in.sides[0].useStock = 1;
        const BasketOrderBuilder::Result result = build(in, source);
        EXPECT_EQ(quantities(result), c.expected);
        // The holdings are fetched once for the build, even when the answer is empty.
        EXPECT_EQ(source.holdingRefreshes, 1);
        ASSERT_EQ(result.skipMessages.size(), c.skipped ? 1u : 0u);
        if (c.skipped) {
            EXPECT_NE(result.skipMessages[0].find("勾选使用库存按钮！"), std::string::npos);
        }
    }
}

// A large quantity is split at a million shares, behind every unsplit order.
TEST(BasketOrderQuantity, LargeOrdersAreSplitBehindTheUnsplitOnes)
{
    FixtureSource source;
    source.add("600000", 1, 100000);
    source.add("600036", 1, 300000);
    source.add("300750", 0, 1000000);
    // The order of the input is chosen to show the regrouping: 600036 stands second in the basket
    // but needs no split, so it must come out first. The split constituents follow in basket order
    // with their pieces together.
    const BasketOrderBuilder::Result result =
        build(basketOf(1, {component("600000", 2500000), component("600036", 500), component("300750", 400000)}),
              source);
    ASSERT_EQ(result.orders.size(), 6u);
    // The pieces are filled to the limit and the last takes the rest: 2500000 gives two of 1000000
    // and one of 500000. For 300750 the limit is 300000, so 400000 gives 300000 and 100000.
    const std::pair<std::string, std::int64_t> expected[] = {
        {"600036", 500}, {"600000", 1000000}, {"600000", 1000000}, {"600000", 500000},
        {"300750", 300000}, {"300750", 100000},   // ChiNext: the board's largest order
    };
    for (std::size_t i = 0; i < result.orders.size(); ++i) {
        EXPECT_EQ(codeOf(result.orders[i].request.code, 24), expected[i].first) << i;
        EXPECT_EQ(+result.orders[i].request.quantity, expected[i].second) << i;
    }
}

// A Shanghai fund's quantity is taken by 10 before the split, so no piece exceeds a million.
TEST(BasketOrderQuantity, AShanghaiFundIsSplitAfterItsTenfoldConversion)
{
    FixtureSource source;
    source.add("510300", 1, 40000).fund = true;
    source.add("600000", 1, 100000);
    // Before conversion 250000 is below the limit and would pass unsplit, then leave as one order
    // of 2500000. Converting first gives the three pieces expected here.
    const BasketOrderBuilder::Result result =
        build(basketOf(1, {component("510300", 250000), component("600000", 1000)}), source);
    const std::pair<std::string, std::int64_t> expected[] = {
        {"600000", 1000}, {"510300", 1000000}, {"510300", 1000000}, {"510300", 500000},
    };
    // The count is asserted before the loop, because a longer result would otherwise index past
    // the end of the expected array.
    ASSERT_EQ(result.orders.size(), std::size(expected));
    for (std::size_t i = 0; i < result.orders.size(); ++i) {
        EXPECT_EQ(codeOf(result.orders[i].request.code, 24), expected[i].first) << i;
        EXPECT_EQ(+result.orders[i].request.quantity, expected[i].second) << i;
    }
}

// The request fields of an order, and the exchange's holder.
TEST(BasketOrderRequest, EachOrderCarriesTheAccountTheHolderAndThePrice)
{
    FixtureSource source;
    source.add("600000", 1, 105000);
    source.add("000001", 0, 123400);
    source.add("00700", 8, 3000000);
    BasketOrderBuilder::Inputs in =
        basketOf(1, {component("600000", 100), component("000001", 200), component("00700", 300)}, 2);
    const BasketOrderBuilder::Result result = build(in, source);
    ASSERT_EQ(result.orders.size(), 3u);
    const struct
    {
        const char* code;
        int exchange;
        const char* holder;
        std::int64_t quantity;
        std::int64_t price;
    } expected[] = {
        {"600000", TRADE_EXCHANGE_SH, "A880001001", 200, 105000},
        {"000001", TRADE_EXCHANGE_SZ, "0880001001", 400, 123400},
        {"00700", CTZ_TradeManager::MarketExchangeToTradeExchange(8), "HK880001001", 600, 3000000},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const CTZStockReqFun0200& request = result.orders[i].request;
        EXPECT_EQ(codeOf(request.code, 24), expected[i].code);
        EXPECT_EQ(codeOf(request.account.account, sizeof request.account.account), "880001");
        // The exchange and the holder belong together: an order under the account of another
        // exchange would carry a holder id unknown there.
        EXPECT_EQ(+request.exchange, expected[i].exchange);
        EXPECT_EQ(codeOf(request.holderId, 16), expected[i].holder);
        EXPECT_EQ(codeOf(request.seat, 32), "SEAT");
        EXPECT_EQ(+request.tradeType, 1);
        EXPECT_EQ(+request.priceType, 1);
        EXPECT_EQ(+request.quantity, expected[i].quantity);
        EXPECT_EQ(+request.price, expected[i].price);
        EXPECT_EQ(+request.reserved296[0], 0);
    }
    EXPECT_TRUE(result.skipMessages.empty());
}

// Every check of a constituent with its text, in the order of the checks.
TEST(BasketOrderChecks, ASkippedConstituentSaysWhy)
{
    FixtureSource source;
    source.add("600001", 1, 100000).snapshot = false;
    source.add("600002", 1, 100000);
    source.add("600003", 1, 100000).status = SNAPSHOT_PHASE_SUSPENDED;
    source.add("600004", 1, 100000);
    source.add("600005", 1, 100000);
    // A price of 0 makes the two derived kinds 0 as well, so the stock has a quote but nothing to
    // order at.
    source.add("600006", 1, 0);
    source.add("600007", 1, 100000);
    source.add("430001", 9, 100000);       // no holder on that exchange
    // Of the eleven constituents nine leave a message and 600007 becomes the only order. The
    // four-character code "1234" is passed over without either.
    BasketOrderBuilder::Inputs in = basketOf(1, {component("600001", 100), component("600002", 100, '2', 5000.0),
                                                 component("600003", 100), component("600004", 0),
                                                 component("600005", 100), component("600006", 100),
                                                 component("00001", 100), component("430001", 100),
                                                 component("1234", 100), component("600009", 100),
                                                 component("600007", 100)});
    // The unticked constituent is left out by choice, so it adds a message but nothing to the
    // substituted cash.
    in.untraded = {"600005"};
    const BasketOrderBuilder::Result result = build(in, source);
    const std::vector<std::string> texts = {
        "代码[600001], 市场[SH] 没有获取到该股票行情！不进行委托",
        "代码[600002], 市场[SH] 必须现金替代或退补标志！不进行委托",
        "代码[600003], 市场[SH] 股票停牌！不进行委托",
        "代码[600004], 市场[SH] 样本数量为0！不进行委托",
        "代码[600005], 市场[SH] 勾选不交易按钮！不进行委托",
        "股票[600006], 市场[SH] 委托失败,没有获取到对应的盘口信息",
        "代码[00001], 市场[], 没有获取到该港股股行情！不进行委托",
        "股票[430001], 市场[] 委托失败,没有对应的交易市场",
        "代码[600009], 市场[] 没有获取到该股票行情！不进行委托",
    };
    // Messages are compared as a whole list, so their order has to follow the basket and not the
    // kind of check that failed.
    EXPECT_EQ(result.skipMessages, texts);
    EXPECT_EQ(quantities(result), std::vector<std::int64_t>{100});
    // the must-cash line at its substitution amount, the suspended one at its previous close
    EXPECT_DOUBLE_EQ(result.substitutedCash, 5000.0 + 100 * 10.0);
}

// A suspended must-cash constituent counts once, as cash-substituted.
TEST(BasketOrderChecks, ASuspendedMustCashConstituentCountsOnce)
{
    FixtureSource source;
    source.add("600003", 1, 100000).status = SNAPSHOT_PHASE_SUSPENDED;
    // The amount counts per unit: 2500 x 2 = 5000. If the suspension were counted as well, 100 x 2
    // shares at 10.00 would add another 2000. The cash flag is checked before the suspension, so
    // its text is the one reported.
    const BasketOrderBuilder::Result result = build(basketOf(1, {component("600003", 100, '3', 2500.0)}, 2), source);
    EXPECT_DOUBLE_EQ(result.substitutedCash, 5000.0);
    ASSERT_EQ(result.skipMessages.size(), 1u);
    EXPECT_NE(result.skipMessages[0].find("必须现金替代"), std::string::npos);
}

// Limit rules, the cross-market mode and the "159900" cash line.
TEST(BasketOrderChecks, LimitRulesAndTheCrossMarketMode)
{
    FixtureSource source;
    auto& down = source.add("000001", 0, 100000);
    down.prices[23] = 90000;
    source.add("600000", 1, 100000);
    source.add("159900", 0, 1000000);
    {
        // a limit-down constituent is not bought with "跌停不买"
        FixtureSource limited = source;
        limited.stocks["000001"].prices[23] = 90000;
        BasketOrderBuilder::Inputs in = basketOf(1, {component("000001", 100)});
        in.sides[0].limitRule = 1;
        // the status comes from the snapshot's last price at the limit
        struct LimitSource : FixtureSource
        {
            bool findSnapshot(const char* code, CTZDCM_struStockMarketData* out) override
            {
                const bool found = FixtureSource::findSnapshot(code, out);
                out->limitDown = out->last;
                return found;
            }
        } atLimit;
        // Only the stocks are carried over; the other tables of this source stay empty, which is
        // enough for a single mainland constituent.
        atLimit.stocks = limited.stocks;
        const BasketOrderBuilder::Result result = build(in, atLimit);
        ASSERT_EQ(result.skipMessages.size(), 1u);
        EXPECT_EQ(result.skipMessages[0], "代码[000001], 市场[SZ] 勾选跌停不买按钮！不进行委托");
        // The same quote with the rule switched off yields an order, which proves that the rule
        // and not the limit state alone caused the skip.
        in.sides[0].limitRule = 0;
        EXPECT_EQ(quantities(build(in, atLimit)), std::vector<std::int64_t>{100});
    }
    BasketOrderBuilder::Inputs in =
        basketOf(1, {component("000001", 100), component("600000", 200), component("159900", 0, '1', 1234.5)}, 2);
    // The code replaces the Shanghai ETF that basketOf puts in, since the mode below belongs to a
    // Shenzhen basket.
    std::strncpy(in.list.head.code, "159901", sizeof in.list.head.code - 1);
    in.szCrossMarket = true;
    in.crossMarket = true;
    const BasketOrderBuilder::Result result = build(in, source);
    // The line "159900" stands for cash and not for a security: its amount times the two units
    // goes into the cash part, 2469, and it produces no order although the code exists in the
    // source.
    EXPECT_TRUE(result.has159900);
    EXPECT_DOUBLE_EQ(result.cashPart, 2 * 1234.5);
    // Only the first message is fixed. The Shanghai stock comes before the cash line in the
    // basket, so its refusal has to be the first entry.
    ASSERT_GE(result.skipMessages.size(), 1u);
    EXPECT_EQ(result.skipMessages[0], "代码[600000], 市场[SH] 深圳跨市场内申赎模式，上海品种！不进行委托");
    ASSERT_EQ(result.orders.size(), 1u);
    EXPECT_EQ(codeOf(result.orders[0].request.code, 24), "000001");
}

// "取价增强": a level price, bounded by the limit (buy) or by the lowest sell price.
TEST(BasketOrderPrice, TheEnhancedPriceStaysWithinItsBound)
{
    struct Case
    {
        int tradeType;
        std::int64_t level;
        std::int64_t bound;       // price of kind 0 (buy) or 24 (sell)
        std::int64_t expected;
    };
    // A buy takes the lower of level and bound: 120000 is cut to 110000. A sell takes the higher:
    // 90000 is raised to 95000. A level of 0 means none was found and must not be sent as a price,
    // so the kind's own 100000 is used.
    const Case cases[] = {
        {1, 101000, 110000, 101000},   // ask 2 plus a tick
        {1, 120000, 110000, 110000},   // never above the limit up
        {1, 0, 110000, 100000},        // no level: the kind's own price
        {2, 99000, 95000, 99000},
        {2, 90000, 95000, 95000},      // never below kind 24
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tradeType << " " << c.level);
        FixtureSource source;
        auto& stock = source.add("600000", 1, 100000);
        stock.prices[8] = 100000;
        // Only the bound of the side under test comes from the case. The other gets its usual
        // distance, so a build that used the wrong one would give a different price in the bounded
        // cases.
        stock.prices[0] = c.tradeType == 1 ? c.bound : 110000;
        stock.prices[24] = c.tradeType == 2 ? c.bound : 90000;
        stock.levels[8] = c.level;
        BasketOrderBuilder::Inputs in = basketOf(c.tradeType, {component("600000", 100)});
        in.sides[0].priceType = 8;
        in.sides[1].priceType = 8;
        in.enhancedPrice = true;
        const BasketOrderBuilder::Result result = build(in, source);
        ASSERT_EQ(result.orders.size(), 1u);
        EXPECT_EQ(+result.orders[0].request.price, c.expected);
        // The level is still in the source, yet with the switch off it must be ignored and the
        // price of kind 8 is sent unchanged.
        in.enhancedPrice = false;
        EXPECT_EQ(+build(in, source).orders.at(0).request.price, 100000);
    }
}

// A constituent's own settings: a specified price, and its own "使用库存".
TEST(BasketOrderPrice, AConstituentsOwnSettingsOverrideTheBasket)
{
    FixtureSource source;
    source.add("600000", 1, 100000);
    source.add("600036", 1, 300000);
    BasketOrderBuilder::Inputs in = basketOf(1, {component("600000", 100), component("600036", 100)});
    StockTradeSet own{};
    std::strncpy(own.code, "600000", sizeof own.code - 1);
    // The entry counts for the buy side only, as the sell half stays zeroed and is not marked as
    // set.
    own.buy.isSet = 1;
    own.buy.priceMode = 1;
    own.buy.priceType = -1;
    // The price differs from everything the source can return for this code, so seeing it in the
    // order proves that the source was not asked.
    own.buy.price = 98700;
    in.codeSets["600000"] = own;
    const BasketOrderBuilder::Result result = build(in, source);
    ASSERT_EQ(result.orders.size(), 2u);
    EXPECT_EQ(+result.orders[0].request.price, 98700);
    // The order also reports the settings it was built with: 1 for the specified price, and 2 for
    // the neighbour that has no entry and follows the basket.
    EXPECT_EQ(result.orders[0].set.priceMode, 1);
    EXPECT_EQ(+result.orders[1].request.price, 300000);
    EXPECT_EQ(result.orders[1].set.priceMode, 2);
}

// After a redemption only the delivered constituents are sold, each once.
TEST(BasketOrderChecks, AfterARedemptionEachDeliveredConstituentIsTriedOnce)
{
    FixtureSource source;
    source.add("600000", 1, 100000);
    source.add("600036", 1, 300000).status = SNAPSHOT_PHASE_SUSPENDED;
    source.add("601318", 1, 500000);
    BasketOrderBuilder::Inputs in =
        basketOf(2, {component("600000", 100), component("600036", 100), component("601318", 100)});
    in.afterRedeem = true;
    // The presence of the key makes a constituent delivered; its value stays at the default.
    // 601318 gets no entry and is therefore passed over without an order or a message.
    in.delivered["600000"] = {};
    in.delivered["600036"] = {};
    std::set<std::string> sold;
    BasketOrderBuilder::Result first = BasketOrderBuilder::build(in, sold, source);
    // The suspended constituent is listed as taken as well, because it was tried. What counts is
    // the attempt and not the order.
    EXPECT_EQ(first.redeemTaken, (std::vector<std::string>{"600000", "600036"}));
    EXPECT_EQ(quantities(first), std::vector<std::int64_t>{100});
    EXPECT_EQ(first.skipMessages.size(), 1u);   // suspended
    sold.insert(first.redeemTaken.begin(), first.redeemTaken.end());
    // Trading resumes, so the code would now pass the checks. It must still be left alone, because
    // its code is in the set of those already tried.
    source.stocks["600036"].status = 0;
    const BasketOrderBuilder::Result again = BasketOrderBuilder::build(in, sold, source);
    EXPECT_TRUE(again.orders.empty());
    EXPECT_TRUE(again.redeemTaken.empty());
    EXPECT_TRUE(again.skipMessages.empty());
}

// The combined legs are priced by their own side settings when the switch asks for it.
TEST(BasketOrderPrice, TheCombinedLegsTakeTheirOwnSidePrices)
{
    // No constituents are needed, as only the choice of the side settings is asked for and nothing
    // is built.
    BasketOrderBuilder::Inputs in = basketOf(1, {});
    in.sides[0].priceType = 23;
    // Price kind 5 and two float ticks differ from the side's own values, so the answer shows
    // which setting was taken.
    in.combinedSidePrices[0] = SidePriceSetting{5, 2};
    // The combined leg alone changes nothing. Both it and the switch set further down have to be
    // on, and taking either away brings back the side's own price kind 23.
    in.buyAndCreate = true;
    EXPECT_EQ(BasketOrderBuilder::sideSettings(in).priceType, 23);
    in.useCombinedSidePrices = true;
    EXPECT_EQ(BasketOrderBuilder::sideSettings(in).priceType, 5);
    EXPECT_EQ(BasketOrderBuilder::sideSettings(in).floatTicks, 2);
    in.buyAndCreate = false;
    EXPECT_EQ(BasketOrderBuilder::sideSettings(in).priceType, 23);
}

} // namespace
