/*
 * Drives the normal trade dialog against a simulated market and broker and compares the message
 * boxes it shows and the order requests it sends with the expected ones. A test logs in, opens a
 * dialog on a code, puts price and quantity into the form and triggers the order by a button
 * click, a hot key or a direct call. Where boxes matter, a BoxAnswerer is set up before the
 * trigger, since it both answers the boxes and records their texts and titles. Refusals are
 * checked by the box text and an empty request list, accepted orders by the fields of the captured
 * request. Some tests go on to wait for the broker's answers, because funds and holdings change
 * only after those arrive.
 */
#include "EntryTestSupport.h"
#include "deskwidgets/market/TZQBiz_QMarketBoard.h"
#include "equitydesk/entry/TZDialog_NormalTrade.h"
#include "equitydesk/entry/TZ_QOrderSender.h"
#include "include/NewIssueRecords.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include <QCheckBox>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace entrytest;

// Binds the shared entry fixture to the normal trade dialog, so the tests can open one by code
// alone without repeating the dialog type.
class QuickOrderSendTest : public EntryDialogFixture
{
protected:
    // This overload hides the template of the same name in the base class, so the call inside has
    // to name EntryDialogFixture explicitly to reach it.
    std::unique_ptr<TZDialog_NormalTrade> dialogOn(const char* code)
    {
        return EntryDialogFixture::dialogOn<TZDialog_NormalTrade>(code);
    }
    std::unique_ptr<TZDialog_NormalTrade> starDialog() { return EntryDialogFixture::starDialog<TZDialog_NormalTrade>(); }

    // Writes straight into the spin boxes without key events. The price goes in before the
    // quantity.
    static void typeOrder(TZDialog_NormalTrade& dialog, double price, int quantity)
    {
        dialog.form().dSpinEntrustPrice->setValue(price);
        dialog.form().iSpinEntrustAmount->setValue(quantity);
    }

    // The box means "下单不确认", so checking it switches the confirmation off. Tests that leave it
    // alone expect the question before an order goes out.
    static void withoutConfirmation(TZDialog_NormalTrade& dialog) { dialog.form().checkOrderConfirm->setChecked(true); }
};

TEST_F(QuickOrderSendTest, TypedPricesAreSentInTenThousandthsAndCapped)
{
    loginAll();
    auto dialog = dialogOn("600000");
    withoutConfirmation(*dialog);
    struct Case
    {
        double typed;
        std::int64_t sent;
    };
    // Prices go out as integers of 1/10000 yuan: 10.5 becomes 105000. 0.57 * 10000 in doubles
    // falls just below 5700, so cutting off the fraction would send 5699 where 5700 is expected.
    // 10000.01 is above the cap and goes out as 99999900, which is 9999.99 yuan.
    for (const Case c : {Case{10.5, 105000}, Case{0.57, 5700}, Case{10000.01, 99999900}, Case{7.28, 72800}}) {
        // The requests of the previous case are dropped first, so a count of one proves that this
        // click sent an order of its own.
        forgetRequests(*dialog);
        typeOrder(*dialog, c.typed, 100);
        QTest::mouseClick(dialog->form().btnBuy, Qt::LeftButton);
        const auto sent = sentRequests(*dialog);
        ASSERT_EQ(sent.size(), 1u) << c.typed;
        EXPECT_EQ(sent[0].price, c.sent) << c.typed;
        EXPECT_EQ(sent[0].code, "600000");
        EXPECT_EQ(sent[0].kind, 1);
        EXPECT_EQ(sent[0].priceType, 1);
        EXPECT_EQ(sent[0].quantity, 100);
        EXPECT_EQ(sent[0].exchange, CTZ_TradeManager::MarketExchangeToTradeExchange(1));
    }
    EXPECT_EQ(TZ_QOrderSender::typedPrice(10.5), 105000);

    // a market type of an ordinary stock carries 10000
    forgetRequests(*dialog);
    dialog->form().cmbPriceType->setCurrentIndex(1);
    // Code 1 is the limit type, as the loop above expects, so anything else here confirms that the
    // combo box really left the limit before the price of 10000 is checked.
    ASSERT_NE(dialog->priceTypeCodeValue(), 1);
    dialog->form().iSpinEntrustAmount->setValue(200);
    QTest::mouseClick(dialog->form().btnSell, Qt::LeftButton);
    const auto sent = sentRequests(*dialog);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].price, 10000);
    EXPECT_EQ(sent[0].kind, 2);
    EXPECT_EQ(sent[0].priceType, dialog->priceTypeCodeValue());
}

