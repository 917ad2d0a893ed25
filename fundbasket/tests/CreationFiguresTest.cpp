/*
 * Checks the four calculations behind creating a fund from its basket: the holdings check before
 * the order, the trade type, the figures of the confirmation and the count of filled constituents.
 * Each test fills a FixtureSource with prices and holdings, builds a basket with the helpers and
 * passes both to a static function of CreationOrderFigures. Prices enter the source in yuan and
 * are stored as integers of 1/10000 yuan, while the expected amounts are in yuan again. A
 * constituent without a snapshot has no price, and several cases depend on that.
 */
#include "fundbasket/workers/creationorderfigures.h"
#include "platform/tradehub/TradeTypes.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int Shenzhen = 0;
constexpr int Shanghai = 1;

// One constituent as the fixture market knows it: prices in yuan.
struct Stock
{
    const char* code;
    int market = Shanghai;
    double last = 10.0;
    double ask = 10.0;
    double preClose = 10.0;
    char phase = 'T';
    bool limitUp = false;
    bool limitDown = false;
};

// Adding one half before the cast rounds to the nearest unit, so a product that lands just below a
// whole number is not cut down by one. 10.5 yuan becomes 105000. It suits prices of zero and above
// only.
std::uint32_t scaled(double yuan)
{
    return static_cast<std::uint32_t>(yuan * 10000 + 0.5);
}

class FixtureSource : public CreationOrderFigures::Source
{
public:
    // Stores one snapshot per code, and adding a code again replaces it. The ask can differ from
    // the last price, which lets a test tell which of the two a figure uses.
    void add(const Stock& stock)
    {
        CTZDCM_struStockMarketData s{};
        std::strncpy(s.code, stock.code, sizeof s.code - 1);
        s.market = stock.market;
        s.status = stock.phase;
        s.preClose = scaled(stock.preClose);
        s.last = scaled(stock.last);
        s.askPrice[0] = scaled(stock.ask);
        s.bidPrice[0] = scaled(stock.last);
        // A stock is at its limit when its last price equals that limit. Without the flags the
        // limits lie well away: a last price of 100000 gets 200000 above and 50000 below.
        s.limitUp = stock.limitUp ? s.last : s.last * 2;
        s.limitDown = stock.limitDown ? s.last : s.last / 2;
        snapshots[stock.code] = s;
    }
    // The available quantity goes into redeemable and is kept apart from the full holding. A
    // second call for the same code adds another record and does not replace the first.
    void hold(const char* code, std::int64_t available, std::int64_t holding)
    {
        CTZStockAnsFun0302 h{};
        std::strncpy(h.code, code, sizeof h.code - 1);
        h.redeemable = available;
        h.holding = holding;
        held.push_back(h);
    }

    bool findSnapshot(const char* code, CTZDCM_struStockMarketData* out) override
    {
        // An unknown code returns false and leaves the output untouched. That is how the tests
        // present a constituent without a market snapshot.
        const auto found = snapshots.find(code);
        if (found == snapshots.end())
            return false;
        *out = found->second;
        return true;
    }
    bool isFundCode(const char* code, int market) override { return market == Shanghai && funds.count(code); }
    std::int64_t priceAt(const char* code, int kind, int, int, std::int64_t) override
    {
        const auto found = snapshots.find(code);
        if (found == snapshots.end())
            return 0;
        // Kind 10 gives the first ask and any other kind the last price, still in 1/10000 yuan. A
        // code without a snapshot gives 0, and the remaining arguments play no part.
        return kind == 10 ? found->second.askPrice[0] : found->second.last;
    }
    std::vector<CTZStockAnsFun0302> holdings() override
    {
        // Counts the calls, so a test can prove that one check reads the holdings once and not
        // once per component.
        ++holdingRefreshes;
        return held;
    }

    std::map<std::string, CTZDCM_struStockMarketData> snapshots;
    std::vector<CTZStockAnsFun0302> held;
    std::set<std::string> funds;
    int holdingRefreshes = 0;
};

