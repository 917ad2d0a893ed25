/*
 * Checks a UiDataManager through its setters, getters and signals: current codes, basket settings
 * and their spread to stored constituents, records kept per side, and two lists of codes. Those
 * tests each drive stores directly in the test's own thread, with codeField and tradeSet building
 * the input. The last test takes the store from a DataManager instead, where it lives in a worker
 * thread, and feeds it fee rates through CountingFees. There the order matters: the fee source is
 * installed before the bridge exists, and the reader thread is joined before the bridge goes.
 */
#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/settings/tradesetparams.h"
#include "fundbasket/workers/uidatamanager.h"
#include "platform/prefstore/PrefStore.h"
#include "platform/testkit/TestSupport.h"
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Pads a code with NULs to a field of 24 bytes, so "510300" gets 18 of them. The padding counts in
// QByteArray comparisons: a padded and a bare code are not equal. The code may have at most 24
// characters.
QByteArray codeField(const char* code)
{
    QByteArray field(code);
    field.append(QByteArray(24 - field.size(), '\0'));
    return field;
}

// Builds a record with both sides set and different values on each, so that a mix-up of buy and
// sell shows. The code and its terminator must fit into record.code.
StockTradeSet tradeSet(const char* code, std::int32_t buyPriceType, std::int32_t sellPriceType)
{
    StockTradeSet record;
    // Everything not assigned below, such as useStock and limitRule, stays zero.
    std::memset(&record, 0, sizeof record);
    std::strcpy(record.code, code);
    record.buy.isSet = 1;
    record.buy.priceMode = 1;
    record.buy.priceType = buyPriceType;
    record.buy.floatTicks = 3;
    record.buy.price = 123400;
    record.sell.isSet = 1;
    record.sell.priceMode = 0;
    record.sell.priceType = sellPriceType;
    record.sell.floatTicks = -1;
    record.sell.price = 0;
    return record;
}

} // namespace

// The stock code follows the ETF code, but a cash code must not replace it. The refused cases
// share the first six characters 159900, whether padded, bare or followed by more text; "15990",
// one digit shorter, is taken.
TEST(UiDataStore, CurrentEtfAndStockFollowTheCashCodeRule)
{
    UiDataManager store;
    QSignalSpy etf(&store, &UiDataManager::currentEtfCodeChanged);
    QSignalSpy stock(&store, &UiDataManager::currentStockCodeChanged);
    QSignalSpy stockAndAmount(&store, &UiDataManager::currentStockCodeAndAmountChanged);
    EXPECT_EQ(store.currentStockAmount(), -1);

    store.setCurrentEtfCode(codeField("510300"));
    EXPECT_EQ(store.currentEtfCode(), codeField("510300"));
    EXPECT_EQ(store.currentStockCode(), codeField("510300"));
    ASSERT_EQ(etf.count(), 1);
    EXPECT_EQ(etf[0][0].toByteArray(), codeField("510300"));
    // The stock code has changed along with the ETF code, yet only the ETF signal is expected.
    EXPECT_EQ(stock.count(), 0);

    struct Case
    {
        QByteArray code;
        bool taken;
    };
    const Case cases[] = {
        {codeField("159900"), false},
        {QByteArray("159900"), false},
        {QByteArray("159900xyz"), false},
        {codeField("600000"), true},
        {codeField("15990"), true},
    };
    // Carries the last accepted code from case to case, because a refused code must leave the
    // previous one in place.
    QByteArray expected = codeField("510300");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.constData());
        // Counts are compared with a value read just before the call, so signals from earlier
        // cases do not matter.
        const int before = stock.count();
        store.setCurrentStockCode(c.code);
        if (c.taken)
            expected = c.code;
        EXPECT_EQ(store.currentStockCode(), expected);
        EXPECT_EQ(stock.count(), before + (c.taken ? 1 : 0));

        const int beforeAmount = stockAndAmount.count();
        // For a taken code this repeats the code set just above, and the signal is still expected:
        // an equal code does not suppress it.
        store.setCurrentStockCodeAndAmount(c.code, 700);
        EXPECT_EQ(stockAndAmount.count(), beforeAmount + (c.taken ? 1 : 0));
        EXPECT_EQ(store.currentStockCode(), expected);
    }
    EXPECT_EQ(store.currentStockAmount(), 700);
    EXPECT_EQ(store.currentEtfCode(), codeField("510300"));
    EXPECT_EQ(etf.count(), 1);
}