TEST_F(QuickOrderSendTest, TheLinksAreCheckedFirst)
{
    loginAll();
    auto dialog = dialogOn("600000");
    TZ_QBaseData* data = dialog->dataObject();
    typeOrder(*dialog, 7.28, 100);
    // Both ids are kept so that the links can be put back one at a time: first the trade link,
    // leaving only the market link down, then the market link at the end.
    const int tradeServer = data->m_nTradeServerId;
    const int marketServer = data->m_nMarketServerId;

    // trade link down: that one message, nothing else asked or checked
    data->m_nTradeServerId = 9999;
    data->m_nMarketServerId = 9999;
    dialog->form().iSpinEntrustAmount->clear();
    {
        // The answerer agrees to whatever is shown, so the empty request list means the trade link
        // check refuses outright and does not merely ask.
        BoxAnswerer boxes(true);
        dialog->onBuy();
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("交易服务器尚未连接,不允许进行交易!")));
        EXPECT_TRUE(sentRequests(*dialog).empty());
    }
    data->m_nTradeServerId = tradeServer;
    dialog->form().iSpinEntrustAmount->setValue(100);

    // market link down only: the question, then the confirmation, then the order goes out
    {
        // Declining the question about the market link has to end the attempt before the order
        // confirmation, hence exactly one box and no request.
        BoxAnswerer boxes(false);
        dialog->onBuy();
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("现货行情服务器尚未连接,是否继续委托下单?")));
        EXPECT_TRUE(sentRequests(*dialog).empty()) << "refused question";
    }
    {
        // With both boxes accepted, the first is the question about the market link and the second
        // the normal confirmation, which repeats the quantity and the typed price. The
        // confirmation is on because this test does not call withoutConfirmation.
        BoxAnswerer boxes(true);
        dialog->onBuy();
        ASSERT_EQ(boxes.texts.size(), 2);
        EXPECT_EQ(boxes.titles[1], QStringLiteral("普通买入"));
        EXPECT_TRUE(boxes.texts[1].contains(QStringLiteral("买入数量:100股"))) << boxes.texts[1].toStdString();
        EXPECT_TRUE(boxes.texts[1].contains(QStringLiteral("委托价格:7.28元")));
        ASSERT_EQ(sentRequests(*dialog).size(), 1u);
    }
    data->m_nMarketServerId = marketServer;
}

