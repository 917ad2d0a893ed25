/*
 * Follows a chase from the button to the new order: the marked order is cancelled, its contract
 * waits in pendingContracts, and a tick of reEntrustTimer that finds the cancel fill enters the
 * cancelled rest again at the chosen price. ChaseTest plays the steps by hand with list(), chase()
 * and confirmCancels(), in that order, and varies quantity, price, holdings and failures in
 * between. An entry leaves the pending list when it is entered, when a check refuses it or when
 * the broker refuses the cancel; otherwise it waits for a later tick. RunningTerminalTest does the
 * same in the module's main window without scripted records.
 */
#include "CancelQueryFixture.h"
#include "equitydesk/TZDialog_equitydesk.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/panelhub/PluginEntry.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/tradelink/TradeLink.h"
#include "ui_TZDialog_equitydesk.h"
#include "deskwidgets/record/TcTableView.h"
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ChaseTest : public CancelQueryFixture
{
protected:
    void SetUp() override
    {
        CancelQueryFixture::SetUp();
        login();
        ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    }

    // The tab lists the orders and has the snapshots of their codes.
    void list(ScriptedCancelQuery& view, const std::vector<CTZStockAnsFun0304>& orders)
    {
        // The snapshots are waited for because a chase is priced from them; without one the price
        // is 0 and the entry is dropped. The view must be shown before the list is answered.
        start(view);
        view.answerCancelList(orders);
        for (const CTZStockAnsFun0304& o : orders) {
            const int market = CTZ_TradeManager::TradeExchangeToMarketExchange(o.exchange);
            ASSERT_TRUE(advanceUntil([&] { return view.GetMarketSnapShot(o.code, market) > 0; })) << o.code;
        }
    }

    // Chooses the price, checks the orders and presses 追单, confirming.
    void chase(ScriptedCancelQuery& view, const QStringList& contracts, const QString& price = "最新价",
               int floatIndex = 5, bool confirm = true, bool keepFills = false)
    {
        // the pump runs at once after the button: no cancel fill of an earlier round yet
        if (!keepFills)
            view.fillRecords.clear();
        // Price and float are chosen before the press, since the view takes them over when the
        // question is accepted. Index 5 of the float box means zero ticks.
        view.findChild<QComboBox*>("comboBoxGetPrice")->setCurrentText(price);
        view.findChild<QComboBox*>("comboBoxUpDownFloat")->setCurrentIndex(floatIndex);
        for (const QString& c : contracts)
            view.checkContract(c.toLatin1().constData());
        BoxAnswerer boxes(confirm);
        QTest::mouseClick(view.findChild<QPushButton*>("pushButtonAfterSigle"), Qt::LeftButton);
        advanceUntil([] { return false; }, 20);
        EXPECT_TRUE(boxes.saw(QStringLiteral("确定对选中可撤单进行撤单重下操作?")));
    }

    // The cancel fills the trading core keeps; the next pump tick reads them.
    void confirmCancels(ScriptedCancelQuery& view, const std::vector<StockFillRecord>& fills)
    {
        // Fills and flag are in place before the tick that reads them. The request count is set to
        // 0 in between, so a count of 1 afterwards must come from this tick and not from an
        // earlier round.
        view.fillRecords = fills;
        view.scriptFills = true;
        view.m_nEntrustReqCount = 0;
        view.tick("reEntrustTimer");
    }

    std::int64_t lastPrice(ScriptedCancelQuery& view, const char* code, int market)
    {
        // The call fills snapshots(), so it has to come before the read below.
        EXPECT_GT(view.GetMarketSnapShot(code, market), 0);
        return view.snapshots() ? std::int64_t(view.snapshots()->last) : 0;
    }
};