// Each row changes some basket settings and states what must reach the stored constituents. Prices
// follow only in the row that is not a refresh, while the four switches are copied one by one, and
// only if changed.
TEST(UiDataStore, BasketSettingsReachTheStoredConstituentsAsTheirSwitchesChange)
{
    struct Case
    {
        const char* name;
        void (*change)(UiBasketSet&);
        bool isRefresh;
        bool pricesFollowBasket;
        bool buyUseStock, buyLimit, sellUseStock, sellLimit;   // which per-constituent switch changes
        int countSignals;
    };
    const Case cases[] = {
        {"buy price type, not a refresh", [](UiBasketSet& s) { s.buyPriceType = 12; s.buyFloatTicks = 2; s.sellFloatTicks = -5; },
         false, true, false, false, false, false, 0},
        {"buy price type, a refresh", [](UiBasketSet& s) { s.buyPriceType = 12; }, true, false, false, false, false, false, 0},
        {"no sell at limit-up alone", [](UiBasketSet& s) { s.noSellLimitUp = 1; }, true, false, false, false, false, true, 0},
        {"use stock alone", [](UiBasketSet& s) { s.useStock = 1; }, true, false, true, false, false, false, 0},
        {"no buy at limit-down and sell by usable", [](UiBasketSet& s) { s.noBuyLimitDown = 1; s.sellByUsable = 0; },
         true, false, false, true, true, false, 0},
        {"same units", [](UiBasketSet& s) { s.units = 1; }, true, false, false, false, false, false, 0},
        {"other units", [](UiBasketSet& s) { s.units = 3; }, true, false, false, false, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each row, so that a change is measured against the initial settings and
        // not against the previous row.
        UiDataManager store;
        StockTradeSet stored = tradeSet("600000", 5, 14);
        stored.buy.useStock = 7;   // values no switch of the basket holds, so a copy shows
        stored.buy.limitRule = 7;
        stored.sell.useStock = 7;
        stored.sell.limitRule = 7;
        // The sell half is given here too, although the side is 1 (buy). The checks below read its
        // 14 and 7 back, so the first record for a code is expected to be kept whole.
        store.setStockTradeSet(&stored, 1);
        const StockTradeSet other = tradeSet("000001", 9, 9);
        store.setStockTradeSet(&other, 2);
        QSignalSpy count(&store, &UiDataManager::currentEtfCountChanged);

        UiBasketSet set;
        c.change(set);
        store.setBasketSet(set, c.isRefresh);
        EXPECT_EQ(count.count(), c.countSignals);
        EXPECT_EQ(store.currentEtfCount(), set.units);
        EXPECT_EQ(store.basketSet().buyPriceType, set.buyPriceType);

        const StockTradeSet after = store.stockTradeSet("600000");
        if (c.pricesFollowBasket) {
            // The unary plus hands the macro a plain promoted value instead of a reference to the
            // field, so small integer types print as numbers.
            EXPECT_EQ(+after.buy.priceMode, 2);
            EXPECT_EQ(+after.buy.priceType, 12);
            EXPECT_EQ(+after.buy.floatTicks, 2);
            EXPECT_EQ(+after.buy.price, 0);
            EXPECT_EQ(+after.sell.priceMode, 2);
            EXPECT_EQ(+after.sell.priceType, 23);
            EXPECT_EQ(+after.sell.floatTicks, -5);
            // The second stock was stored with side 2, and its prices must follow the basket as
            // well.
            EXPECT_EQ(+store.stockTradeSet("000001").sell.priceMode, 2);
        } else {
            EXPECT_EQ(+after.buy.priceMode, 1);
            EXPECT_EQ(+after.buy.priceType, 5);
            EXPECT_EQ(+after.buy.floatTicks, 3);
            EXPECT_EQ(+after.buy.price, 123400);
            EXPECT_EQ(+after.sell.priceMode, 0);
            EXPECT_EQ(+after.sell.priceType, 14);
        }
        EXPECT_EQ(+after.buy.isSet, 1);
        // A switch that did not change must leave the 7 alone. In the row for limit-down and
        // usable, buy.limitRule becomes 1 and sell.useStock 0, while the other two stay 7.
        EXPECT_EQ(+after.buy.useStock, c.buyUseStock ? set.useStock : 7);
        EXPECT_EQ(+after.buy.limitRule, c.buyLimit ? set.noBuyLimitDown : 7);
        EXPECT_EQ(+after.sell.useStock, c.sellUseStock ? set.sellByUsable : 7);
        EXPECT_EQ(+after.sell.limitRule, c.sellLimit ? set.noSellLimitUp : 7);
    }
}

TEST(UiDataStore, ConstituentSettingsReplaceOnlyTheSideGiven)
{
    UiDataManager store;
    // A record without a code and a null pointer must both be ignored, leaving the map empty.
    StockTradeSet none = tradeSet("", 1, 1);
    store.setStockTradeSet(&none, 1);
    store.setStockTradeSet(nullptr, 1);
    EXPECT_TRUE(store.codeTradeSets().empty());

    StockTradeSet buyOnly = tradeSet("600000", 4, 0);
    std::memset(&buyOnly.sell, 0, sizeof buyOnly.sell);
    store.setStockTradeSet(&buyOnly, 1);
    StockTradeSet stored = store.stockTradeSet("600000");
    EXPECT_EQ(+stored.buy.priceType, 4);
    EXPECT_EQ(+stored.sell.isSet, 0);

    // The buy type 9 differs from the stored 4, so a call for side 2 that also touched the buy
    // side would show. The same record given with side 1 then turns the 4 into 9.
    const StockTradeSet sellSide = tradeSet("600000", 9, 17);
    store.setStockTradeSet(&sellSide, 2);
    stored = store.stockTradeSet("600000");
    EXPECT_EQ(+stored.buy.priceType, 4);
    EXPECT_EQ(+stored.sell.priceType, 17);
    EXPECT_EQ(+stored.sell.isSet, 1);
    store.setStockTradeSet(&sellSide, 1);
    EXPECT_EQ(+store.stockTradeSet("600000").buy.priceType, 9);

    // An unknown code yields a record of zero bytes, and looking it up must not insert it: the
    // size checked below is still 1.
    const StockTradeSet absent = store.stockTradeSet("000002");
    const StockTradeSet zero{};
    EXPECT_EQ(std::memcmp(&absent, &zero, sizeof zero), 0);
    EXPECT_EQ(store.codeTradeSets().size(), 1u);
    store.clearCodeTradeSets();
    EXPECT_TRUE(store.codeTradeSets().empty());

    std::map<int, BasketSideSet> sides{{0, BasketSideSet{23, 1, 0, 1, 1.0, 1}}, {1, BasketSideSet{11, 0, 1, 0, 0.5, 0}}};
    store.setStockTradeSets(sides);
    EXPECT_EQ(+store.stockTradeSets().at(1).priceType, 11);
}

// In the first list one removal undoes two additions of the same code. The second list refuses a
// duplicate when adding, but keeps those handed over as a whole list.
TEST(UiDataStore, BothNotTradedListsKeepTheirOwnDuplicateRules)
{
    UiDataManager store;
    store.addUntradedCode("600000");
    store.addUntradedCode("600000");
    store.addUntradedCode("000001");
    EXPECT_TRUE(store.isUntradedCode("600000"));
    store.removeUntradedCode("600000");
    EXPECT_FALSE(store.isUntradedCode("600000"));
    EXPECT_TRUE(store.isUntradedCode("000001"));
    store.setUntradedCodes({"1", "2"});
    EXPECT_TRUE(store.isUntradedCode("2"));
    store.clearUntradedCodes();
    EXPECT_FALSE(store.isUntradedCode("1"));

    store.addUntradedCodeString("600000");
    store.addUntradedCodeString("600000");
    EXPECT_EQ(store.untradedCodeStrings(), std::vector<std::string>{"600000"});
    store.setUntradedCodeStrings({"a", "b", "a"});
    // Removes just the first match: {"a", "b", "a"} becomes {"b", "a"}. The outer parentheses in
    // the next check keep the macro from splitting at the comma in the braces.
    store.removeUntradedCodeString("a");
    EXPECT_EQ(store.untradedCodeStrings(), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(store.hasUntradedCodeString("a"));
    store.clearUntradedCodeStrings();
    EXPECT_FALSE(store.hasUntradedCodeString("b"));
}

namespace {

// Installs itself as the source of trade parameters for its lifetime and answers the fee request
// with a block in which one rate is set. Other requests go to the base class.
class CountingFees : public TradeSetParams
{
public:
    CountingFees() { install(this); }
    ~CountingFees() override { install(nullptr); }
    QByteArray param(int parameter) override
    {
        if (parameter != TRADESET_PARAM_FEES)
            return TradeSetParams::param(parameter);
        TradeSetFeeBlock block{};
        block.shenzhen[0] = shenzhenBuyRate.load();
        // QByteArray copies the bytes, so the local block may end with the call.
        return QByteArray(reinterpret_cast<const char*>(&block), sizeof block);
    }
    // Atomic because the test thread changes it while the worker thread may be reading it for a
    // rebuild.
    std::atomic<double> shenzhenBuyRate{0.1};
};

} // namespace

// The store of a window lives in its worker thread: a fee change announced on the GUI thread
// rebuilds its records there, while the GUI and another thread keep reading them.
TEST(UiDataStore, FeeRecordsAreRebuiltInTheWorkerThreadWhileOthersRead)
{
    // Declared first and so destroyed last: the source stays installed for as long as the bridge
    // exists.
    CountingFees fees;
    QWidget owner;
    auto bridge = std::make_unique<DataManager>(&owner);
    UiDataManager* store = bridge->uiDataManager();
    ASSERT_TRUE(store);
    // The move to the worker thread is awaited, since the test is about access from outside that
    // thread.
    ASSERT_TRUE(testkit::processEventsUntil([&] { return store->thread() == bridge->workerThread(); }));

    std::atomic<bool> stop{false};
    // The values read are not used; the loop is there to overlap with the rebuilds and writes
    // below.
    std::thread reader([&] {
        while (!stop.load()) {
            store->feeRates(0);
            store->basketSet();
            store->hasUntradedCodeString("600000");
        }
    });
    for (double rate : {0.2, 0.3, 0.45}) {
        // The rate must be stored before the reload is announced, or the rebuild could read the
        // old one. Each rate differs from the one before, so the wait below cannot end on an
        // earlier record.
        fees.shenzhenBuyRate = rate;
        ConfigManager::instance()->reloadFeeRates();
        // EXPECT rather than ASSERT: returning here would destroy a joinable std::thread, which
        // terminates the program.
        EXPECT_TRUE(testkit::processEventsUntil(
            [&] { return store->feeRates(0).values[FeeRateSet::ComponentBuyRate] == rate; }));
        store->addUntradedCodeString("600000");
        store->setBasketSet(UiBasketSet{}, false);
    }
    // The reader uses a raw pointer obtained from the bridge, so it has to finish before the
    // bridge is reset.
    stop = true;
    reader.join();
    bridge.reset();
}