TEST_F(QuickOrderSendTest, FormChecksInTheirOrder)
{
    loginAll();
    auto dialog = dialogOn("600000");
    TZ_QOrderEntryForm& ui = dialog->form();
    // One answerer lives through the whole test, so its texts add up: index 0 is the first refusal
    // and the size grows by one with each refused attempt. A send that shows a box of its own
    // would shift the later indexes.
    BoxAnswerer boxes;

    // The dialog is shown and activated first because several steps ask which field has the focus
    // after a refusal.
    showActive(*dialog);
    // Only the price is empty here and only the quantity in the next step, so each box can stem
    // from just the one field that was cleared.
    ui.dSpinEntrustPrice->clear();
    ui.iSpinEntrustAmount->setValue(100);
    dialog->onBuy();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("请输入正确的委托价格!")));
    EXPECT_EQ(dialog->focusWidget(), ui.dSpinEntrustPrice);

    ui.dSpinEntrustPrice->setValue(7.28);
    ui.iSpinEntrustAmount->clear();
    dialog->onSell();
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_TRUE(boxes.texts[1].contains(QStringLiteral("请输入正确的委托数量!")));

    // a chosen level without a snapshot of the code would go out at 0: refused
    ui.iSpinEntrustAmount->setValue(100);
    ui.cmbFloatType->setCurrentText(QStringLiteral("卖①"));
    ASSERT_TRUE(dialog->isLevelPricing());
    // Renaming the record in place is enough to make the snapshot foreign to 600000. The code is
    // put back further down, because the next step needs the ask price from this same record.
    std::strcpy(snapshotRecord(*dialog)->code, "600001");
    dialog->onBuy();
    ASSERT_EQ(boxes.texts.size(), 3);
    EXPECT_TRUE(boxes.texts[2].contains(QStringLiteral("请输入正确的委托价格!")));
    EXPECT_EQ(dialog->focusWidget(), ui.dSpinEntrustPrice);
    EXPECT_TRUE(sentRequests(*dialog).empty());
    std::strcpy(snapshotRecord(*dialog)->code, "600000");

    // with the snapshot the level gives the ask price
    withoutConfirmation(*dialog);
    dialog->onBuy();
    const auto sent = sentRequests(*dialog);
    ASSERT_EQ(sent.size(), 1u);
    // Snapshot prices already are in ten-thousandths, so the request is compared with the record
    // directly. 卖① is index 0 of the ask array.
    EXPECT_EQ(sent[0].price, std::int64_t(snapshotRecord(*dialog)->askPrice[0]));

    // suspended, before any price check
    ui.dSpinEntrustPrice->clear();
    snapshotRecord(*dialog)->status = SNAPSHOT_PHASE_SUSPENDED;
    // Writing the status into the record does not tell the dialog. This call makes it take the
    // change over, and the state 3 asserted below confirms it did before the buy is tried.
    dialog->onSnapshotArrived();
    ASSERT_EQ(dialog->marketStatusValue(), 3);
    dialog->onBuy();
    ASSERT_EQ(boxes.texts.size(), 4);
    EXPECT_TRUE(boxes.texts[3].contains(QStringLiteral("停牌股票，不允许发单!")));
    EXPECT_EQ(dialog->focusWidget(), ui.editStockCode);
}

TEST_F(QuickOrderSendTest, ConfirmationAndClearingAfterSending)
{
    loginAll();
    auto dialog = dialogOn("600000");
    TZ_QOrderEntryForm& ui = dialog->form();
    // The log may already hold entries of other orders, so the test keeps the starting count and
    // later compares only the increase.
    const int logged = requestLogCount(10101);
    {
        BoxAnswerer boxes(false);
        typeOrder(*dialog, 7.3, 300);
        dialog->onSell();
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_EQ(boxes.titles[0], QStringLiteral("普通卖出"));
        EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("卖出数量:300股")));
        EXPECT_TRUE(sentRequests(*dialog).empty()) << "not confirmed";
        EXPECT_EQ(ui.iSpinEntrustAmount->value(), 300);
    }
    {
        // Return presses 确定, the button drawn as the default
        BoxAnswerer boxes;
        boxes.pressReturn = true;
        typeOrder(*dialog, 7.3, 300);
        dialog->onSell();
        ASSERT_EQ(boxes.texts.size(), 1);
        ASSERT_EQ(sentRequests(*dialog).size(), 1u) << "confirmed by Return";
        EXPECT_EQ(sentRequests(*dialog)[0].quantity, 300);
    }
    {
        BoxAnswerer boxes(true);
        withoutConfirmation(*dialog);
        ui.checkOrderClear->setChecked(true);
        // Price and quantity are still 7.3 and 300 from the block before, because 下单后清空 was not
        // yet checked when that order went out.
        dialog->onSell();
        EXPECT_TRUE(boxes.texts.isEmpty()) << "下单不确认 shows no box";
        // Nothing was forgotten since the order confirmed by Return, yet one request is expected
        // and not two: the list holds the requests of the latest send, not a running total.
        ASSERT_EQ(sentRequests(*dialog).size(), 1u);
        EXPECT_TRUE(ui.iSpinEntrustAmount->text().isEmpty()) << "下单后清空";
        // The order that was not confirmed leaves no log entry, so the increase of two comes from
        // the Return order and from this one.
        EXPECT_EQ(requestLogCount(10101), logged + 2) << "both orders logged under the module's id";
    }
    {
        // a failed send is said, logged and still clears the quantity
        BoxAnswerer boxes;
        ui.iSpinEntrustAmount->setValue(400);
        TZ_QOrderSender sender(*dialog);
        // A count of 0 is what makes the send fail here. 下单后清空 is still checked from the block
        // above when the quantity is cleared.
        EXPECT_FALSE(sender.sendRequests(new CTZStockReqFun0200[1](), 0));
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("发送委托失败!")));
        EXPECT_TRUE(ui.iSpinEntrustAmount->text().isEmpty());
    }
}