TEST(ReEntrustQuantity, NeverMoreThanTheCancelledRest)
{
    struct Case
    {
        // The quantity is what was cancelled, not what was first ordered. A buy of 667 becomes 6
        // lots of 100, so 600; 50 is less than one lot and gives 0.
        std::int64_t quantity;
        int tradeType;
        // An exempt buy skips the rounding: 667 stays 667.
        bool exempt;
        // -1 sets no limit, so a sell of 150 stays 150, while 0 is a real limit and gives 0. With
        // 120 sellable the result is 120 and not 100, because sells are not rounded to lots.
        std::int64_t sellable;
        std::int64_t expected;
    };
    // buys go down to a whole lot (0: under one lot, not entered); sells are the rest exactly,
    // within the sellable quantity
    const Case cases[] = {
        {650, 1, false, -1, 600},  {667, 1, false, -1, 600},  {700, 1, false, -1, 700},  {667, 11, false, -1, 600},
        {667, 12, false, -1, 600}, {667, 13, false, -1, 600}, {667, 1, true, -1, 667},   {50, 1, false, -1, 0},
        {150, 2, false, 120, 120}, {150, 2, false, 1000, 150}, {150, 2, false, 180, 150}, {150, 2, false, -1, 150},
        {150, 2, true, 1000, 150}, {150, 14, false, 1000, 150}, {150, 14, false, 0, 0},   {150, 22, false, 1000, 150},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CTZStk_CancelQuery::reEntrustQuantity(c.quantity, c.tradeType, c.exempt, c.sellable), c.expected)
            << c.quantity << " kind " << c.tradeType << " exempt " << c.exempt << " sellable " << c.sellable;
    }
    // Tests the edges of the exempt range: 0x30 and 0x4F lie inside, 0x50 just outside.
    EXPECT_TRUE(CTZStk_CancelQuery::isLotExempt(0x30));
    EXPECT_TRUE(CTZStk_CancelQuery::isLotExempt(0x4F));
    EXPECT_FALSE(CTZStk_CancelQuery::isLotExempt(0x50));
    EXPECT_FALSE(CTZStk_CancelQuery::isLotExempt(1));
    // The float box runs from plus to minus with zero in the middle: index 0 is 20 ticks up and
    // index 10 is 20 ticks down. Index 4, used further down, is one tick up.
    EXPECT_EQ(CTZStk_CancelQuery::floatTicksFromIndex(0), 20);
    EXPECT_EQ(CTZStk_CancelQuery::floatTicksFromIndex(5), 0);
    EXPECT_EQ(CTZStk_CancelQuery::floatTicksFromIndex(10), -20);
}