// The quantity is for one creation unit, and so is the substitution amount. The premium is a
// fraction: 0.1 adds 10 %. Flag '1' is the default because most cases need an ordinary component.
CTZMD_struETFRedemptionCodeList component(const char* code, int quantity, char flag = '1', double amount = 0,
                                          double premium = 0)
{
    CTZMD_struETFRedemptionCodeList c{};
    std::strncpy(c.code, code, sizeof c.code - 1);
    c.quantity = quantity;
    c.cashFlag = flag;
    c.creationAmount = amount;
    c.creationRate = premium;
    return c;
}

EtfFullInfo basket(std::vector<CTZMD_struETFRedemptionCodeList> components)
{
    EtfFullInfo etf;
    std::strcpy(etf.head.code, "510050");
    std::strcpy(etf.head.redemptionCode, "510051");
    etf.head.market = Shanghai;
    etf.head.unit = 900000;
    // The count is taken before the vector is moved on the next line; afterwards the size would no
    // longer be that of the list.
    etf.head.componentCount = static_cast<std::int32_t>(components.size());
    etf.components = std::move(components);
    return etf;
}

// ---- the holdings check before a creation ----

struct HoldingsCase
{
    const char* name;
    std::vector<Stock> stocks;
    std::vector<CTZMD_struETFRedemptionCodeList> components;
    std::vector<std::pair<const char*, std::int64_t>> held;   // code, available
    std::set<std::string> untraded;
    bool limitRule;
    int units;
    double maxRatio;
    double value;
    double cash;
    double shortage;
    bool passes;
};