TEST_F(QuickOrderSendTest, ALargeOrderIsSplitAndAFailedSplitIsSaid)
{
    // The maximum is written before the login and before the dialog exists, so the dialog starts
    // with 300000, as the assertion below confirms.
    writeSettings("[Param]\nMaxEntrustAmount=300000\n");
    loginAll();
    auto dialog = dialogOn("600000");
    ASSERT_EQ(dialog->maxOrderQuantityValue(), 300000);
    withoutConfirmation(*dialog);
    typeOrder(*dialog, 7.28, 700000);
    dialog->onBuy();
    const auto sent = sentRequests(*dialog);
    // Two requests of at most 300000 carry no more than 600000, so 700000 needs at least three.
    // The test leaves the exact cut open and checks only that no piece exceeds the maximum and
    // that the pieces add up to the whole.
    ASSERT_GE(sent.size(), 3u);
    std::int64_t total = 0;
    for (const CapturedRequest& r : sent) {
        EXPECT_LE(r.quantity, 300000);
        total += r.quantity;
    }
    EXPECT_EQ(total, 700000);

    writeSettings("[Param]\nMaxEntrustAmount=100\n");
    dialog->onSnapshotArrived();
    // An open dialog learns of changed settings through this message. PostMessage only queues it,
    // so the events must be processed before the new maximum of 100 can be read.
    PostMessage(win32::handleOf(dialog.get()), WM_TRADESET_CHANGED, 0, 0);
    testkit::processEvents();
    ASSERT_EQ(dialog->maxOrderQuantityValue(), 100);
    forgetRequests(*dialog);
    BoxAnswerer boxes;
    // At 100 per request this quantity would take 9999999 requests, and the split gives up. As the
    // confirmation is still off, the failure text is the only box that can be counted.
    typeOrder(*dialog, 7.28, 999999900);
    dialog->onBuy();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("拆单失败,不允许委托")));
    EXPECT_TRUE(sentRequests(*dialog).empty());
}

// The code to enter comes from the market's list of new issues, so the dialog is created without a
// code and the test first waits until that list has arrived.
TEST_F(QuickOrderSendTest, ANewIssueIsSubscribedAsKind60WithoutABox)
{
    loginAll();
    auto dialog = std::make_unique<TZDialog_NormalTrade>();
    ASSERT_TRUE(advanceUntil([&] { return dialog->dataObject()->GetOperatorHolder(2) == 1; }));
    char* records = nullptr;
    int count = 0;
    // The list comes back through both arguments, as raw bytes and a number of records. The test
    // uses only the first record, which exists only when the count is above zero.
    dialog->dataObject()->newIssueData(records, count);
    if (count <= 0)
        GTEST_SKIP() << "the simulated market lists no new issue today";
    const auto* issue = reinterpret_cast<const CTZDCM_PurchaseOfNewData*>(records);
    // This answerer declines, and the confirmation is not switched off. If a subscription did ask,
    // the box would be recorded and the order would be stopped, so both checks below would fail.
    BoxAnswerer boxes;
    enter(*dialog, issue->purchaseCode);
    ASSERT_EQ(dialog->dataObject()->code, QString::fromLatin1(issue->purchaseCode));
    EXPECT_DOUBLE_EQ(dialog->form().dSpinEntrustPrice->value(), issue->priceHigh / 10000.0)
        << "the issue price stays in the box";
    dialog->form().iSpinEntrustAmount->setValue(1000);
    dialog->onBuy();
    EXPECT_TRUE(boxes.texts.isEmpty()) << "no confirmation for a subscription";
    const auto sent = sentRequests(*dialog);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, 60);
    EXPECT_EQ(sent[0].code, std::string(issue->purchaseCode));
    // The answer arrives later than the send, so time is advanced until the counter of order
    // answers leaves zero.
    EXPECT_TRUE(advanceUntil([&] { return dialog->dataObject()->m_nEntrustAnsCount > 0; })) << "the broker answers";
}

