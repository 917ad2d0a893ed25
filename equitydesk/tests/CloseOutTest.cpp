/*
 * Drives the close-out button of the holdings view and checks which sell orders leave it, at what
 * quantity and price, and what the user and the log are told. Most tests follow one path: load
 * held records into a scripted view, check rows, set the price, float and percent boxes, click,
 * then read the captured requests, message boxes and log lines. The view's switches make one step
 * fail at a time. A box answerer is created before the click because the click itself raises the
 * question. A send unchecks the rows, while a refusal or failure leaves them checked, and several
 * tests rely on that to click again. The last test runs the same button inside the main window
 * against the simulated broker.
 */
#include "HoldQueryFixture.h"
#include "equitydesk/TZDialog_equitydesk.h"
#include "equitydesk/query/CTZStk_CloseOut.h"
#include "platform/log/CTZLogBook.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "ui_TZDialog_equitydesk.h"
#include <gtest/gtest.h>

namespace {

// Pins the quantity rule without a view: take the percent of the sellable quantity, drop the
// fraction, then round down to lots of 100 unless the code is exempt or the percent is 100.
TEST(CloseOutQuantity, AShareOfTheSellableQuantityInRoundLots)
{
    struct Case
    {
        std::int64_t sellable;
        int percent;
        bool lotExempt;
        std::int64_t expected;
    };
    // 1234 at 80 percent is 987.2, cut to 987 and then to 900. 99 at 50 percent is 49, less than
    // one lot, so it becomes 0. At 100 percent the odd 99 goes out whole, so that a holder can get
    // rid of an odd remainder.
    const Case cases[] = {
        {1234, 50, false, 600},  {1234, 100, false, 1234}, {1234, 50, true, 617}, {1234, 80, false, 900},
        {1234, 10, true, 123},   {99, 50, false, 0},       {99, 100, false, 99},  {1800000, 20, false, 360000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sellable) + " at " + std::to_string(c.percent));
        EXPECT_EQ(CTZStk_CloseOut::sellQuantity(c.sellable, c.percent, c.lotExempt), c.expected);
    }
    // The float list runs downwards from 20 ticks up at index 0, through no float at index 5, to
    // 20 ticks down at index 10. An index outside the list, on either side, gives -200, a value no
    // entry from 0 to 10 should share.
    EXPECT_EQ(CTZStk_CloseOut::floatTicksOfIndex(0), 20);
    EXPECT_EQ(CTZStk_CloseOut::floatTicksOfIndex(5), 0);
    EXPECT_EQ(CTZStk_CloseOut::floatTicksOfIndex(10), -20);
    EXPECT_EQ(CTZStk_CloseOut::floatTicksOfIndex(11), -200);
    EXPECT_EQ(CTZStk_CloseOut::floatTicksOfIndex(-1), -200);
}

// Shared helpers for the close-out tests: choosing in the combo boxes, a fixed order book, and
// lookups in snapshots and log.
class CloseOutTest : public HoldQueryFixture
{
protected:
    void SetUp() override
    {
        HoldQueryFixture::SetUp();
        // Cleared after the base set-up, so that lines logged while it ran are not counted by a
        // test that expects an exact list or none.
        clearLog();
    }

    static void clearLog() { CTZLogBook::instance().clear(); }

    // Selects by the visible text. On a combo box that is not editable, Qt ignores a text that is
    // not in the list and keeps the old choice, so the strings must match the entries exactly.
    static void choose(ScriptedHoldQuery& view, const char* level, const char* ticks, const char* percent)
    {
        view.part<QComboBox>("comboBoxGetPrice")->setCurrentText(QString::fromUtf8(level));
        view.part<QComboBox>("comboBoxUpDownFloat")->setCurrentText(QString::fromUtf8(ticks));
        view.part<QComboBox>("comboBoxCanSellPercentum")->setCurrentText(QString::fromUtf8(percent));
    }