TEST_F(ChaseTest, APartlyFilledOrderIsEnteredAgainForItsRest)
{
    ScriptedCancelQuery view;
    // a sell of 1000 of which 350 were filled; the rest is all that can be sold
    list(view, {cancellable("201", "600000", 2, 2, 93000, 1000, 350), cancellable("202", "600000", 2, 1, 93001)});
    view.scriptHolds = true;
    // 1000 less the 350 filled leaves 650, so the holding just covers the rest and does not cut
    // it.
    view.holdRecords = {holding("600000", 2, 650)};
    chase(view, {"201"});
    EXPECT_EQ(view.requestedCancels(), QStringList{"201"});
    EXPECT_EQ(view.pendingContracts(), QVector<QString>{"201"}) << "waiting for the cancel fill";
    EXPECT_EQ(view.m_nEntrustReqCount, 0);

    view.tick("reEntrustTimer");
    // A tick without a matching fill must change nothing; entering the order now could put it
    // beside the old one that still rests.
    EXPECT_EQ(view.pendingContracts().size(), 1) << "no fill yet: still pending";
    const int logged = moduleLogLines().size();
    confirmCancels(view, {cancelFill("201", "R201", "600000", 2, 2, 650)});
    ASSERT_EQ(view.m_nEntrustReqCount, 1);
    const CTZStockReqFun0200& request = view.m_pEntrustReq[0];
    EXPECT_STREQ(request.code, "600000");
    EXPECT_EQ(std::int64_t(request.exchange), 2);
    EXPECT_EQ(std::int64_t(request.tradeType), 2);
    EXPECT_EQ(std::int64_t(request.priceType), 1) << "a limit order";
    EXPECT_EQ(std::int64_t(request.quantity), 650);
    // chase() was left at its defaults, the latest price and zero ticks, so the request carries
    // the snapshot's last price unchanged. Trade exchange 2 is market 1 here.
    EXPECT_EQ(std::int64_t(request.price), lastPrice(view, "600000", 1));
    EXPECT_TRUE(view.pendingContracts().isEmpty());
    EXPECT_GT(moduleLogLines().size(), logged) << "the re-entry is logged";
    EXPECT_TRUE(advanceUntil([&] { return view.m_nEntrustAnsCount == 1; })) << "the broker answered the order";

    // answers the trading core cannot hand out log nothing of the answers before
    const int answers = orderAnswerLogCount();
    const int skipped = moduleLogCount(skippedAnswerText());
    // The key belongs to no kept answer, so each of the two heads adds one skipped line, and no
    // answer read earlier is logged a second time.
    view.postHead(TRADE_FUNC_STOCK_ENTRUST, 0, kKeyWithoutAnswer);
    view.postHead(TRADE_FUNC_STOCK_CANCEL, 0, kKeyWithoutAnswer);
    EXPECT_EQ(orderAnswerLogCount(), answers);
    EXPECT_EQ(moduleLogCount(skippedAnswerText()), skipped + 2);

    // a buy's rest of 667 shares is entered as 600, never more than was cancelled
    chase(view, {"202"});
    confirmCancels(view, {cancelFill("202", "R202", "600000", 2, 1, 667)});
    ASSERT_EQ(view.m_nEntrustReqCount, 1);
    // The fill's 667 counts, not the order's 1000: it is cut to 600, and the 67 left over are not
    // entered.
    EXPECT_EQ(std::int64_t(view.m_pEntrustReq[0].quantity), 600);

    // a rest under one lot is not entered, and the log (the one-line display) says why
    chase(view, {"202"});
    confirmCancels(view, {cancelFill("202", "R202", "600000", 2, 1, 50)});
    // 50 shares hold no whole lot, so the quantity comes to 0 and the entry is dropped instead of
    // waiting for another tick.
    EXPECT_EQ(view.m_nEntrustReqCount, 0);
    EXPECT_TRUE(view.pendingContracts().isEmpty());
    EXPECT_EQ(moduleLogLines().value(0), QStringLiteral("错误日志:代码[600000],市场[%1]追单剩余数量不足一手或无可卖数量,不委托")
                                            .arg(CTZ_TradeManager::TradeExchangeTypeToStr(2)));
}

TEST_F(ChaseTest, ASellRestIsEnteredExactlyWithinTheSellableQuantity)
{
    ScriptedCancelQuery view;
    list(view, {cancellable("301", "600000", 2, 2, 93000, 1000, 850)});
    view.scriptHolds = true;
    struct Case
    {
        std::int64_t sellable;
        std::int64_t expected;
    };
    // 1000 less 850 leaves a rest of 150. Only the 120 case is limited by the holding; 180 shows
    // that a sellable quantity above the rest does not raise it.
    for (const Case& c : {Case{120, 120}, Case{1000, 150}, Case{180, 150}}) {
        SCOPED_TRACE(c.sellable);
        // The first holding is a decoy with the same code on another exchange. Matching by code
        // alone would take its 99999, and the first case would give 150 instead of 120.
        view.holdRecords = {holding("600000", 1, 99999), holding("600000", 2, c.sellable)};
        chase(view, {"301"});
        confirmCancels(view, {cancelFill("301", "R301", "600000", 2, 2, 150)});
        ASSERT_EQ(view.m_nEntrustReqCount, 1);
        EXPECT_EQ(std::int64_t(view.m_pEntrustReq[0].quantity), c.expected);
        EXPECT_EQ(std::int64_t(view.m_pEntrustReq[0].tradeType), 2);
    }
}

