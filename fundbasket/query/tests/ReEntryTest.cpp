/*
 * Checks how pending orders whose cancellation or rejection shows up in the fill records are sent
 * again. A test puts order numbers on the engine's pending list, scripts the fills in the shared
 * core object and calls poll. The pass matches fills to pending numbers, works out quantity and
 * price, sends order batches and takes handled numbers off the list. The checks then read the
 * batches, the remaining list, log lines, prompts and request ids. Scripted state lasts for the
 * whole test, so fills stay visible to later passes until a test replaces them.
 */
#include "fundbasket/query/reentryengine.h"
#include "fundbasket/query/tests/CancelTabSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace canceltest;

// The engine over scripted objects; a test may refuse the request buffer of given passes.
class TestEngine : public ReEntryEngine
{
public:
    using ReEntryEngine::ReEntryEngine;
    // The numbers run on over the engine's whole life and do not restart with each poll.
    std::set<int> refusedReservations;   // 0-based numbers of the buffer requests to refuse
    int reservations = 0;

protected:
    bool reserveRequests(int count) override
    {
        // The counter advances for refused requests too, so a refused number cannot come up again
        // and a later pass gets past it.
        if (refusedReservations.count(reservations++))
            return false;
        return ReEntryEngine::reserveRequests(count);
    }
};

// gtest builds a new fixture for each test, so pending numbers, fills and the reservation counter
// start afresh every time.
class ReEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.setTradeOperate(&trade);
        engine.setPrompt([this](const QString& text) { prompts << text; });
        engine.setPriceChoice(11, 0);   // the latest price, no ticks
        // The order fixes the indexes that tests use: codes[0] and quotes[0] belong to 600000.
        for (const char* code : {"600000", "510300", "000001", "159919"}) {
            core.codes.push_back(codeOf(code));
            core.quotes.push_back(snapshotOf(code));
        }
        // Must follow the pushes above; a test that adds a code later makes this call again.
        core.GetMarketCodeTable();
    }

    // Every order is entered under 600000, whatever the test's fill says. The requests sent carry
    // the fill's code and trade type, so tests can pair a number with a fill of another code.
    void pend(std::initializer_list<const char*> numbers)
    {
        std::vector<CTZStockAnsFun0304> orders;
        for (const char* number : numbers)
            orders.push_back(orderOf(number, "600000", 1));
        // The local vector dies on return, so the engine has to keep its own copy of the numbers.
        engine.addPending(orders.data(), int(orders.size()));
    }
    std::vector<std::string> pending() const { return engine.pending(); }
    // Matches a complete log entry, not a part of one, so the expected text must be exact.
    bool logged(const QString& line) const { return trade.logTexts().contains(line); }

    // Declared before the engine, which is built on core; members are destroyed in reverse order,
    // so core and trade outlive it.
    ScriptedCore<CoreObjects> core;
    TestTradeOperate trade;
    TestEngine engine{core, core, 0};
    QStringList prompts;
};

TEST_F(ReEntryTest, PendingListIsSortedWithoutDuplicates)
{
    // A null array with a positive count, and below a valid array with count zero, must both add
    // nothing.
    engine.addPending(nullptr, 3);
    const CTZStockAnsFun0304 one = orderOf("9", "600000", 1);
    engine.addPending(&one, 0);
    EXPECT_TRUE(pending().empty());
    // Numbers compare as text: "100" comes before "2" because '1' is less than '2'. Duplicates are
    // dropped within one call and also across calls, as with "100" below.
    pend({"30", "100", "30", "2"});
    pend({"100", "31"});
    EXPECT_EQ(pending(), (std::vector<std::string>{"100", "2", "30", "31"})) << "byte order, each once";
}