    // A book of 600000 at 10.00 (limits 9.00 and 11.00, two decimals) with bids 10.00 x 500,
    // 9.99 x 500, 9.98 x 1000, 9.97 x 2000 and nothing deeper.
    static void stateBook(ScriptedHoldQuery& view)
    {
        // The shaper overwrites the quote for this one code. Prices are integers in
        // ten-thousandths, so 100000 is 10.00, and with two decimals one tick is 100.
        view.shapedSnapshots["600000"] = [](CTZDCM_struStockMarketData& shot) {
            shot.decimals = 2;
            shot.last = 100000;
            shot.limitUp = 110000;
            shot.limitDown = 90000;
            // Both arrays are zeroed before the four levels are filled, otherwise deeper levels of
            // the original quote would stay and add to the depth.
            std::memset(shot.bidPrice, 0, sizeof shot.bidPrice);
            std::memset(shot.bidVolume, 0, sizeof shot.bidVolume);
            const std::uint32_t prices[] = {100000, 99900, 99800, 99700};
            const std::int64_t volumes[] = {500, 500, 1000, 2000};
            for (int i = 0; i < 4; ++i) {
                shot.bidPrice[i] = prices[i];
                shot.bidVolume[i] = volumes[i];
            }
        };
    }

    // The snapshot the close-out priced a code from.
    static const CTZDCM_struStockMarketData* snapshotOf(ScriptedHoldQuery& view, const char* code)
    {
        // Returns a pointer into the view's own array, so it is only good while that array stands.
        // Null means that no snapshot carries the code, and callers check for it before reading
        // prices.
        for (int i = 0; i < view.m_nSnapShotCount; ++i)
            if (std::strcmp(view.snapshots()[i].code, code) == 0)
                return &view.snapshots()[i];
        return nullptr;
    }

    static QStringList newLines() { return moduleLogLines(); }
    // Narrows the module's lines to those with the refusal prefix, so that ordinary order lines do
    // not disturb a comparison with the exact list of refusals.
    static QStringList refusalLines() { return newLines().filter(QStringLiteral("错误日志")); }
};

TEST_F(CloseOutTest, TheRequestsCarryTheAccountTheShareholderAndTheSellAtTheirOffsets)
{
    ScriptedHoldQuery view;
    // Two Shanghai codes and one Shenzhen code with the same sellable quantity, so that a
    // difference between the orders comes from the exchange or the lot rule.
    readyToCloseOut(view, {heldRecord("600000", 2, 2000, 1234), heldRecord("510050", 2, 5000, 1234),
                           heldRecord("000001", 1, 3000, 1234)});
    view.part<QCheckBox>("checkBoxCheckAll")->setChecked(true);
    choose(view, "买①", "不浮动", "50");
    BoxAnswerer boxes;
    click(view, "pushButtonCloseOut");
    // Exactly one box means that only the question appeared; a second would be an error box, and
    // its text is printed on failure.
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(" / ").toStdString();
    EXPECT_EQ(boxes.widths.value(0), 300);
    EXPECT_TRUE(boxes.saw(QStringLiteral("确定对选择持仓记录进行平仓?"))) << boxes.texts.value(0).toStdString();
    EXPECT_TRUE(boxes.saw(QStringLiteral("价格类型：买①<br>浮动类型：不浮动<br>可卖百分比：50%<br>涨停不交易：否")));

    ASSERT_EQ(view.sends, 1);
    ASSERT_EQ(view.m_nEntrustReqCount, 3);
    const CTZTradeAccount* account = view.currentAccount();
    ASSERT_NE(account, nullptr);
    // in model order: the records as the holdings answer gave them
    const char* const codes[] = {"600000", "510050", "000001"};
    // 50 percent of 1234 is 617. The two shares are cut to 600, the fund keeps 617.
    const std::int64_t quantities[] = {600, 617, 600};   // the ETF is not traded in lots
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(codes[i]);
        // The request is read as raw bytes at fixed offsets rather than through its members, so a
        // change to the structure's layout or packing fails here even if the code still compiles.
        const char* request = reinterpret_cast<const char*>(&view.m_pEntrustReq[i]);
        const int exchange = i == 2 ? 1 : 2;
        // Makes the entry for this exchange the current one, so it has to come before
        // currentHolder(). The wanted entry changes between the second and third request.
        ASSERT_EQ(view.GetOperatorHolder(exchange), 1);
        const CTZStockHolder* holder = view.currentHolder();
        ASSERT_NE(holder, nullptr);
        // Bytes 40 to 219 must equal the account record at the same offsets. The fields before 40
        // are checked against the shareholder entry instead, and the exchange number starts at
        // 220.
        EXPECT_EQ(std::memcmp(request + 40, reinterpret_cast<const char*>(account) + 40, 180), 0)
            << "the account block beyond the shareholder entry's fields";
        EXPECT_STREQ(request + 0, holder->branchNo);
        EXPECT_STREQ(request + 8, holder->account);
        EXPECT_STREQ(request + 24, holder->fundAccount);
        EXPECT_STREQ(request + 224, holder->holderId);
        EXPECT_STREQ(request + 240, holder->seat);
        std::int32_t field = 0;
        std::memcpy(&field, request + 220, 4);
        EXPECT_EQ(field, exchange);
        EXPECT_STREQ(request + 272, codes[i]);
        std::memcpy(&field, request + 424, 4);
        EXPECT_EQ(field, 2) << "a sell";
        std::memcpy(&field, request + 428, 4);
        EXPECT_EQ(field, 1) << "a limit order";
        std::int64_t quantity = 0;
        std::int64_t price = 0;
        // Offsets 433 and 441 are not multiples of eight, so the values are copied out with
        // memcpy; a cast pointer would be a misaligned read.
        std::memcpy(&quantity, request + 433, 8);
        std::memcpy(&price, request + 441, 8);
        EXPECT_EQ(quantity, quantities[i]);
        const CTZDCM_struStockMarketData* shot = snapshotOf(view, codes[i]);
        ASSERT_NE(shot, nullptr);
        // Without this check a zero bid and a zero order price would compare equal and the test
        // would pass without a real price.
        ASSERT_GT(shot->bidPrice[0], 0u);
        EXPECT_EQ(price, std::int64_t(shot->bidPrice[0]));
    }
    EXPECT_TRUE(view.checkedCodes().isEmpty()) << "every row unchecked after the send";
    EXPECT_FALSE(view.part<QCheckBox>("checkBoxCheckAll")->isChecked());
    EXPECT_EQ(newLines().filter(QStringLiteral("600000")).size(), 1) << "the order log line";
    // The answers arrive after the click has returned, so the test has to keep time moving until
    // all three are counted.
    EXPECT_TRUE(advanceUntil([&] { return view.m_nEntrustAnsCount == 3; })) << "the broker answered the orders";

    // an answer the trading core cannot hand out logs nothing of the answers before
    const int answers = orderAnswerLogCount();
    const int skipped = moduleLogCount(skippedAnswerText());
    view.postHead(TRADE_FUNC_STOCK_ENTRUST, 0, kKeyWithoutAnswer);
    EXPECT_EQ(orderAnswerLogCount(), answers);
    EXPECT_EQ(moduleLogCount(skippedAnswerText()), skipped + 1);
}