TEST_F(ChaseTest, AStarBuyBelowItsLeastQuantityIsNotEnteredAndLogsWhy)
{
    ScriptedCancelQuery view;
    list(view, {cancellable("401", "688001", 2, 1, 93000, 1000, 850)});
    // The result is an index into the code table, with -1 for an unknown code, so it is checked
    // before it is used below.
    const int index = view.IsValidCode("688001");
    ASSERT_GE(index, 0);
    view.m_pCodeTable[index].kind = 21;
    CTZDCM_StockBasicInfoData info;
    // The least buy quantity comes from this data, so it must have arrived before the chase;
    // otherwise the check at 200 would have nothing to go by.
    ASSERT_TRUE(advanceUntil([&] { return view.GetStockBasicInfo("688001", 1, info); }));
    ASSERT_EQ(std::int64_t(info.minLimitBuyQty), 200);

    chase(view, {"401"});
    confirmCancels(view, {cancelFill("401", "R401", "688001", 2, 1, 150)});
    // 150 is below the least quantity of 200, and the entry is refused as a whole, neither raised
    // to 200 nor cut to 100.
    EXPECT_EQ(view.m_nEntrustReqCount, 0);
    EXPECT_TRUE(view.pendingContracts().isEmpty()) << "a refused re-entry is dropped";
    // The market's name stands in the middle of the line, so the start and the end are checked
    // apart. The newest line comes first.
    const QStringList lines = moduleLogLines().filter(QStringLiteral("错误日志:代码[688001],市场["));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.front().endsWith(QStringLiteral(", 买入股数须不少于200！ ,不委托"))) << lines.front().toStdString();

    // 300 passes the checks and is entered as it is
    chase(view, {"401"});
    confirmCancels(view, {cancelFill("401", "R401", "688001", 2, 1, 300)});
    ASSERT_EQ(view.m_nEntrustReqCount, 1);
    EXPECT_EQ(std::int64_t(view.m_pEntrustReq[0].quantity), 300);
}

TEST_F(ChaseTest, TheReportNumberMatchesOnlyInModeOne)
{
    ScriptedCancelQuery view;
    list(view, {cancellable("501", "600000", 2, 1, 93000), cancellable("502", "600036", 2, 1, 93001)});
    chase(view, {"501"});
    // the cancel fill names another contract number but the order's report number
    confirmCancels(view, {cancelFill("999", "R501", "600000", 2, 1, 1000)});
    // The fill says contract 999, so only its report number R501 points to the order, and mode 0
    // does not look at that.
    EXPECT_EQ(view.m_nEntrustReqCount, 0) << "mode 0: never matched";
    EXPECT_EQ(view.pendingContracts(), QVector<QString>{"501"});

    equitydesk::reEntrustMode = 1;
    view.scriptOrders = true;
    // Mode 1 needs the order itself to learn its report number: pending 501 is found here with
    // R501, which is what the fill carries. The fill is still scripted from before, so a tick is
    // enough.
    view.orderRecords = {cancellable("501", "600000", 2, 1, 93000)};
    view.tick("reEntrustTimer");
    ASSERT_EQ(view.m_nEntrustReqCount, 1) << "mode 1: matched through the report number";
    EXPECT_STREQ(view.m_pEntrustReq[0].code, "600000");
    EXPECT_TRUE(view.pendingContracts().isEmpty());
}

TEST_F(ChaseTest, AnEntryWithoutItsOrderStaysPendingAndTheOthersGoOn)
{
    equitydesk::reEntrustMode = 1;
    ScriptedCancelQuery view;
    list(view, {cancellable("601", "600000", 2, 1, 93000), cancellable("602", "600036", 2, 1, 93001)});
    chase(view, {"601", "602"});
    EXPECT_EQ(view.pendingContracts(), (QVector<QString>{"601", "602"}));
    view.scriptOrders = true;
    // Order 601 is left out, so its report number cannot be learned although a fill for R601 is
    // there. It is the first pending entry, which shows that a miss does not stop the loop before
    // 602.
    view.orderRecords = {cancellable("602", "600036", 2, 1, 93001)};
    confirmCancels(view, {cancelFill("x", "R601", "600000", 2, 1, 1000), cancelFill("y", "R602", "600036", 2, 1, 1000)});
    ASSERT_EQ(view.m_nEntrustReqCount, 1);
    EXPECT_STREQ(view.m_pEntrustReq[0].code, "600036");
    EXPECT_EQ(view.pendingContracts(), QVector<QString>{"601"});
}