TEST_F(ReEntryTest, QuantitiesAreRoundedAndCappedBySellable)
{
    struct Case
    {
        int tradeType;
        int codeKind;
        std::int64_t cancelled;
        std::int64_t sellable;   // -1: no holding of the code
        std::int64_t expected;
    };
    // Types 1, 11 and 13 with kind 0x10 round up to the next hundred: 1250 gives 1300, and 1300
    // stays. Types 2 and 14 round up too, but the result is capped by the sellable quantity and
    // never falls below the cancelled one: 350 becomes 400 with 1000 sellable, 380 with 380, and
    // stays 350 with 300 or with no holding. Type 7 and the other kinds keep the cancelled
    // quantity.
    const Case cases[] = {
        {1, 0x10, 1250, -1, 1300},  {1, 0x30, 1250, -1, 1250}, {1, 0x40, 1250, -1, 1250}, {1, 0x10, 1300, -1, 1300},
        {11, 0x10, 1, -1, 100},     {13, 0x10, 1250, -1, 1300}, {7, 0x10, 1250, -1, 1250},
        {2, 0x10, 350, 1000, 400},  {2, 0x10, 350, 380, 380},   {2, 0x10, 350, 300, 350}, {2, 0x10, 350, -1, 350},
        {14, 0x10, 350, 1000, 400}, {2, 0x30, 350, 1000, 350},  {2, 0x30, 350, 300, 350},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tradeType << "/" << c.codeKind << "/" << c.cancelled << "/" << c.sellable);
        core.codes[0].kind = c.codeKind;
        core.holdings.clear();
        // The unrelated holding comes first, so an engine that took the first entry instead of
        // matching the code would cap at 5 and fail the cases that expect 400.
        if (c.sellable >= 0)
            core.holdings = {holdingOf("510300", 5), holdingOf("600000", c.sellable)};
        core.fills = {cancelFillOf("77", "600000", c.tradeType, c.cancelled)};
        core.orderBatches.clear();
        // The same number can be used for each case because the previous pass removed it from the
        // list.
        pend({"77"});
        engine.poll(false);
        ASSERT_EQ(core.orderBatches.size(), 1u);
        ASSERT_EQ(core.orderBatches[0].size(), 1u);
        const CTZStockReqFun0200& request = core.orderBatches[0][0];
        EXPECT_EQ(std::int64_t(request.quantity), c.expected);
        // Unary plus promotes a narrow field to int, so a failure prints a number and not a
        // character.
        EXPECT_EQ(+request.tradeType, c.tradeType);
        EXPECT_EQ(+request.exchange, 2);
        EXPECT_EQ(+request.priceType, 1);
        // Prices are integers in ten-thousandths: 123400 appears in the log as 12.3400.
        EXPECT_EQ(std::int64_t(request.price), 123400) << "the latest price";
        EXPECT_TRUE(pending().empty());
    }
}

TEST_F(ReEntryTest, OnlyCancelAndRejectionFillsCount)
{
    // The last argument decides: fills marked '2' and '1' are re-entered, while '0' leaves its
    // order pending. Number 4 has no fill at all and waits as well.
    core.fills = {cancelFillOf("1", "600000", 1, 100, '0'), cancelFillOf("2", "600000", 1, 200, '2'),
                  cancelFillOf("3", "000001", 1, 300, '1')};
    pend({"1", "2", "3", "4"});
    engine.poll(false);
    ASSERT_EQ(core.orderBatches.size(), 1u);
    ASSERT_EQ(core.orderBatches[0].size(), 2u);
    EXPECT_STREQ(core.orderBatches[0][0].code, "600000");
    EXPECT_EQ(std::int64_t(core.orderBatches[0][0].quantity), 200);
    EXPECT_STREQ(core.orderBatches[0][1].code, "000001");
    EXPECT_EQ(+core.orderBatches[0][1].exchange, 1);
    EXPECT_EQ(pending(), (std::vector<std::string>{"1", "4"})) << "a normal fill: the cancel was refused";
    EXPECT_EQ(trade.entrustRequestIds(), (std::vector<qint64>{core.orderKeys[0]}));
    EXPECT_TRUE(trade.autoEntrustRequestIds().empty());
    EXPECT_TRUE(logged(QStringLiteral("证券重下发送委托:买入,代码:600000,市场:SH,数量:200,价格:12.3400")))
        << trade.logTexts().join('\n').toStdString();

    // nothing new: no order, the entries wait
    const int reads = core.fillReads;
    engine.poll(false);
    // The read counter proves that the pass really looked at the fills; an unchanged list alone
    // would also result from a pass that did nothing.
    EXPECT_EQ(core.fillReads, reads + 1);
    EXPECT_EQ(core.orderBatches.size(), 1u);
    EXPECT_EQ(pending(), (std::vector<std::string>{"1", "4"}));
}