TEST_F(CloseOutTest, TheWholeSellableQuantityGoesUnroundedAtAHundredPercent)
{
    ScriptedHoldQuery view;
    stateBook(view);
    readyToCloseOut(view, {heldRecord("600000", 2, 2000, 1234)});
    view.checkCode("600000");
    // The automatic level picks the bid at which the book can take the whole quantity, and the
    // float is then applied to that price.
    choose(view, "自动盘口", "下浮1", "100");
    BoxAnswerer boxes;
    click(view, "pushButtonCloseOut");
    const auto sent = view.sentRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].quantity, 1234);
    // The bids add up to 500, 1000 and 2000 shares. 1234 is first covered at the third level,
    // 99800, and one tick of 100 less gives 99700.
    EXPECT_EQ(sent[0].price, 99700) << "the bids reach 1234 shares at 9.98; one tick below";
}

TEST_F(CloseOutTest, WithoutAPriceAtTheLevelNothingIsSentForThatCode)
{
    ScriptedHoldQuery view;
    stateBook(view);
    readyToCloseOut(view, {heldRecord("600000", 2, 1000, 1000), heldRecord("600036", 2, 1000, 1000)});
    // This code gets a quote without bids, so the chosen level has no price and its order is
    // dropped while the other one goes.
    view.noBidCodes = {"600036"};
    view.listModel()->checkAllRow(true);
    choose(view, "买③", "上浮2", "100");
    BoxAnswerer boxes;
    click(view, "pushButtonCloseOut");
    const auto sent = view.sentRequests();
    ASSERT_EQ(sent.size(), 1u) << "no sale at the previous close";
    const CTZDCM_struStockMarketData* plain = snapshotOf(view, "600000");
    ASSERT_TRUE(plain);
    EXPECT_EQ(view.sentOf(sent, "600036"), nullptr);
    EXPECT_FALSE(logLinesOf(10101).filter(QStringLiteral("错误日志:代码[600036],")).filter(QStringLiteral("委托价格为0,不委托")).isEmpty())
        << "the log and the one-line display say so";
    // 99800 plus two ticks of 100 is 100000.
    EXPECT_EQ(view.sentOf(sent, "600000")->price, 100000) << "the third bid, 9.98, two ticks up";
    // Guards against the order falling back to the previous close when it is priced.
    EXPECT_NE(view.sentOf(sent, "600000")->price, std::int64_t(plain->preClose));
}