TEST(CreationHoldingsCheck, ValueCashAndShortageDecideAgainstTheHighestRatio)
{
    // V is priced at the ask and S at the last price. In the part-held case 300 are needed and 100
    // held: V = 11 x 300 = 3300, S = 10 x 200 = 2000, and 2000 / 3300 = 0.61 passes 0.7. In the
    // suspended case C = 9 x 100 = 900 and S = 10 x 60 = 600, so 600 / 2100 = 0.29. With S at 0
    // the check passes at ratio 0. With S above 0, V must exceed C, as the quotient would
    // otherwise be undefined or negative and slip under every limit.
    const std::vector<HoldingsCase> cases = {
        {"fully held passes whatever the ratio", {{"600000", Shanghai, 10, 10.5}, {"600036", Shanghai, 20, 20}},
         {component("600000", 100), component("600036", 200)}, {{"600000", 200}, {"600036", 400}}, {}, false, 2, 0.0,
         /*V*/ 10.5 * 200 + 20 * 400, 0, 0, true},
        {"nothing priced: V = C = S = 0 passes", {}, {component("600000", 100)}, {}, {}, false, 1, 0.0, 0, 0, 0, true},
        {"a component not held adds its last-price value with its premium to S",
         {{"600000", Shanghai, 10, 10}, {"600036", Shanghai, 20, 20}},
         {component("600000", 100, '1', 0, 0.1), component("600036", 100)}, {{"600036", 100}}, {}, false, 1, 0.5,
         3000, 0, 10 * 100 * 1.1, true},
        {"a part held adds only its shortage at the last price", {{"600000", Shanghai, 10, 11}},
         {component("600000", 300)}, {{"600000", 100}}, {}, false, 1, 0.7, 3300, 0, 2000, true},
        {"a suspended component adds its value at the previous close to C and its shortage to S",
         {{"600000", Shanghai, 10, 10, 9.0, 'S'}, {"600036", Shanghai, 20, 20}},
         {component("600000", 100), component("600036", 100)}, {{"600000", 40}, {"600036", 100}}, {}, false, 1, 1.0,
         3000, 900, 600, true},
        {"must-cash components add their substitution amount per unit to C",
         {{"600000", Shanghai, 10, 10}, {"600606", Shanghai, 5, 5}},
         {component("600000", 100), component("600606", 100, '2', 300)}, {{"600000", 200}, {"600606", 200}}, {}, false,
         2, 0.0, 10 * 200 + 5 * 200, 600, 0, true},
        {"V = C with S above 0 fails", {{"600000", Shanghai, 10, 10}},
         {component("600000", 100, '2', 1000)}, {}, {}, false, 1, 100.0, 1000, 1000, 1000, false},
        {"V below C with S above 0 fails", {{"600000", Shanghai, 10, 10}},
         {component("600000", 100, '2', 5000)}, {}, {}, false, 1, 100.0, 1000, 5000, 1000, false},
        {"limit down with the buy side's rule: the shortage is cash too", {{"600000", Shanghai, 10, 10, 10, 'T', false, true}},
         {component("600000", 100)}, {{"600000", 30}}, {}, true, 1, 10.0, 1000, 700, 700, true},
        {"limit down without the rule adds no cash", {{"600000", Shanghai, 10, 10, 10, 'T', false, true}},
         {component("600000", 100)}, {{"600000", 30}}, {}, false, 1, 10.0, 1000, 0, 700, true},
        {"a component marked not to trade and not held: its value is cash",
         {{"600000", Shanghai, 10, 10}, {"600036", Shanghai, 20, 20}},
         {component("600000", 100), component("600036", 100)}, {{"600036", 100}}, {"600000"}, false, 1, 1.0, 3000, 1000,
         1000, true},
    };
    for (const HoldingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new source for each case: snapshots and holdings would otherwise carry over, and the
        // refresh counter could not be compared with 1.
        FixtureSource source;
        for (const Stock& s : c.stocks)
            source.add(s);
        for (const auto& [code, available] : c.held)
            source.hold(code, available, available);
        CreationOrderFigures::HoldingsInputs in;
        in.etf = basket(c.components);
        in.units = c.units;
        in.limitRule = c.limitRule;
        in.untraded = c.untraded;
        in.maxRatio = c.maxRatio;
        const CreationOrderFigures::HoldingsFigures out = CreationOrderFigures::checkHoldings(in, source);
        EXPECT_NEAR(out.value, c.value, 1e-6);
        EXPECT_NEAR(out.cash, c.cash, 1e-6);
        EXPECT_NEAR(out.shortage, c.shortage, 1e-6);
        EXPECT_EQ(out.passes, c.passes);
        EXPECT_EQ(source.holdingRefreshes, 1) << "the holdings are refreshed once per check";
    }
    // the ratio itself: S / (V - C) = 1100 / 3000 passes 0.37 and fails 0.36
    FixtureSource source;
    source.add({"600000", Shanghai, 10, 10});
    source.add({"600036", Shanghai, 20, 20});
    source.hold("600036", 100, 100);
    CreationOrderFigures::HoldingsInputs in;
    in.etf = basket({component("600000", 100, '1', 0, 0.1), component("600036", 100)});
    in.maxRatio = 0.37;
    EXPECT_TRUE(CreationOrderFigures::checkHoldings(in, source).passes);
    in.maxRatio = 0.36;
    EXPECT_FALSE(CreationOrderFigures::checkHoldings(in, source).passes);
}

TEST(CreationHoldingsCheck, CrossMarketAndUnknownComponentsAreLeftOut)
{
    FixtureSource source;
    source.add({"000001", Shenzhen, 10, 10});
    source.add({"600000", Shanghai, 20, 20});
    source.add({"159900", Shenzhen, 1, 1});
    CreationOrderFigures::HoldingsInputs in;
    in.etf = basket({component("000001", 100), component("600000", 100), component("159900", 0)});
    in.etf.head.market = Shenzhen;
    // The tests below look at the value alone, so the ratio is just set high.
    in.maxRatio = 100;
    // a Shenzhen list with Shanghai stocks and the cash line, created in the exchange: the
    // Shanghai constituents are settled elsewhere
    in.szCrossMarket = true;
    in.crossMarket = true;
    in.has159900 = true;
    EXPECT_NEAR(CreationOrderFigures::checkHoldings(in, source).value, 1000, 1e-6);
    // The Shanghai stock is left out only together with the cash line flag. Without it both stocks
    // count again: 10 x 100 + 20 x 100 = 3000.
    in.has159900 = false;
    EXPECT_NEAR(CreationOrderFigures::checkHoldings(in, source).value, 3000, 1e-6);
    // a list with constituents the code table does not know: its Shenzhen ones are left out
    in.szCrossMarket = false;
    // Now the other side is dropped: 1000 of the Shenzhen stock goes and 2000 of the Shanghai
    // stock stays.
    in.hasUnknown = true;
    EXPECT_NEAR(CreationOrderFigures::checkHoldings(in, source).value, 2000, 1e-6);
}