TEST_F(ReEntryTest, ThePriceFallsBackToThePreviousCloseAndAZeroPriceDropsTheRecord)
{
    engine.setPriceChoice(1, 0);   // ask ten: no price in these snapshots
    core.fills = {cancelFillOf("5", "600000", 1, 100)};
    pend({"5"});
    engine.poll(false);
    ASSERT_EQ(core.orderBatches.size(), 1u);
    EXPECT_EQ(std::int64_t(core.orderBatches[0][0].price), 120000) << "the previous close";

    // With the fallback gone as well, the price becomes 0. The record is then logged and removed,
    // so it is not tried again on later passes.
    core.quotes[0].preClose = 0;
    core.fills = {cancelFillOf("6", "600000", 1, 100)};
    pend({"6"});
    engine.poll(false);
    EXPECT_EQ(core.orderBatches.size(), 1u) << "nothing sent";
    EXPECT_TRUE(pending().empty()) << "dropped, with its line";
    EXPECT_TRUE(logged(QStringLiteral("错误日志:代码[600000],市场[SH],追单价格为0,不委托")));

    // no snapshot at all, and a code the code table does not know
    core.fills = {cancelFillOf("7", "600001", 1, 100), cancelFillOf("8", "000002", 1, 100)};
    core.codes.push_back(codeOf("600001"));
    core.GetMarketCodeTable();
    pend({"7", "8"});
    engine.poll(false);
    EXPECT_EQ(core.orderBatches.size(), 1u);
    EXPECT_TRUE(pending().empty());
    EXPECT_TRUE(logged(QStringLiteral("错误日志:代码[600001],市场[SH],追单价格为0,不委托")));
    EXPECT_TRUE(logged(QStringLiteral("错误日志:代码[000002],市场[SZ],代码列表中找不到该代码相关信息,不委托")));
}

TEST_F(ReEntryTest, CancellationsOfDifferentTimesGoInSeparatePasses)
{
    pend({"11", "12"});
    core.fills = {cancelFillOf("11", "600000", 1, 100)};
    engine.poll(false);
    core.fills.push_back(cancelFillOf("12", "510300", 2, 300));
    engine.poll(false);
    // Both fills are still in place here. Nothing is sent a third time because their numbers have
    // left the pending list.
    engine.poll(false);
    ASSERT_EQ(core.orderBatches.size(), 2u) << "each re-entered once";
    EXPECT_STREQ(core.orderBatches[0][0].code, "600000");
    EXPECT_STREQ(core.orderBatches[1][0].code, "510300");
    EXPECT_NE(core.orderKeys[0], core.orderKeys[1]);
    EXPECT_EQ(trade.entrustRequestIds(), (std::vector<qint64>{core.orderKeys[0], core.orderKeys[1]}));
}

TEST_F(ReEntryTest, TheSecondReferenceFindsOrdersWhenSwitchedOn)
{
    // order 21's cancellation carries another entrust number but the order's second reference
    CTZStockAnsFun0304 order = orderOf("21", "600000", 1);
    std::strcpy(order.reportNo, "R21");
    CTZStockAnsFun0304 unreferenced = orderOf("22", "600000", 1);
    // The reference R21 exists only in these scripted orders, not in those given to pend, so the
    // pass has to look it up here.
    core.orders = {order, unreferenced};
    core.useRecords();
    StockFillRecord byReference = cancelFillOf("X21", "600000", 1, 500);
    std::strcpy(byReference.reportNo, "R21");
    // Order 22 and this fill both lack a reference. Two empty references must not count as a
    // match, or 600 would be sent for an order that was never tied to it.
    StockFillRecord emptyReference = cancelFillOf("X22", "600000", 1, 600);
    core.fills = {byReference, emptyReference};
    pend({"21", "22", "23"});

    // Running the same data with the switch off first shows that the switch alone makes the
    // difference.
    engine.poll(false);
    EXPECT_TRUE(core.orderBatches.empty()) << "off: entrust numbers only";
    EXPECT_EQ(pending().size(), 3u);

    engine.poll(true);
    ASSERT_EQ(core.orderBatches.size(), 1u);
    ASSERT_EQ(core.orderBatches[0].size(), 1u);
    EXPECT_EQ(std::int64_t(core.orderBatches[0][0].quantity), 500);
    EXPECT_EQ(pending(), (std::vector<std::string>{"22", "23"})) << "no reference, no order: still pending";
}