TEST_F(CloseOutTest, AtLimitUpAHoldingIsSkippedOnlyWhenAsked)
{
    ScriptedHoldQuery view;
    readyToCloseOut(view, {heldRecord("600000", 2, 1000, 1000), heldRecord("600036", 2, 1000, 1000)});
    view.limitUpCodes = {"600036"};
    BoxAnswerer boxes;
    // Both settings run on one view. The log is cleared in each pass, so that the refusal of the
    // first pass is not counted in the second.
    for (bool skip : {true, false}) {
        SCOPED_TRACE(skip ? "skipping" : "selling");
        clearLog();
        // Checked again in each pass because the send in the pass before unchecked the rows.
        view.listModel()->checkAllRow(true);
        view.part<QCheckBox>("checkBoxCheckAllTradeLimit")->setChecked(skip);
        click(view, "pushButtonCloseOut");
        const auto sent = view.sentRequests();
        EXPECT_NE(view.sentOf(sent, "600000"), nullptr);
        EXPECT_EQ(view.sentOf(sent, "600036") != nullptr, !skip);
        const QStringList refusals = refusalLines();
        if (skip)
            EXPECT_EQ(refusals, QStringList{QStringLiteral("错误日志:代码[600036],市场[上海A股]处于涨停状态,不委托")});
        else
            EXPECT_TRUE(refusals.isEmpty());
    }
    // The answerer keeps the texts of both passes; this one comes from the first, where skipping
    // was on.
    EXPECT_TRUE(boxes.saw(QStringLiteral("涨停不交易：是")));
}

TEST_F(CloseOutTest, HoldingsThatCannotBeSoldAreLeftOutWithTheirLineAndTheOthersGo)
{
    ScriptedHoldQuery view;
    // Each holding but 600000 stops at a different check: unknown code, no quote, nothing
    // sellable, or a quantity that rounds to nothing. 99 at 50 percent is 49, below one lot, and
    // gets a different line from a sellable quantity of 0.
    readyToCloseOut(view, {heldRecord("ZZ0001", 2, 1000, 1000), heldRecord("600036", 2, 1000, 1000),
                           heldRecord("600000", 2, 1000, 1000), heldRecord("601318", 2, 1000, 0),
                           heldRecord("600519", 2, 1000, 99)});
    view.droppedSnapshots = {"600036"};
    view.listModel()->checkAllRow(true);
    choose(view, "买①", "不浮动", "50");
    BoxAnswerer boxes;
    click(view, "pushButtonCloseOut");
    const auto sent = view.sentRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, "600000");
    QStringList refusals = refusalLines();
    // Sorted so that the comparison depends on the set of lines and not on the order in which the
    // holdings were handled.
    refusals.sort();
    EXPECT_EQ(refusals, (QStringList{
                            QStringLiteral("错误日志:代码[600036],市场[上海A股]获取行情数据失败,不委托"),
                            QStringLiteral("错误日志:代码[600519],市场[上海A股]委托数量为0,不委托"),
                            QStringLiteral("错误日志:代码[601318],市场[上海A股]可卖数量为0,不委托"),
                            QStringLiteral("错误日志:代码[ZZ0001],市场[上海A股]代码列表中找不到该代码相关信息,不委托"),
                        }));
    EXPECT_EQ(boxes.texts.size(), 1) << "only the question";
}

TEST_F(CloseOutTest, AHoldingWithoutShareholderAccountIsLeftOutAndNothingGoesWithoutRequests)
{
    ScriptedHoldQuery view;
    readyToCloseOut(view, {heldRecord("600000", 2, 1000, 1000)});
    view.checkCode("600000");
    // The only request is dropped for want of a shareholder entry. With an empty request list
    // there must be no send, and the row must not be unchecked as it is after a successful one.
    view.failHolder = true;
    BoxAnswerer boxes;
    click(view, "pushButtonCloseOut");
    EXPECT_EQ(view.sends, 0);
    EXPECT_EQ(refusalLines(), QStringList{QStringLiteral("错误日志:代码[600000],市场[上海A股]获取股东代码失败,不委托")});
    EXPECT_EQ(view.checkedCodes(), QStringList{"600000"}) << "nothing sent: the row stays checked";
    EXPECT_EQ(boxes.texts.size(), 1) << "only the question";
}