TEST_F(ChaseTest, AChasePricesTheEntriesStillPendingWithTheNewChoice)
{
    ScriptedCancelQuery view;
    list(view, {cancellable("701", "600000", 2, 1, 93000), cancellable("702", "600036", 2, 1, 93001)});
    chase(view, {"701"}, QStringLiteral("买①"), 5);
    EXPECT_EQ(view.chasePrice(), 12);
    // The fill is set directly and not through confirmCancels, which would tick the timer at once.
    // This way it waits until the next press of the button runs the pump.
    view.fillRecords = {cancelFill("701", "R701", "600000", 2, 1, 1000)};
    view.scriptFills = true;
    // the user then chases 702 at 卖① plus one tick but refuses the question: the choice
    // is kept only once a chase is accepted
    chase(view, {"702"}, QStringLiteral("卖①"), 4, false, true);
    EXPECT_EQ(view.chasePrice(), 12);
    EXPECT_EQ(view.chaseTicks(), 0);
    // The question about 702 was refused, yet the press still ran the pump, and the single request
    // is the one for 701.
    ASSERT_EQ(view.m_nEntrustReqCount, 1) << "the pump ran at once for 701";
    ASSERT_FALSE(view.boardPriceAsked.empty());
    // 12 with 0 ticks is the choice accepted for 701, so the refused 卖① did not reach the pricing.
    EXPECT_EQ(view.boardPriceAsked.back(), std::make_pair(12, 0));
    EXPECT_TRUE(view.pendingContracts().isEmpty());

    // accepted, the new choice prices what is pending then
    view.fillRecords.clear();
    // The fills were emptied just before, so the pump run by this press finds nothing and 702
    // waits for its own cancel fill.
    chase(view, {"702"}, QStringLiteral("卖①"), 4, true, true);
    EXPECT_EQ(view.chasePrice(), 10);
    EXPECT_EQ(view.chaseTicks(), 1);
    confirmCancels(view, {cancelFill("702", "R702", "600036", 2, 1, 1000)});
    ASSERT_EQ(view.m_nEntrustReqCount, 1);
    EXPECT_EQ(view.boardPriceAsked.back(), std::make_pair(10, 1));
}

TEST_F(ChaseTest, ACancelTheBrokerRefusesIsNoLongerChased)
{
    ScriptedCancelQuery view;
    view.brokerTakesCancels = false;   // the broker holds no order 711: it refuses the cancel
    list(view, {cancellable("711", "600000", 2, 1, 93000)});
    chase(view, {"711"});
    // The refusal comes back as a broker answer some time after the press, hence the wait.
    ASSERT_TRUE(advanceUntil([&] { return view.pendingContracts().isEmpty(); })) << "the refusal drops the entry";
    EXPECT_FALSE(moduleLogLines().filter(QStringLiteral("委托[711]撤单被拒绝,不再追单")).isEmpty());

    // a later manual cancel of that order is confirmed: nothing is entered again
    confirmCancels(view, {cancelFill("711", "R711", "600000", 2, 1, 1000)});
    // Were 711 still pending, this fill would match it and buy 1000 shares nobody asked to chase.
    EXPECT_EQ(view.m_nEntrustReqCount, 0);
}

TEST_F(ChaseTest, FillsThatCouldNotBeFetchedConfirmNoCancellation)
{
    ScriptedCancelQuery view;
    list(view, {cancellable("721", "600000", 2, 1, 93000)});
    chase(view, {"721"});
    // the session has a fills answer, whose read fails
    view.ReqBusinessData(win32::handleOf(&view), 0, 0);
    ASSERT_TRUE(advanceUntil([&] { return view.IsAnswerKept(110306); }));
    const int skipped = moduleLogCount(skippedAnswerText());
    view.failFillFetch = true;   // what is left in the block is no answer of this turn
    confirmCancels(view, {cancelFill("721", "R721", "600000", 2, 1, 1000)});
    EXPECT_EQ(view.m_nEntrustReqCount, 0);
    // The block does hold a matching fill for 721, so the entry stays pending only because the -1
    // of the fetch is heeded.
    EXPECT_EQ(view.pendingContracts(), QVector<QString>{"721"}) << "still waiting";
    EXPECT_EQ(moduleLogCount(skippedAnswerText()), skipped + 1);

    // The fills are still scripted from confirmCancels; clearing the flag alone lets the next tick
    // use the same record.
    view.failFillFetch = false;
    view.tick("reEntrustTimer");
    ASSERT_EQ(view.m_nEntrustReqCount, 1) << "the next turn's fills confirm it";
    EXPECT_TRUE(view.pendingContracts().isEmpty());
}