TEST_F(QuickOrderSendTest, StarMarketChecks)
{
    loginAll();
    auto dialog = starDialog();
    TZ_QOrderEntryForm& ui = dialog->form();
    BoxAnswerer boxes;

    // a limit price off the tick grid counted from the reference price
    dialog->dataObject()->basicInfo.priceTick = 0.05;
    typeOrder(*dialog, 4.38, 500);
    dialog->onBuy();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("请输入正确的委托价格!")));
    typeOrder(*dialog, 4.41, 500);
    dialog->onBuy();
    ASSERT_EQ(boxes.texts.size(), 1) << "4.41 is on the 0.05 grid from 4.36";
    ASSERT_EQ(sentRequests(*dialog).size(), 1u);
    EXPECT_EQ(sentRequests(*dialog)[0].price, 44100);
    dialog->dataObject()->basicInfo.priceTick = 0.01;

    // a market type takes a protection price within the bounds, and not in the call auction
    ui.cmbPriceType->setCurrentIndex(1);
    ASSERT_EQ(dialog->priceTypeCodeValue(), 2);
    EXPECT_TRUE(ui.dSpinEntrustPrice->isEnabled());
    // 4.81 lies outside the bounds for a protection price. 4.50 lies within them, so the attempts
    // after this one get past the price check and reach the later ones.
    typeOrder(*dialog, 4.81, 500);
    dialog->onBuy();
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_TRUE(boxes.texts[1].contains(QStringLiteral("请输入正确的保护价格!")));
    typeOrder(*dialog, 4.50, 500);
    // The status is changed without calling onSnapshotArrived, so this check has to read the
    // record at the moment of sending.
    snapshotRecord(*dialog)->status = 'O';
    dialog->onBuy();
    ASSERT_EQ(boxes.texts.size(), 3);
    EXPECT_TRUE(boxes.texts[2].contains(QStringLiteral("集合竞价阶段无法进行市价委托!")));
    snapshotRecord(*dialog)->status = 0;
    // With a valid protection price and the auction over, only the quantity can fail. A market buy
    // may have 200 to 50000 shares: 60000 is above that range, the 100 tried next is below it, and
    // the 500 used so far lies inside.
    typeOrder(*dialog, 4.50, 60000);
    dialog->onBuy();
    ASSERT_EQ(boxes.texts.size(), 4);
    EXPECT_TRUE(boxes.texts[3].contains(QStringLiteral("市价买入股数须不超过50000!")));
    typeOrder(*dialog, 4.50, 100);
    dialog->onBuy();
    ASSERT_EQ(boxes.texts.size(), 5);
    EXPECT_TRUE(boxes.texts[4].contains(QStringLiteral("市价买入股数须不少于200!")));

    // a sell above the sellable quantity of a holding of the code; none held passes
    ui.cmbPriceType->setCurrentIndex(0);
    TZ_QBaseData* data = dialog->dataObject();
    // The list still holds the buy at 4.41. It is dropped so that the single request below is
    // certainly the sell.
    forgetRequests(*dialog);
    typeOrder(*dialog, 4.40, 600);
    dialog->onSell();
    EXPECT_EQ(boxes.texts.size(), 5) << "not held: the sellable check passes";
    ASSERT_EQ(sentRequests(*dialog).size(), 1u);
    EXPECT_EQ(sentRequests(*dialog)[0].kind, 2);
    ASSERT_GT(data->m_nHoldDataCount, 0);
    // The first holding record is turned into one of this code with 500 sellable. The order for
    // 600 stays as it was, so the holding alone makes the difference between the send above and
    // the refusal below.
    std::strcpy(data->m_pHoldData[0].code, "688001");
    data->m_pHoldData[0].sellable = 500;
    dialog->onSell();
    ASSERT_EQ(boxes.texts.size(), 6);
    EXPECT_TRUE(boxes.texts[5].contains(QStringLiteral("可卖数量不足!")));
}