TEST_F(CloseOutTest, EachPreconditionGivesItsBoxAndNothingIsSent)
{
    ScriptedHoldQuery view;
    startScripted(view);
    BoxAnswerer boxes;
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> restore;
        QString text;
        int width;
    };
    // Saved so that the first three cases can be undone; a broken link or account left behind
    // would give its own box in place of the one a later case expects.
    const int tradeServer = view.m_nTradeServerId;
    const int marketServer = view.m_nMarketServerId;
    const int accountIndex = view.m_nCurAccountIndex;
    const std::vector<CTZStockAnsFun0302> holdings = {heldRecord("600000", 2, 1000, 1000)};
    // The order matters. The last three cases have no restore and build on each other: no rows,
    // then a row that is unchecked, then the same row checked but without quotes.
    const Case cases[] = {
        {"trade link", [&] { view.m_nTradeServerId = 9999; }, [&] { view.m_nTradeServerId = tradeServer; },
         QStringLiteral("交易服务器连接异常,不允许交易"), 300},
        {"market link", [&] { view.m_nMarketServerId = 9999; }, [&] { view.m_nMarketServerId = marketServer; },
         QStringLiteral("行情服务器连接异常,不允许交易"), 300},
        {"account", [&] { view.m_nCurAccountIndex = 3; }, [&] { view.m_nCurAccountIndex = accountIndex; },
         QStringLiteral("获取交易账户信息失败,不允许交易"), 300},
        {"no rows", [&] { view.answerHoldings({}); }, [] {}, QStringLiteral("没有找到待平仓的记录！"), 250},
        {"no checked row", [&] { view.answerHoldings(holdings); }, [] {}, QStringLiteral("请选择持仓记录进行平仓！"), 250},
        {"no snapshots",
         [&] {
             // The row has to be checked first, or the close-out would stop at the box for no
             // checked row before it reached the quotes.
             view.checkCode("600000");
             view.m_nReqListCount = 0;
         },
         [] {}, QStringLiteral("获取行情数据失败,不允许交易"), 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        boxes.texts.clear();
        boxes.widths.clear();
        click(view, "pushButtonCloseOut");
        ASSERT_FALSE(boxes.texts.isEmpty());
        // Looks at the last box, so a case may raise another one before the refusal without
        // failing here.
        EXPECT_TRUE(boxes.texts.last().contains(c.text)) << boxes.texts.join(" / ").toStdString();
        EXPECT_EQ(boxes.widths.last(), c.width);
        EXPECT_EQ(view.sends, 0);
        c.restore();
    }
}