TEST_F(ChaseTest, ALevelWithoutPriceSendsNothingNotThePreviousClose)
{
    ScriptedCancelQuery view;
    list(view, {cancellable("801", "600000", 2, 1, 93000)});
    chase(view, {"801"}, QStringLiteral("最新价"), 5);
    view.zeroBoardPrice = true;   // no bids at the limit-down, say
    confirmCancels(view, {cancelFill("801", "R801", "600000", 2, 1, 1000)});
    EXPECT_EQ(view.m_nEntrustReqCount, 0);
    // The board was asked for the latest price without ticks and gave 0. That 0 stands: no other
    // price is put in its place, and the entry is dropped, not tried again.
    EXPECT_EQ(view.boardPriceAsked.back(), std::make_pair(11, 0));
    EXPECT_TRUE(view.pendingContracts().isEmpty());
    EXPECT_EQ(moduleLogLines().value(0), QStringLiteral("错误日志:代码[600000],市场[%1]追单价格为0,不委托")
                                            .arg(CTZ_TradeManager::TradeExchangeTypeToStr(2)));
}

TEST_F(ChaseTest, UnknownCodesAndMissingSnapshotsAreDroppedWithALogLine)
{
    ScriptedCancelQuery view;
    list(view, {cancellable("901", "600000", 2, 1, 93000), cancellable("902", "600036", 2, 1, 93001)});
    // The two codes fail at different steps: ZZ0001 is not in the code table, while 999999 is in
    // it but has no snapshot.
    ASSERT_EQ(view.IsValidCode("ZZ0001"), -1);
    ASSERT_GE(view.IsValidCode("999999"), 0);
    chase(view, {"901", "902"});
    // the fills name a code outside the code table and one whose snapshot nobody asked for
    confirmCancels(view, {cancelFill("901", "R901", "ZZ0001", 2, 1, 1000), cancelFill("902", "R902", "999999", 2, 1, 1000)});
    EXPECT_EQ(view.m_nEntrustReqCount, 0);
    EXPECT_TRUE(view.pendingContracts().isEmpty());
    const QStringList lines = moduleLogLines();
    // Taking what follows the second ']' cuts away code and market name, so the reason can be
    // compared without knowing how the market is written.
    EXPECT_EQ(lines.filter(QStringLiteral("错误日志:代码[ZZ0001],")).value(0).section(']', 2),
              QStringLiteral("代码列表中找不到该代码相关信息,不委托"));
    // A missing snapshot has no message of its own; it ends as a price of 0.
    EXPECT_EQ(lines.filter(QStringLiteral("错误日志:代码[999999],")).value(0).section(']', 2),
              QStringLiteral("追单价格为0,不委托"));
}

// The tab inside the module's main window, on the simulated broker: a resting order is
// listed, cancelled, and another one chased and entered again at the chosen level.
class RunningTerminalTest : public CancelQueryFixture
{
protected:
    void SetUp() override
    {
        CancelQueryFixture::SetUp();
        TZ_Init();
        login();
        ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
        CTZTradeNormal trader;
        ASSERT_EQ(trader.GetTradeAccountInfo(), 1);
        // A copy, since the call below takes a plain char pointer and should not be given the
        // trader's own record.
        CTZTradeAccount account = *trader.currentAccount();
        // The 4 passed below is the length of this array, so the two have to change together.
        int refresh[] = {TRADE_FUNC_STOCK_HOLD, TRADE_FUNC_STOCK_ORDERS, TRADE_FUNC_STOCK_CANCELLABLE,
                         TRADE_FUNC_STOCK_FILLS};
        TZ_DCTradeSetAutoMaintian(reinterpret_cast<char*>(&account), TZDCTRADE_NORMAL, refresh, 4);
    }

    // The trade connection's worker refreshes the account's data on its own thread at its turns
    // of real time: the simulated time moves on while the real time passes, so that it gets them.
    bool refreshUntil(const std::function<bool()>& condition)
    {
        // Each check moves the simulated time on by one tick; the limit of 20000 milliseconds is
        // real time.
        return testkit::processEventsUntil(
            [&] {
                tick();
                return condition();
            },
            std::chrono::milliseconds(20000));
    }