TEST_F(QuickOrderSendTest, CreationAndRedemptionOfEtfs)
{
    loginAll();
    auto dialog = dialogOn("159920");
    TZ_QBaseData* data = dialog->dataObject();
    // This answerer agrees to every box: it clears away the broker's messages and, in the second
    // half, also accepts the redemption question.
    BoxAnswerer answers(true);   // the broker's refusals
    ASSERT_EQ(data->etfType, 1);
    withoutConfirmation(*dialog);
    dialog->form().iSpinEntrustAmount->setValue(900000);
    QTest::mouseClick(dialog->form().btnPurchase, Qt::LeftButton);
    auto sent = sentRequests(*dialog);
    ASSERT_EQ(sent.size(), 1u) << answers.texts.join("/").toStdString();
    EXPECT_EQ(sent[0].kind, 50) << "creation of a cross-border list";
    EXPECT_EQ(sent[0].code, "159920");
    EXPECT_EQ(sent[0].priceType, 1);
    // No price is typed in this test. A creation goes out with the fixed price 1 under the limit
    // type, and only the quantity comes from the form.
    EXPECT_EQ(sent[0].price, 1);
    EXPECT_EQ(sent[0].quantity, 900000);
    EXPECT_EQ(dialog->focusWidget() == dialog->form().iSpinEntrustAmount || !dialog->isVisible(), true);
    ASSERT_TRUE(advanceUntil([&] { return data->m_nEntrustAnsCount > 0; })) << "the broker answers";

    // the trading code 510050 is redeemed under its creation/redemption code
    forgetRequests(*dialog);
    enter(*dialog, "510050");
    ASSERT_TRUE(waitForSnapshot(*dialog));
    dialog->form().iSpinEntrustAmount->setValue(900000);
    // The counter still shows the answer to the creation. Without setting it to zero, the wait
    // further down would end at once and result 0 would be checked on the wrong answer.
    data->m_nEntrustAnsCount = 0;
    // Boxes shown since the start of the test are dropped, so that index 0 below is the redemption
    // question.
    answers.texts.clear();
    answers.titles.clear();
    // The confirmation is switched on again because its text is checked: it has to name 510051,
    // the code that is sent, and not 510050, the code that was entered.
    dialog->form().checkOrderConfirm->setChecked(false);
    QTest::mouseClick(dialog->form().btnRedeem, Qt::LeftButton);
    ASSERT_FALSE(answers.texts.isEmpty());
    EXPECT_EQ(answers.titles[0], QStringLiteral("赎回"));
    EXPECT_TRUE(answers.texts[0].contains(QStringLiteral("赎      回:510051")));
    EXPECT_TRUE(answers.texts[0].contains(QStringLiteral("赎回数量:900000股")));
    sent = sentRequests(*dialog);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, 4);
    EXPECT_EQ(sent[0].code, "510051");
    ASSERT_TRUE(advanceUntil([&] { return data->m_nEntrustAnsCount > 0; }));
    EXPECT_EQ(data->m_pEntrustAns[0].result, 0) << win32::fromGbk(data->m_pEntrustAns[0].message).toStdString();

    // without a creation/redemption code nothing goes out
    forgetRequests(*dialog);
    data->etfCode.clear();
    answers.texts.clear();
    BoxAnswerer& boxes = answers;
    // Called directly instead of through the button. With the code cleared, the one box is the
    // message that none was found, and the question does not come.
    dialog->sendCreationRedemption(QStringLiteral("赎回"));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("找不到ETF申赎代码!")));
    EXPECT_TRUE(sentRequests(*dialog).empty());

    // the business codes of the list kinds and security types
    struct Case
    {
        int etfType;
        int securityType;
        int creation;
        int redemption;
    };
    // With security type 48 the list type decides: 0 gives 3 and 4, 1 gives 50 and 51, 2 gives 5
    // and 6. Security types 34 and 0x127 give 9 and 10 although their list types are 1 and 2, so
    // there the security type wins.
    for (const Case c : {Case{0, 48, 3, 4}, Case{1, 48, 50, 51}, Case{2, 48, 5, 6}, Case{1, 34, 9, 10}, Case{2, 0x127, 9, 10}}) {
        data->etfType = c.etfType;
        data->securityType = c.securityType;
        EXPECT_EQ(dialog->creationRedemptionCode(QStringLiteral("申购")), c.creation) << c.etfType << "/" << c.securityType;
        EXPECT_EQ(dialog->creationRedemptionCode(QStringLiteral("赎回")), c.redemption);
    }
    // An operation that is neither 申购 nor 赎回 gives -1.
    EXPECT_EQ(dialog->creationRedemptionCode(QStringLiteral("买入")), -1);
}