TEST_F(ReEntryTest, TheRedemptionGroupGoesInItsOwnRequestAfterTheNormalOne)
{
    trade.addRedeemNumber("32");
    // The redemption fill is listed first on purpose: the normal batch must still go out first.
    // Both request ids are recorded as entrust ids, but only the redemption one as an auto entrust
    // id.
    core.fills = {cancelFillOf("32", "510300", 2, 900), cancelFillOf("31", "600000", 1, 100)};
    pend({"31", "32"});
    engine.poll(false);
    ASSERT_EQ(core.orderBatches.size(), 2u);
    EXPECT_STREQ(core.orderBatches[0][0].code, "600000");
    EXPECT_STREQ(core.orderBatches[1][0].code, "510300");
    EXPECT_EQ(trade.entrustRequestIds(), (std::vector<qint64>{core.orderKeys[0], core.orderKeys[1]}));
    EXPECT_EQ(trade.autoEntrustRequestIds(), (std::vector<qint64>{core.orderKeys[1]}));

    // none of the normal orders can be priced: the redemption group still goes
    trade.addRedeemNumber("34");
    // SetUp adds no 600009, so number 33 is dropped and the normal group ends up with nothing to
    // send.
    core.fills = {cancelFillOf("33", "600009", 1, 100), cancelFillOf("34", "510300", 2, 900)};
    pend({"33", "34"});
    engine.poll(false);
    ASSERT_EQ(core.orderBatches.size(), 3u);
    EXPECT_STREQ(core.orderBatches[2][0].code, "510300");
    EXPECT_EQ(trade.autoEntrustRequestIds().back(), core.orderKeys[2]);
    EXPECT_TRUE(pending().empty());
}

TEST_F(ReEntryTest, ARecordWithoutShareholderIsSkippedAndTheOthersGo)
{
    core.codesWithoutHolder = {"000001"};
    core.fills = {cancelFillOf("41", "000001", 1, 100), cancelFillOf("42", "600000", 1, 200)};
    pend({"41", "42"});
    engine.poll(false);
    ASSERT_EQ(core.orderBatches.size(), 1u);
    // Requests are packed without gaps: the second record takes slot 0, and no blank request is
    // sent for the skipped one.
    ASSERT_EQ(core.orderBatches[0].size(), 1u) << "the skipped record takes no request";
    EXPECT_STREQ(core.orderBatches[0][0].code, "600000");
    EXPECT_EQ(std::int64_t(core.orderBatches[0][0].quantity), 200);
    EXPECT_TRUE(logged(QStringLiteral("错误日志:代码[000001],市场[SZ]获取股东代码失败,不委托")));
    EXPECT_TRUE(pending().empty());

    // only records without shareholder: nothing is sent
    core.fills = {cancelFillOf("43", "000001", 1, 100)};
    pend({"43"});
    engine.poll(false);
    EXPECT_EQ(core.orderBatches.size(), 1u);
}

TEST_F(ReEntryTest, NoRequestBufferKeepsTheUnhandledGroupsPending)
{
    trade.addRedeemNumber("52");
    core.fills = {cancelFillOf("51", "600000", 1, 100), cancelFillOf("52", "510300", 2, 900)};
    pend({"51", "52", "53"});

    // Number 0 is the normal group's request. Its refusal ends the pass before the redemption
    // group asks, so all three numbers stay.
    engine.refusedReservations = {0};
    engine.poll(false);
    EXPECT_TRUE(core.orderBatches.empty());
    EXPECT_EQ(prompts, QStringList{QStringLiteral("reEntrustFindInBusiness委托下单，内存申请失败")});
    EXPECT_EQ(engine.reservations, 1) << "the pass ends at the first group";
    EXPECT_EQ(pending(), (std::vector<std::string>{"51", "52", "53"}));

    // the normal group gets its buffer, the redemption group not
    engine.refusedReservations = {2};
    engine.poll(false);
    ASSERT_EQ(core.orderBatches.size(), 1u);
    EXPECT_STREQ(core.orderBatches[0][0].code, "600000");
    EXPECT_EQ(pending(), (std::vector<std::string>{"52", "53"}));

    engine.poll(false);
    ASSERT_EQ(core.orderBatches.size(), 2u);
    EXPECT_STREQ(core.orderBatches[1][0].code, "510300");
    EXPECT_EQ(pending(), (std::vector<std::string>{"53"}));
}

TEST_F(ReEntryTest, AFailedSendIsReportedAndNotRetried)
{
    core.sendOrderFails = true;
    core.fills = {cancelFillOf("61", "600000", 1, 100)};
    pend({"61"});
    engine.poll(false);
    EXPECT_EQ(prompts, QStringList{QStringLiteral("发送委托数据失败")});
    EXPECT_TRUE(trade.entrustRequestIds().empty());
    // The number leaves the list even though the send failed, so a later poll will not send the
    // order again; the prompt is what tells the user.
    EXPECT_TRUE(pending().empty());
}

TEST_F(ReEntryTest, WithoutFillsThePassChangesNothing)
{
    pend({"71"});
    engine.poll(true);
    EXPECT_EQ(pending(), (std::vector<std::string>{"71"}));
    // With no matching fill the pass must stop before asking for a request buffer.
    EXPECT_EQ(engine.reservations, 0);
}

} // namespace