    static QStringList listedCodes(CTZStk_CancelQuery& tab)
    {
        QStringList codes;
        for (const CTZStockAnsFun0304& r : tab.shownRecords())
            codes << QString::fromLatin1(r.code);
        // Sorted so that the comparisons do not depend on the order in which the broker took the
        // two buys.
        codes.sort();
        return codes;
    }

};

TEST_F(RunningTerminalTest, ARestingOrderIsCancelledAndAnotherChasedAndEnteredAgain)
{
    restingBuy("600000", 2);
    restingBuy("600036", 2);
    std::unique_ptr<TZDialog_equitydesk> window = openMainWindow();
    ASSERT_NE(window, nullptr);
    auto* tab = qobject_cast<CTZStk_CancelQuery*>(window->form()->tabQueryTrade->widget(0));
    ASSERT_NE(tab, nullptr) << "query tab 0 is the cancellable orders view";
    EXPECT_EQ(window->form()->tabQueryTrade->tabText(0), QStringLiteral("可撤单"));
    window->resize(1200, 800);
    window->show();
    // Nothing is scripted in this test, so the rows can only come from the broker through the
    // refresh.
    ASSERT_TRUE(refreshUntil([&] { return listedCodes(*tab) == QStringList({"600000", "600036"}); }));

    TZ_QListView* model = tab->listModel();
    auto checkCode = [&](const char* code) {
        for (int row = 0; row < model->rowCount(); ++row)
            if (std::strcmp(reinterpret_cast<const CTZStockAnsFun0304*>(model->getItemData(row))->code, code) == 0)
                model->checkRow(row, true);
    };
    // Stays alive for both presses below, as each of them raises a question that must be accepted.
    BoxAnswerer boxes;
    checkCode("600000");
    QTest::mouseClick(tab->findChild<QPushButton*>("pushButtonCancel"), Qt::LeftButton);
    ASSERT_TRUE(refreshUntil([&] { return listedCodes(*tab) == QStringList({"600036"}); }))
        << "the broker cancelled the order and the list followed";

    // at the limit-down the new order rests whatever the market does meanwhile
    tab->findChild<QComboBox*>("comboBoxGetPrice")->setCurrentText(QStringLiteral("跌停价"));
    checkCode("600036");
    // Taken before the press: 600036 is the only row left, and once it is chased its number is the
    // one thing that tells the old order from the new.
    const QString chasedContract = QString::fromLatin1(tab->shownRecords().front().contractNo);
    QTest::mouseClick(tab->findChild<QPushButton*>("pushButtonAfterSigle"), Qt::LeftButton);
    EXPECT_TRUE(boxes.saw(QStringLiteral("确定对选中可撤单进行撤单重下操作?")));
    QTimer* pump = tab->findChild<QTimer*>("reEntrustTimer");
    ASSERT_NE(pump, nullptr);
    ASSERT_TRUE(refreshUntil(
        [&] {
            // A QTimer reacts only to an event carrying its own id. Sending it by hand runs the
            // pump at every check instead of waiting for its interval.
            QTimerEvent event(pump->timerId());
            QCoreApplication::sendEvent(pump, &event);
            return tab->pendingContracts().isEmpty();
        }))
        << "the cancel fill arrived and the order went out again";
    // An empty pending list alone would also follow from a refused entry; the request count shows
    // that the order really was entered.
    ASSERT_EQ(tab->m_nEntrustReqCount, 1);
    EXPECT_STREQ(tab->m_pEntrustReq[0].code, "600036");
    EXPECT_EQ(std::int64_t(tab->m_pEntrustReq[0].quantity), 100);
    ASSERT_TRUE(refreshUntil(
        [&] {
            // Old and new order share the code 600036, so the contract number must differ as well,
            // or the old row still listed would pass.
            return tab->shownRecords().size() == 1
                && QString::fromLatin1(tab->shownRecords().front().contractNo) != chasedContract;
        }))
        << "the new order rests under a new contract number";
    EXPECT_STREQ(tab->shownRecords().front().code, "600036");
    EXPECT_EQ(std::int64_t(tab->shownRecords().front().price), std::int64_t(tab->m_pEntrustReq[0].price)) << "at the chosen level's price";
}

} // namespace