// A creation or redemption of a code the market creates no fund of is refused before the
// question, by button and by hot key; a fund with a list of its own still gets the question.
TEST_F(QuickOrderSendTest, CreationsAndRedemptionsOfAPlainStockAreRefusedBeforeTheQuestion)
{
    writeSettings("[HotKey]\nBuy=F1\nSell=F2\nEtfCreate=F3\nEtfRedeem=F4\n");
    loginAll();
    // The hot keys are reached without a dialog, so they are shared state that outlives one. They
    // are reset before F3 and F4 are assigned, and again at the end so that later tests do not
    // inherit them.
    equitydesk::resetHotKeys();
    equitydesk::hotKeyOf(equitydesk::HOTKEY_PURCHASE)->code = Qt::Key_F3;
    equitydesk::hotKeyOf(equitydesk::HOTKEY_REDEEM)->code = Qt::Key_F4;
    struct Case
    {
        const char* code;
        const char* op;
        bool byKey;
        const char* said;   // null: the question comes
    };
    const Case cases[] = {
        {"600000", "申购", false, "该证券不是可申购赎回的基金,不允许申购!"},
        {"600000", "赎回", false, "该证券不是可申购赎回的基金,不允许赎回!"},
        {"600000", "申购", true, "该证券不是可申购赎回的基金,不允许申购!"},
        {"000001", "赎回", true, "该证券不是可申购赎回的基金,不允许赎回!"},
        {"588000", "申购", false, nullptr},   // a fund whose code names no ETF by its digits
        {"510050", "赎回", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.op << (c.byKey ? " by key" : ""));
        auto dialog = dialogOn(c.code);
        TZ_QOrderEntryForm& ui = dialog->form();
        showActive(*dialog);
        // A click toggles the box, so it is made only when the hot keys are off. Otherwise it
        // would switch them off just before the key press.
        if (c.byKey && !ui.checkFastKey->isChecked())
            QTest::mouseClick(ui.checkFastKey, Qt::LeftButton);
        ui.iSpinEntrustAmount->setValue(900000);
        forgetRequests(*dialog);
        // Because the question is declined too, nothing goes out in the fund cases either, and the
        // check for an empty request list holds for the whole table.
        BoxAnswerer boxes;   // refuses the question
        const bool creation = QString::fromUtf8(c.op) == QStringLiteral("申购");
        if (c.byKey)
            QTest::keyClick(dialog.get(), creation ? Qt::Key_F3 : Qt::Key_F4);
        else
            QTest::mouseClick(creation ? ui.btnPurchase : ui.btnRedeem, Qt::LeftButton);
        // One box is expected in both kinds of case. For a plain stock a second one would mean
        // that the question still came along with the refusal.
        ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join("/").toStdString();
        if (c.said) {
            EXPECT_EQ(boxes.titles[0], QStringLiteral("提示"));
            EXPECT_TRUE(boxes.texts[0].contains(QString::fromUtf8(c.said))) << boxes.texts[0].toStdString();
        } else {
            EXPECT_EQ(boxes.titles[0], QString::fromUtf8(c.op)) << "the question";
        }
        EXPECT_TRUE(sentRequests(*dialog).empty());
        // The hot key switch is undone after each case, so the button cases do not depend on what
        // a key case left behind.
        ui.checkFastKey->setChecked(false);
        equitydesk::keepHotKeysSwitchedOn(false);
    }
    equitydesk::resetHotKeys();
}