// ---- the trade type of the order ----

TEST(CreationTradeType, FollowsTheListKindTheComponentsAndTheFundsSecurityKind)
{
    struct Case
    {
        int listKind, marketKind, securityKind, creation, redemption;
    };
    // The list kind decides first, and the components are consulted when it is 0. A fund kind of
    // 0x22 or 0x27 then takes over in the cross-market and cross-border rows shown. In 0x1122 the
    // low byte is 0x22, so a cross-border list gives 9 and 10 instead of 50 and 51.
    const Case cases[] = {
        {3, 0, 0x30, 3, 4},   // a single-market list
        {0, 0, 0x30, 3, 4},
        {1, 0, 0x30, 50, 51}, // cross-border
        {2, 0, 0x30, 5, 6},   // cross-market
        {5, 0, 0x30, 5, 6},
        {0, 1, 0x30, 50, 51}, // decided by the components: one missing from the code table
        {0, 2, 0x30, 5, 6},   // constituents in both exchanges
        {0, 2, 0x22, 9, 10},  // ... but a fund of kind 0x22 or 0x27 is created as a LOF
        {0, 2, 0x27, 9, 10},
        {1, 0, 0x1122, 9, 10},   // only the low byte counts
        {3, 2, 0x30, 3, 4},   // the components decide only for list kind 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.listKind << "/" << c.marketKind << "/" << c.securityKind);
        // Both directions are checked from the same row, since the redemption type is a separate
        // number and not a sign or flag on the creation type.
        EXPECT_EQ(CreationOrderFigures::tradeType(true, c.listKind, c.marketKind, c.securityKind), c.creation);
        EXPECT_EQ(CreationOrderFigures::tradeType(false, c.listKind, c.marketKind, c.securityKind), c.redemption);
    }
}

// ---- the confirmation of a creation ----