// The question names what goes before the user answers: the holdings with a quantity to sell
// and their shares, rounded as the orders will be.
TEST_F(CloseOutTest, TheQuestionSaysHowManyHoldingsAndSharesItSells)
{
    struct Case
    {
        const char* percent;
        const char* said;
    };
    // At 20 percent each 1234 gives 246, cut to 200, so two holdings make 400. Rounding is done
    // per holding and not on the sum, and a holding with nothing to sell is left out of both
    // numbers.
    const Case cases[] = {
        {"50", "平仓持仓：2只，共1200股"},     // 617 each, in lots; 601318 has nothing to sell
        {"100", "平仓持仓：2只，共2468股"},    // the whole sellable quantity, odd lots included
        {"20", "平仓持仓：2只，共400股"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        ScriptedHoldQuery view;
        readyToCloseOut(view, {heldRecord("600000", 2, 2000, 1234), heldRecord("601318", 2, 1000, 0),
                               heldRecord("000001", 1, 3000, 1234)});
        view.listModel()->checkAllRow(true);
        choose(view, "买①", "不浮动", c.percent);
        // Answers no, so the text can be read for each percent without an order going out.
        BoxAnswerer refuse(false);
        click(view, "pushButtonCloseOut");
        ASSERT_EQ(refuse.texts.size(), 1);
        EXPECT_TRUE(refuse.saw(QString::fromUtf8(c.said))) << refuse.texts.value(0).toStdString();
        EXPECT_EQ(view.sends, 0) << "said before anything goes";
    }
}

TEST_F(CloseOutTest, ARefusedQuestionSendsNothing)
{
    ScriptedHoldQuery view;
    readyToCloseOut(view, {heldRecord("600000", 2, 1000, 1000)});
    view.checkCode("600000");
    BoxAnswerer refuse(false);
    click(view, "pushButtonCloseOut");
    EXPECT_EQ(refuse.texts.size(), 1);
    EXPECT_EQ(view.sends, 0);
    // The selection survives a no, so the user can change the settings and click again.
    EXPECT_EQ(view.checkedCodes(), QStringList{"600000"});
}

TEST_F(CloseOutTest, AFailedSplitOrSendKeepsTheRowsChecked)
{
    ScriptedHoldQuery view;
    readyToCloseOut(view, {heldRecord("600000", 2, 1000, 1000), heldRecord("600036", 2, 1000, 1000)});
    view.checkCode("600000");
    BoxAnswerer boxes;
    // The split runs after the question has been accepted and before the send, so its failure must
    // stop the whole batch.
    view.failSplit = true;
    click(view, "pushButtonCloseOut");
    EXPECT_TRUE(boxes.saw(QStringLiteral("拆单失败,不允许委托")));
    // Index 1 is the error box; index 0 is the question.
    EXPECT_EQ(boxes.widths.value(1), 250);
    EXPECT_EQ(view.sends, 0);
    EXPECT_EQ(view.checkedCodes(), QStringList{"600000"});

    view.failSplit = false;
    view.failSend = true;
    // Emptied so that the text looked for next can only come from the second click. That click
    // needs no new check, because the failed split left the row checked.
    boxes.texts.clear();
    click(view, "pushButtonCloseOut");
    EXPECT_TRUE(boxes.saw(QStringLiteral("发送委托数据失败")));
    EXPECT_EQ(view.checkedCodes(), QStringList{"600000"});
    EXPECT_TRUE(newLines().filter(QStringLiteral("600000")).isEmpty()) << "no order log without a send";
}

TEST_F(CloseOutTest, ASplitArrayIsTakenAtItsOwnSizeByTheNextCloseOut)
{
    ScriptedHoldQuery view;
    // The fund quantity is above the largest piece of 1000000, so it needs at least two requests
    // and the batch ends up with more requests than rows.
    readyToCloseOut(view, {heldRecord("510050", 2, 1800000, 1800000), heldRecord("600000", 2, 1000, 1000),
                           heldRecord("600036", 2, 1000, 1000), heldRecord("601318", 2, 1000, 1000)});
    BoxAnswerer boxes;
    view.listModel()->checkAllRow(true);
    click(view, "pushButtonCloseOut");
    ASSERT_EQ(view.sends, 1);
    std::int64_t etfTotal = 0;
    int etfPieces = 0;
    for (const auto& s : view.sentRequests()) {
        if (s.code == "510050") {
            etfTotal += s.quantity;
            ++etfPieces;
            EXPECT_LE(s.quantity, 1000000);
        }
    }
    // The pieces must add up to the full holding. No percent was chosen here, so this also shows
    // that the whole sellable quantity is the default.
    EXPECT_EQ(etfTotal, 1800000);
    EXPECT_GE(etfPieces, 2);
    // After a split the array has exactly as many places as requests. The next close-out must go
    // by this capacity and not by one remembered from before, or it could write past the end.
    EXPECT_EQ(view.m_nEntrustReqCapacity, view.m_nEntrustReqCount);

    // a close-out of as many rows as the split array holds, then of more
    view.listModel()->checkAllRow(true);
    click(view, "pushButtonCloseOut");
    view.answerHoldings({heldRecord("600000", 2, 1000, 1000), heldRecord("600036", 2, 1000, 1000),
                         heldRecord("601318", 2, 1000, 1000), heldRecord("600519", 2, 600, 600),
                         heldRecord("601398", 2, 1000, 1000), heldRecord("601288", 2, 1000, 1000),
                         heldRecord("601988", 2, 1000, 1000)});
    // Waits until all seven new codes have a quote; a code without one would be left out and the
    // count below would be short.
    ASSERT_TRUE(advanceUntil([&] { return view.GetMarketSnapShot() == 7; }));
    view.listModel()->checkAllRow(true);
    click(view, "pushButtonCloseOut");
    EXPECT_EQ(view.m_nEntrustReqCount, 7);
    // One send for each of the three clicks, however many requests a batch holds.
    EXPECT_EQ(view.sends, 3);
}

// The positions tab inside the module's main window on the simulated broker.
class CloseOutInTheTerminalTest : public CloseOutTest
{
};

TEST_F(CloseOutInTheTerminalTest, TheTabShowsTheDemoPositionsAndSellsHalfOfACheckedOne)
{
    CTZTradeNormal trader;
    ASSERT_EQ(trader.GetTradeAccountInfo(), 1);
    // A copy, because currentAccount() hands out a const record and the call below takes a plain
    // char pointer.
    CTZTradeAccount account = *trader.currentAccount();
    int refresh[] = {TRADE_FUNC_STOCK_HOLD};   // as in the running terminal: the funds are not pushed
    TZ_DCTradeSetAutoMaintian(reinterpret_cast<char*>(&account), TZDCTRADE_NORMAL, refresh, 1);

    std::unique_ptr<TZDialog_equitydesk> window = openMainWindow();
    ASSERT_NE(window, nullptr);
    // The cast gives null if the page at this index is another kind of widget, and the test then
    // stops before using it.
    auto* tab = qobject_cast<CTZStk_HoldQuery*>(window->form()->tabQueryTrade->widget(3));
    ASSERT_NE(tab, nullptr);
    window->form()->tabQueryTrade->setCurrentIndex(3);
    window->resize(1400, 800);
    window->show();

    // Gives -1 for a code that is not shown, which keeps a missing row apart from a position whose
    // sellable quantity is 0.
    auto sellableOf = [&](const char* code) -> std::int64_t {
        for (const CTZStockAnsFun0302& r : tab->shownRecords())
            if (std::strcmp(r.code, code) == 0)
                return r.sellable;
        return -1;
    };
    // Each round drives one tick and then tests the condition, with Qt events processed in
    // between, for up to twenty seconds.
    auto refreshUntil = [&](const std::function<bool()>& condition) {
        return testkit::processEventsUntil(
            [&] {
                tick();
                return condition();
            },
            std::chrono::milliseconds(20000));
    };
    ASSERT_TRUE(refreshUntil([&] { return sellableOf("600036") == 18600; }));
    auto* assets = tab->findChild<QLabel*>("label_stk_AssetGrossText");
    ASSERT_TRUE(refreshUntil([&] { return assets->text() != QStringLiteral("-"); }));
    EXPECT_TRUE(assets->text().contains(QLatin1Char('.')));
    // The close-out needs both a quote and the shareholder entry for this exchange. Clicking
    // before they are there would get the holding refused instead of sold.
    ASSERT_TRUE(refreshUntil([&] {
        return tab->GetMarketSnapShot("600036", 1) > 0 && tab->GetOperatorHolder(2) == 1;
    }));

    // Taken before the click, since the last check only asks whether the text has changed.
    const QString availableBefore = tab->findChild<QLabel*>("label_stk_AvbFundText")->text();
    TZ_QListView* model = tab->listModel();
    // The row is found by the code in its record, so the test does not depend on the order of the
    // list.
    for (int row = 0; row < model->rowCount(); ++row)
        if (std::strcmp(reinterpret_cast<const CTZStockAnsFun0302*>(model->getItemData(row))->code, "600036") == 0)
            model->checkRow(row, true);
    tab->findChild<QComboBox*>("comboBoxCanSellPercentum")->setCurrentText(QStringLiteral("50"));
    BoxAnswerer boxes;
    QTest::mouseClick(tab->findChild<QPushButton*>("pushButtonCloseOut"), Qt::LeftButton);
    ASSERT_EQ(tab->m_nEntrustReqCount, 1) << boxes.texts.join(" / ").toStdString();
    // Half of 18600 is 9300, already a whole number of lots, so rounding does not change it.
    EXPECT_EQ(std::int64_t(tab->m_pEntrustReq[0].quantity), 9300);
    // The row drops to 9300 only once the broker's new holdings have come back to the tab, which
    // covers the whole way round and not just the request.
    ASSERT_TRUE(refreshUntil([&] { return sellableOf("600036") == 9300; }))
        << "the broker took the sell of half the position";
    auto* available = tab->findChild<QLabel*>("label_stk_AvbFundText");
    EXPECT_TRUE(refreshUntil([&] { return available->text() != availableBefore; }))
        << "the fund summary follows the sale: " << availableBefore.toStdString();
}

} // namespace