// The funds are asked again after each order answer and fill: 可买 follows what an order
// froze and what a sale brought, at the same price in the box.
TEST_F(QuickOrderSendTest, TheBuyableQuantityFollowsTheFundsSpentAndGained)
{
    loginAll();
    auto dialog = dialogOn("601318");
    TZ_QOrderEntryForm& ui = dialog->form();
    withoutConfirmation(*dialog);
    // A copy, so the prices computed below stay fixed while the live snapshot moves on.
    const CTZDCM_struStockMarketData board = *snapshotRecord(*dialog);
    ASSERT_GT(board.limitDown, 0u);
    // a buy far below the market rests and freezes its amount
    const double restingPrice = (board.limitDown + 100) / 10000.0;
    typeOrder(*dialog, restingPrice, 1000);
    const std::int64_t before = dialog->buyableQuantity();
    ASSERT_GT(before, 2000);
    QTest::mouseClick(ui.btnBuy, Qt::LeftButton);
    // The price in the box is unchanged, so freezing the money for 1000 shares must lower the
    // quantity by at least 1000. The requirement of more than 2000 beforehand leaves room for that
    // drop.
    EXPECT_TRUE(refreshUntil([&] { return dialog->buyableQuantity() <= before - 1000; }))
        << before << " then " << dialog->buyableQuantity();
    EXPECT_EQ(ui.btnCanBuy->text(), QStringLiteral("可买：") + QLocale(QLocale::English).toString(dialog->buyableQuantity()));

    // a sale priced below the bids fills at them and brings more than its own price's worth back
    typeOrder(*dialog, (board.limitDown + 200) / 10000.0, 200);
    // Read only after the new price is typed: the buyable quantity depends on the price in the
    // box, so an earlier value would not be comparable.
    const std::int64_t beforeSale = dialog->buyableQuantity();
    QTest::mouseClick(ui.btnSell, Qt::LeftButton);
    EXPECT_TRUE(refreshUntil([&] { return dialog->buyableQuantity() >= beforeSale + 100; }))
        << beforeSale << " then " << dialog->buyableQuantity();
}

TEST_F(QuickOrderSendTest, OrdersFillOnTheBrokerAndTheQuantitiesFollow)
{
    loginAll();
    auto dialog = dialogOn("601318");
    TZ_QOrderEntryForm& ui = dialog->form();
    ASSERT_EQ(dialog->sellableQuantity(), 19600);
    withoutConfirmation(*dialog);

    // a sell at the best bid: the holdings answer brings the new sellable quantity
    CTZDCM_struStockMarketData board = *snapshotRecord(*dialog);
    // Emits the signal of a click on the best bid, so the dialog takes its price from the board
    // copy passed along. Selling at that price lets the order fill at once.
    emit ui.widgetMarketBoard->ButtonClickedSignal(PRICETYPE_BID1, &board);
    ui.iSpinEntrustAmount->setValue(100);
    QTest::mouseClick(ui.btnSell, Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return dialog->dataObject()->m_nEntrustAnsCount > 0; }));
    EXPECT_EQ(dialog->dataObject()->m_pEntrustAns[0].result, 0)
        << win32::fromGbk(dialog->dataObject()->m_pEntrustAns[0].message).toStdString();
    // The account starts with 19600 sellable shares, and selling 100 has to leave 19500. The
    // holdings come in an answer of their own, so the order answer alone is not enough to wait
    // for.
    EXPECT_TRUE(refreshUntil([&] { return dialog->sellableQuantity() == 19500; }))
        << dialog->sellableQuantity() << " bid " << board.bidPrice[0] << " price " << ui.dSpinEntrustPrice->value();
    EXPECT_EQ(ui.btnCanSell->text(), QStringLiteral("可卖：19,500"));

    // a buy at the ask fills: the holding grows
    const std::int64_t held = dialog->holdingQuantity();
    // The copy is taken again, because the book may have changed since the sell and the buy needs
    // the current ask in order to fill.
    board = *snapshotRecord(*dialog);
    emit ui.widgetMarketBoard->ButtonClickedSignal(PRICETYPE_ASK1, &board);
    ui.iSpinEntrustAmount->setValue(100);
    QTest::mouseClick(ui.btnBuy, Qt::LeftButton);
    EXPECT_TRUE(refreshUntil([&] { return dialog->holdingQuantity() == held + 100; }))
        << dialog->holdingQuantity();

    // a refused order shows the broker's text
    BoxAnswerer boxes;
    // The dialog lets a price of 1.00 through and the broker refuses it, so the box appears only
    // once the answer is in. That is why the test waits for the box and does not read it right
    // after the click.
    typeOrder(*dialog, 1.00, 100);
    QTest::mouseClick(ui.btnBuy, Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return !boxes.texts.isEmpty(); }));
    ASSERT_GT(dialog->dataObject()->m_nEntrustAnsCount, 0);
    const QString refusal = win32::fromGbk(dialog->dataObject()->m_pEntrustAns[0].message);
    EXPECT_FALSE(refusal.isEmpty());
    EXPECT_TRUE(boxes.texts[0].contains(refusal)) << boxes.texts[0].toStdString();
}

} // namespace