TEST(CreationConfirmation, CashNeededAndRatioOverTheBasketValue)
{
    struct Case
    {
        const char* name;
        std::vector<CTZMD_struETFRedemptionCodeList> components;
        std::vector<std::pair<const char*, std::int64_t>> held;   // code, holding
        int units;
        double value;
        double cash;
        double ratio;
    };
    // The ratio is a percentage of the basket value. With quantity 0, 2 units x 1500 = 3000 goes
    // into both sums: 3000 / (2000 + 3000) = 60 %. In the shortage case 60 missing shares at 10
    // and 100 at 20 make 2600 of 3000, about 86.7 %. The fund case gives 10 x 100 x 10 = 10000,
    // none of it held, so 100 %.
    const std::vector<Case> cases = {
        {"fully held, nothing substituted", {component("600000", 100), component("600036", 200)},
         {{"600000", 300}, {"600036", 600}}, 3, 10 * 300 + 20 * 600, 0, 0},
        {"a quantity 0 adds units x its substitution amount to V",
         {component("600000", 100), component("600606", 0, '2', 1500)}, {{"600000", 200}}, 2, 2000 + 3000, 3000,
         60.0},
        {"a shortage is cash at the last price", {component("600000", 100), component("600036", 100)},
         {{"600000", 40}}, 1, 3000, 600 + 2000, 2600.0 / 3000 * 100},
        {"a Shanghai fund counts ten times", {component("510300", 100)}, {}, 1, 10 * 100 * 10, 10000, 100},
        {"nothing priced shows 0, not a division by 0", {component("999999", 100)}, {}, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureSource source;
        // The ask is set above the last price on purpose. The expected 10 x 300 shows that the
        // confirmation values the basket at the last price, where the holdings check uses the ask.
        source.add({"600000", Shanghai, 10, 10.5});
        source.add({"600036", Shanghai, 20, 20});
        source.add({"510300", Shanghai, 10, 10});
        // Tenfold counting depends on the source calling the code a fund, not on its first digits.
        source.funds.insert("510300");
        // Available and full holding get the same number, so these cases do not depend on which of
        // the two is read.
        for (const auto& [code, holding] : c.held)
            source.hold(code, holding, holding);
        CreationOrderFigures::ConfirmationInputs in;
        in.etf = basket(c.components);
        in.units = c.units;
        const CreationOrderFigures::ConfirmationFigures out = CreationOrderFigures::confirmation(in, source);
        EXPECT_NEAR(out.basketValue, c.value, 1e-6);
        EXPECT_NEAR(out.cashNeeded, c.cash, 1e-6);
        EXPECT_NEAR(out.cashRatio(), c.ratio, 1e-6);
    }
}

TEST(CreationConfirmation, UnderTheCrossMarketSwitchTheCashLineAndShanghaiStocksAreLeftOut)
{
    FixtureSource source;
    source.add({"000001", Shenzhen, 10, 10});
    source.add({"600000", Shanghai, 20, 20});
    CreationOrderFigures::ConfirmationInputs in;
    // The cash line has no snapshot in the source. Its quantity is 0, so it counts through its
    // amount of 700 and needs no price.
    in.etf = basket({component("000001", 100), component("600000", 100), component("159900", 0, '2', 700)});
    in.etf.head.market = Shenzhen;
    in.crossMarket = true;
    in.has159900 = true;
    // every line counts without the switch, the cash line included
    CreationOrderFigures::ConfirmationFigures out = CreationOrderFigures::confirmation(in, source);
    EXPECT_NEAR(out.basketValue, 1000 + 2000 + 700, 1e-6);
    // The two flags set earlier have no effect until this one joins them. Then only the Shenzhen
    // stock is left, and as nothing is held its whole value of 1000 is also the cash needed.
    in.szCrossMarket = true;
    out = CreationOrderFigures::confirmation(in, source);
    EXPECT_NEAR(out.basketValue, 1000, 1e-6);
    EXPECT_NEAR(out.cashNeeded, 1000, 1e-6);
}

// ---- how far a bought basket has filled ----

CTZStockAnsFun0306 fillOf(const char* code, std::int64_t quantity)
{
    CTZStockAnsFun0306 f{};
    std::strncpy(f.code, code, sizeof f.code - 1);
    // A fixed number, because the log lines compared further down quote it.
    std::strcpy(f.contractNo, "1001");
    f.status = STOCK_FILL_NORMAL;
    f.fillQty = quantity;
    return f;
}

struct Counted
{
    CreationOrderFigures::FillCount count;
    std::vector<std::string> lines;
};

// Takes the inputs by value and keeps the log texts in the order they arrive, dropping their level
// argument. The source is shared, so what a test adds to it later counts in the next call.
Counted countOver(FixtureSource& source, CreationOrderFigures::FillInputs in)
{
    Counted out;
    out.count = CreationOrderFigures::countFills(in, source, [&](int, const std::string& line) { out.lines.push_back(line); });
    return out;
}

// n constituents "6000nn" of 100 shares each, the first filled ones bought in full.
void market(FixtureSource& source, CreationOrderFigures::FillInputs& in, int n, int filled)
{
    std::vector<CTZMD_struETFRedemptionCodeList> list;
    for (int i = 0; i < n; ++i) {
        // The code lives in a buffer reused on each pass. That works because add and component
        // copy the text before the next round overwrites it.
        char code[16];
        std::snprintf(code, sizeof code, "6000%02d", i % 100);
        source.add({code, Shanghai, 10, 10});
        list.push_back(component(code, 100));
        // A full fill is 100 shares times the units, so the caller must set in.units before
        // calling this. Set later, the fills would no longer match the need.
        if (i < filled)
            in.fills[code] = fillOf(code, 100 * in.units);
    }
    in.etf = basket(list);
}

TEST(AutoPurchaseCount, TheTriggerRuleCountsFullyFilledConstituents)
{
    struct Case
    {
        const char* name;
        int constituents;
        int filled;
        bool byRatio;
        double ratio;
        bool triggered;
    };
    // The required number is rounded down: 9 x 0.8 = 7.2 asks for 7. The last row guards this,
    // because 0.8 stored as a float is slightly above 0.8 and 10 times it slightly above 8;
    // rounding up would ask for 9. With the switch off every counted constituent must be filled.
    const Case cases[] = {
        {"all filled, switch off", 5, 5, false, 1.0, true},
        {"one short, switch off", 5, 4, false, 1.0, false},
        {"10 counted need 8 at 0.8", 10, 8, true, 0.8, true},
        {"10 counted, 7 filled at 0.8", 10, 7, true, 0.8, false},
        {"9 counted need 7 at 0.8", 9, 7, true, 0.8, true},
        {"9 counted, 6 filled at 0.8", 9, 6, true, 0.8, false},
        {"a float ratio as the settings keep it", 10, 8, true, static_cast<double>(0.8f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureSource source;
        CreationOrderFigures::FillInputs in;
        // Comes before the market call, which sizes its fills by the units.
        in.units = 2;
        in.byRatio = c.byRatio;
        in.ratio = c.ratio;
        market(source, in, c.constituents, c.filled);
        const Counted out = countOver(source, in);
        EXPECT_EQ(out.count.checked, c.constituents);
        EXPECT_EQ(out.count.succeeded, c.filled);
        EXPECT_EQ(out.count.triggered, c.triggered);
    }
}

TEST(AutoPurchaseCount, ConstituentsThatCannotBeBoughtAreNotCounted)
{
    FixtureSource source;
    CreationOrderFigures::FillInputs in;
    source.add({"600001", Shanghai, 10, 10, 10, 'T', true});          // limit up
    source.add({"600002", Shanghai, 10, 10, 10, 'T', false, true});   // limit down
    source.add({"600003", Shanghai, 10, 10, 10, 'S'});                // suspended
    source.add({"600004", Shanghai, 10, 10});                         // marked not to trade
    std::vector<CTZMD_struETFRedemptionCodeList> list = {component("600001", 100), component("600002", 100),
                                                         component("600003", 100), component("600004", 100)};
    // Flags '2' to '5' give the codes 600012 to 600015. They trade normally and have a snapshot,
    // so the flag alone keeps them out of the count.
    for (char flag = '2'; flag <= '5'; ++flag) {
        const std::string code = std::string("60001") + flag;
        source.add({code.c_str(), Shanghai, 10, 10});
        list.push_back(component(code.c_str(), 100, flag));
    }
    in.untraded = {"600004"};
    in.etf = basket(list);
    // with every constituent left out, nothing counted triggers at once
    Counted out = countOver(source, in);
    EXPECT_EQ(out.count.checked, 0);
    EXPECT_TRUE(out.count.triggered);
    ASSERT_FALSE(out.lines.empty());
    EXPECT_EQ(out.lines.back(), "nSuccessItem = [0], nCheckItem = [0], 触发比例1.0");

    // flags 6 to 8 are counted, and a constituent without a snapshot is not (and says so)
    for (char flag = '6'; flag <= '8'; ++flag) {
        const std::string code = std::string("60002") + flag;
        source.add({code.c_str(), Shanghai, 10, 10});
        // Appended to the list without raising componentCount in the head. The three are still
        // counted, so the count follows the list itself.
        in.etf.components.push_back(component(code.c_str(), 100, flag));
    }
    in.etf.components.push_back(component("600999", 100));
    out = countOver(source, in);
    // 600026 to 600028 make up the 3. None has a fill, so the basket that triggered a moment ago
    // now waits.
    EXPECT_EQ(out.count.checked, 3);
    EXPECT_EQ(out.count.succeeded, 0);
    EXPECT_FALSE(out.count.triggered);
    EXPECT_NE(std::find(out.lines.begin(), out.lines.end(),
                        "未获取到行情快照的证券代码不计入nCheckItem！证券代码 = [600999]"),
              out.lines.end());

    // Shanghai constituents of a Shenzhen cross-market list created in the exchange
    FixtureSource cross;
    CreationOrderFigures::FillInputs crossIn;
    cross.add({"000001", Shenzhen, 10, 10});
    cross.add({"600000", Shanghai, 10, 10});
    crossIn.etf = basket({component("000001", 100), component("600000", 100)});
    crossIn.fills["000001"] = fillOf("000001", 100);
    // These two flags are enough here. The holdings check, by contrast, keeps the Shanghai stock
    // until has159900 is set as well. The one counted constituent is filled, so the basket
    // triggers.
    crossIn.szCrossMarket = true;
    crossIn.crossMarket = true;
    out = countOver(cross, crossIn);
    EXPECT_EQ(out.count.checked, 1);
    EXPECT_TRUE(out.count.triggered);
}

TEST(AutoPurchaseCount, FillsAreSummedAgainstTheNeedAndHoldingsDecideWithUseStock)
{
    FixtureSource source;
    CreationOrderFigures::FillInputs in;
    // Three units of 100 shares need 300 of each constituent. A fill of 299 is one share short and
    // counts as failed, with no tolerance.
    in.units = 3;
    market(source, in, 2, 0);
    in.fills["600000"] = fillOf("600000", 299);
    in.fills["600001"] = fillOf("600001", 300);
    Counted out = countOver(source, in);
    EXPECT_EQ(out.count.succeeded, 1);
    EXPECT_FALSE(out.count.triggered);
    EXPECT_NE(std::find(out.lines.begin(), out.lines.end(),
                        "nFailed++, 委托编号 = [1001], 证券代码 = [600000], 需要数量 = [300], 成交数量 = [299]"),
              out.lines.end());
    EXPECT_NE(std::find(out.lines.begin(), out.lines.end(),
                        "nSuccessItem++, 委托编号 = [1001], 证券代码 = [600001], 需要数量 = [300], 成交数量 = [300]"),
              out.lines.end());

    // with "使用库存" the holdings decide, even though every fill is in
    in.fills["600000"] = fillOf("600000", 300);
    in.useStock = true;
    source.hold("600000", 300, 300);
    source.hold("600001", 100, 100);
    out = countOver(source, in);
    EXPECT_EQ(out.count.succeeded, 1);
    EXPECT_FALSE(out.count.triggered);
    EXPECT_NE(std::find(out.lines.begin(), out.lines.end(),
                        "nFailed++, 证券代码 = [600001], 需要数量 = [300], 库存数量 = [100]"),
              out.lines.end());

    // a negative unit count needs nothing
    in.units = -1;
    in.useStock = false;
    in.fills.clear();
    out = countOver(source, in);
    EXPECT_EQ(out.count.succeeded, 0) << "no fill record, nothing counted as bought";
}

TEST(AutoPurchaseCount, ABasketWithNoPricedConstituentWaits)
{
    // the armed basket is no longer shown, so the market worker keeps none of its snapshots:
    // counting nothing must not create from a basket that may not be bought
    FixtureSource source;
    CreationOrderFigures::FillInputs in;
    // No stock is added to the source, so neither constituent has a snapshot and both drop out of
    // the count.
    in.etf = basket({component("600000", 100), component("600036", 100)});
    const Counted out = countOver(source, in);
    EXPECT_EQ(out.count.checked, 0);
    // checked is 0 here as well as in a basket excluded by rule, so priced is what tells the two
    // apart: 0 of 0 triggers only when at least one constituent had a price.
    EXPECT_EQ(out.count.priced, 0);
    EXPECT_FALSE(out.count.triggered);
}

}   // namespace
