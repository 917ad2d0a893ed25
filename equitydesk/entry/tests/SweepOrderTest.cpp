/*
 * Tests the sweep dialog, in which a click on a price level of the market board fills in that
 * price and the volume summed up to that level. Most tests open a dialog on a code, emit the
 * board's click signal or fill the form, call sendOrder and then compare the form, the boxes and
 * the captured requests with what is expected. The splitting of large orders is tested on its own,
 * without a dialog. The last test sends a sweep to the simulated exchange and reads the fills
 * there. Board records are copied and edited locally, so the expected sums do not depend on the
 * moving market.
 */
#include "EntryTestSupport.h"
#include "deskwidgets/market/TZQBiz_QMarketBoard.h"
#include "equitydesk/entry/TZDialog_SweepPos.h"
#include "platform/simexchange/SimExchange.h"
#include <QCheckBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <set>

namespace {

using namespace entrytest;

class SweepOrderTest : public EntryDialogFixture
{
protected:
    // Hides the base template of the same name, so the call inside has to be qualified with
    // EntryDialogFixture.
    std::unique_ptr<TZDialog_SweepPos> dialogOn(const char* code)
    {
        return EntryDialogFixture::dialogOn<TZDialog_SweepPos>(code);
    }
    std::unique_ptr<TZDialog_SweepPos> starDialog() { return EntryDialogFixture::starDialog<TZDialog_SweepPos>(); }

    // Emits the board's signal as a real click would. The numbers used here run from the top of
    // the board down: 0 is the upper limit price, 8 to 10 are the asks from 卖③ to 卖①, 11 is the
    // last price, 12 and 13 are 买① and 买②, and 24 is the lower limit price.
    static void click(TZDialog_SweepPos& dialog, int type, CTZDCM_struStockMarketData& board)
    {
        emit dialog.form().widgetMarketBoard->ButtonClickedSignal(PRICETYPE(type), &board);
    }

    // A holding record of the selected code with the given sellable quantity.
    static void holdSellable(TZDialog_SweepPos& dialog, std::int64_t sellable)
    {
        TZ_QBaseData* data = dialog.dataObject();
        ASSERT_GT(data->m_nHoldDataCount, 0);
        std::strcpy(data->m_pHoldData[0].code, win32::toGbk(data->code).constData());
        data->m_pHoldData[0].sellable = sellable;
        // Changing the record is not enough. The dialog takes over the new sellable quantity when
        // it is told that holdings have arrived.
        dialog.onHoldArrived();
    }
};

TEST_F(SweepOrderTest, BoardClicksTakeThePriceAndTheVolumeUpToTheLevel)
{
    loginAll();
    auto dialog = dialogOn("600004");   // not held: no cap on the sell side
    TZ_QOrderEntryForm& ui = dialog->form();
    // -1 stands for "not held" and sets no cap. It differs from 0, which means held with nothing
    // to sell and brings the quantity down to 0 further below.
    ASSERT_EQ(dialog->sellableQuantity(), -1);
    CTZDCM_struStockMarketData board = *snapshotRecord(*dialog);
    // The sums follow from these volumes: 1200 + 3400 + 500 = 5100 for 卖③. With the first ask
    // raised to 1210 the sum is 5110, which rounds up to 5200. 卖① alone gives 1300, and all the
    // levels together make 6810, hence 6900.
    const std::int64_t asks[] = {1200, 3400, 500, 800, 900, 0, 0, 0, 0, 0};
    std::copy(std::begin(asks), std::end(asks), board.askVolume);
    board.bidVolume[0] = 300;
    board.bidVolume[1] = 450;

    click(*dialog, 8, board);   // 卖③
    EXPECT_DOUBLE_EQ(ui.dSpinEntrustPrice->value(), board.askPrice[2] / 10000.0);
    EXPECT_EQ(ui.iSpinEntrustAmount->value(), 5100);
    board.askVolume[0] = 1210;
    click(*dialog, 8, board);
    EXPECT_EQ(ui.iSpinEntrustAmount->value(), 5200) << "asks are rounded up to 100";
    click(*dialog, 10, board);  // 卖①
    EXPECT_EQ(ui.iSpinEntrustAmount->value(), 1300);
    click(*dialog, 0, board);   // 涨停价: all ten asks
    EXPECT_EQ(ui.iSpinEntrustAmount->value(), 6900);

    click(*dialog, 13, board);  // 买②
    EXPECT_DOUBLE_EQ(ui.dSpinEntrustPrice->value(), board.bidPrice[1] / 10000.0);
    // 300 + 450. A bid sum is the amount to sell and is not rounded up to a full hundred as the
    // asks are.
    EXPECT_EQ(ui.iSpinEntrustAmount->value(), 750);
    holdSellable(*dialog, 600);
    click(*dialog, 13, board);
    EXPECT_EQ(ui.iSpinEntrustAmount->value(), 600) << "capped by the sellable quantity, not rounded";
    click(*dialog, 24, board);  // 跌停价: all ten bids, capped
    EXPECT_EQ(ui.iSpinEntrustAmount->value(), 600);
    holdSellable(*dialog, 0);
    click(*dialog, 12, board);
    EXPECT_EQ(ui.iSpinEntrustAmount->value(), 0) << "nothing to sell";

    click(*dialog, 11, board);  // 最新价
    EXPECT_DOUBLE_EQ(ui.dSpinEntrustPrice->value(), board.last / 10000.0);
    // The last price has no volume to add up, so the click changes the price and the quantity
    // still reads 0.
    EXPECT_EQ(ui.iSpinEntrustAmount->value(), 0);

    // a market type switches back to the limit first
    ui.cmbPriceType->setCurrentIndex(1);
    ASSERT_NE(dialog->priceTypeCodeValue(), 1);
    click(*dialog, 9, board);
    EXPECT_EQ(ui.cmbPriceType->currentText(), QStringLiteral("限价委托"));
    // 1210 + 3400 = 4610, rounded up to 4700. The same click thus restores the limit type and
    // fills in the form.
    EXPECT_EQ(ui.iSpinEntrustAmount->value(), 4700);
}

TEST_F(SweepOrderTest, BondUnitsSkipLimitButtonsAndCountLotsOfTen)
{
    loginAll();
    auto dialog = dialogOn("600004");
    TZ_QOrderEntryForm& ui = dialog->form();
    // The stock is turned into a bond by changing the kind in its snapshot. The dialog works out
    // its units again when the snapshot is announced, so the call must follow the change.
    snapshotRecord(*dialog)->kind = 0x31;
    dialog->onSnapshotArrived();
    ASSERT_TRUE(dialog->isBondUnits());
    CTZDCM_struStockMarketData board = *snapshotRecord(*dialog);
    board.askVolume[0] = 1210;
    board.askVolume[1] = 3401;
    // Values that the board would not produce, so that an ignored click can be told from one that
    // wrote something.
    ui.dSpinEntrustPrice->setValue(5.5);
    ui.iSpinEntrustAmount->setValue(10);
    click(*dialog, 0, board);
    EXPECT_DOUBLE_EQ(ui.dSpinEntrustPrice->value(), 5.5) << "a limit button does nothing";
    EXPECT_EQ(ui.iSpinEntrustAmount->value(), 10);

    board.market = 1;
    click(*dialog, 9, board);   // 卖②
    // 1210 + 3401 = 4611. With market 1 the volume is multiplied by ten, giving 46110. With market
    // 0 it is taken as it is, and neither result is rounded to a hundred.
    EXPECT_EQ(ui.iSpinEntrustAmount->value(), 46110) << "ten times the sum, not rounded";
    board.market = 0;
    click(*dialog, 9, board);
    EXPECT_EQ(ui.iSpinEntrustAmount->value(), 4611);
}

TEST(SweepSplit, RequestsAboveTheMaximumAreCut)
{
    struct Case
    {
        std::vector<std::int64_t> quantities;
        int maximum;
        std::vector<std::int64_t> pieces;
    };
    // An exact multiple such as 2000000 must not leave an empty last piece, and a quantity equal
    // to the maximum stays whole. In the last case only the middle request is cut, and its pieces
    // keep their place between the neighbours.
    const Case cases[] = {
        {{2500000}, 1000000, {1000000, 1000000, 500000}},
        {{2000000}, 1000000, {1000000, 1000000}},
        {{1000000}, 1000000, {1000000}},
        {{300, 1500000, 7}, 1000000, {300, 1000000, 500000, 7}},
    };
    for (const Case& c : cases) {
        int count = int(c.quantities.size());
        auto* requests = new CTZStockReqFun0200[size_t(count)]();
        for (int i = 0; i < count; ++i) {
            requests[i].quantity = c.quantities[size_t(i)];
            // Each request gets its index as its code, so that a piece can be traced back to the
            // request it was cut from.
            std::snprintf(requests[i].code, sizeof requests[i].code, "%06d", i);
        }
        // The count, passed as a variable, holds the number of pieces after the call. The array is
        // read and later freed through the same pointer variable.
        ASSERT_EQ(TZDialog_SweepPos::splitRequests(requests, count, c.maximum), 0);
        ASSERT_EQ(count, int(c.pieces.size()));
        for (int i = 0; i < count; ++i) {
            const std::int64_t quantity = requests[i].quantity;
            EXPECT_EQ(quantity, c.pieces[size_t(i)]) << i;
        }
        // Only the last case ends with four requests. There, request 1 with 1500000 becomes the
        // pieces at index 1 and 2, so index 2 has to carry the code 000001.
        if (count == 4) {
            EXPECT_STREQ(requests[2].code, "000001") << "the pieces are copies of their request";
        }
        delete[] requests;
    }
    CTZStockReqFun0200* none = nullptr;
    int count = 1;
    // A null array, a count of 0 and a maximum of 0 are each refused with -1. After the last
    // refusal the count is unchanged and the array still belongs to the caller, who deletes it.
    EXPECT_EQ(TZDialog_SweepPos::splitRequests(none, count, 1000000), -1);
    auto* one = new CTZStockReqFun0200[1]();
    one->quantity = 5;
    count = 0;
    EXPECT_EQ(TZDialog_SweepPos::splitRequests(one, count, 1000000), -1);
    count = 1;
    EXPECT_EQ(TZDialog_SweepPos::splitRequests(one, count, 0), -1);
    EXPECT_EQ(count, 1);
    delete[] one;
}

TEST_F(SweepOrderTest, SendingChecksAndRequests)
{
    loginAll();
    auto dialog = dialogOn("000002");
    TZ_QOrderEntryForm& ui = dialog->form();
    BoxAnswerer boxes;
    showActive(*dialog);
    const int logged = requestLogCount(10001);

    // suspended: refused before any price check
    ui.dSpinEntrustPrice->clear();
    const int status = snapshotRecord(*dialog)->status;
    snapshotRecord(*dialog)->status = SNAPSHOT_PHASE_SUSPENDED;
    dialog->onSnapshotArrived();
    dialog->sendOrder(1);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("停牌股票，不允许发单！")));
    // The old status is put back and announced again. Otherwise the next attempts would stop at
    // the suspension and not reach the price check.
    snapshotRecord(*dialog)->status = status;
    dialog->onSnapshotArrived();

    ui.dSpinEntrustPrice->clear();
    dialog->sendOrder(1);
    ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join("/").toStdString();
    EXPECT_TRUE(boxes.texts[1].contains(QStringLiteral("请输入正确的委托价格！"))) << boxes.texts.join("/").toStdString();
    EXPECT_EQ(dialog->focusWidget(), ui.dSpinEntrustPrice);
    // Argument 1 buys and 2 sells. Kind 3 is turned down with a text of its own.
    dialog->sendOrder(3);
    EXPECT_TRUE(boxes.texts.last().contains(QStringLiteral("不支持该交易类型"))) << "no new-issue kinds";

    // a level chosen while the snapshot holds no record of the code
    ui.iSpinEntrustAmount->setValue(100);
    ui.cmbFloatType->setCurrentText(QStringLiteral("卖②"));
    std::strcpy(snapshotRecord(*dialog)->code, "000003");
    const int before = boxes.texts.size();
    dialog->sendOrder(1);
    ASSERT_EQ(boxes.texts.size(), before + 1);
    EXPECT_TRUE(boxes.texts.last().contains(QStringLiteral("请输入正确的委托价格！")));
    EXPECT_TRUE(sentRequests(*dialog).empty());
    std::strcpy(snapshotRecord(*dialog)->code, "000002");

    // the confirmation, refused, then "下单不确认" and "下单后清空"
    ui.cmbFloatType->setCurrentIndex(-1);
    ui.dSpinEntrustPrice->setValue(7.9);
    ui.iSpinEntrustAmount->setValue(300);
    dialog->sendOrder(2);
    EXPECT_EQ(boxes.titles.last(), QStringLiteral("普通卖出"));
    EXPECT_TRUE(boxes.texts.last().contains(QStringLiteral("卖出数量:300股")));
    EXPECT_TRUE(sentRequests(*dialog).empty());
    ui.checkOrderConfirm->setChecked(true);
    ui.checkOrderClear->setChecked(true);
    const int shown = boxes.texts.size();
    dialog->sendOrder(2);
    EXPECT_EQ(boxes.texts.size(), shown) << "no box";
    auto sent = sentRequests(*dialog);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, 2);
    EXPECT_EQ(sent[0].price, 79000);
    EXPECT_EQ(sent[0].quantity, 300);
    EXPECT_TRUE(ui.iSpinEntrustAmount->text().isEmpty());
    EXPECT_EQ(dialog->focusWidget(), ui.iSpinEntrustAmount);
    // Only the order that was really sent is logged. The refused attempts and the declined
    // confirmation before it add nothing.
    EXPECT_EQ(requestLogCount(10001), logged + 1) << "the sweep logs under its own id";

    // a market type of an ordinary stock carries 10000; an order above the maximum is cut
    ui.cmbPriceType->setCurrentText(QStringLiteral("对手最优价格"));
    ASSERT_EQ(dialog->priceTypeCodeValue(), 2);
    // The quantity has to be entered again, because 下单后清空 emptied it after the last send. 2500000
    // is cut into 1000000, 1000000 and 500000, and the three pieces add three log entries, which
    // makes four in all.
    ui.iSpinEntrustAmount->setValue(2500000);
    dialog->sendOrder(1);
    sent = sentRequests(*dialog);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].price, 10000);
    EXPECT_EQ(sent[0].quantity, 1000000);
    EXPECT_EQ(sent[2].quantity, 500000);
    EXPECT_EQ(requestLogCount(10001), logged + 4);
}

TEST_F(SweepOrderTest, StarMarketChecksWithTheSweepsTexts)
{
    loginAll();
    auto dialog = starDialog();
    TZ_QOrderEntryForm& ui = dialog->form();
    BoxAnswerer boxes;

    dialog->dataObject()->basicInfo.priceTick = 0.05;
    ui.dSpinEntrustPrice->setValue(4.38);
    ui.iSpinEntrustAmount->setValue(500);
    dialog->sendOrder(1);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("请输入正确的委托价格")));
    // The text for a price off the tick grid ends without the full-width exclamation mark that the
    // sweep's text for an empty price has. Checking that the mark is absent tells the two apart.
    EXPECT_FALSE(boxes.texts[0].contains(QStringLiteral("请输入正确的委托价格！")));
    dialog->dataObject()->basicInfo.priceTick = 0.01;

    ui.cmbPriceType->setCurrentIndex(1);
    ui.dSpinEntrustPrice->setValue(4.50);
    snapshotRecord(*dialog)->status = 'O';
    dialog->sendOrder(1);
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_TRUE(boxes.texts[1].contains(QStringLiteral("集合竞价阶段无法进行市价委托！")));
    EXPECT_EQ(boxes.widths[1], 280);
    snapshotRecord(*dialog)->status = 0;

    // "盘后固定价": at most one million shares, sent at the typed price
    ui.cmbPriceType->setCurrentText(QStringLiteral("盘后固定价"));
    ASSERT_EQ(dialog->priceTypeCodeValue(), 13);
    ui.dSpinEntrustPrice->setValue(4.40);
    // One share above the limit is refused and exactly 1000000 passes, so the limit itself is
    // allowed.
    ui.iSpinEntrustAmount->setValue(1000001);
    dialog->sendOrder(2);
    ASSERT_EQ(boxes.texts.size(), 3);
    EXPECT_TRUE(boxes.texts[2].contains(QStringLiteral("超过盘口固定限价100万")));
    EXPECT_EQ(dialog->focusWidget(), ui.iSpinEntrustAmount);
    ui.iSpinEntrustAmount->setValue(1000000);
    dialog->sendOrder(2);
    EXPECT_EQ(boxes.texts.size(), 3);
    const auto sent = sentRequests(*dialog);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].priceType, 13);
    // This type has code 13 and not 1, yet it carries the price from the box, 4.40 as 44000,
    // unlike the market type of an ordinary stock in the test above.
    EXPECT_EQ(sent[0].price, 44000) << "the typed price, not 10000";
    EXPECT_EQ(sent[0].quantity, 1000000);
}

TEST_F(SweepOrderTest, CodeEntryKeepsTheNameThroughAReset)
{
    loginAll();
    auto dialog = std::make_unique<TZDialog_SweepPos>();
    TZ_QOrderEntryForm& ui = dialog->form();
    // The sweep offers no hot keys and has no button for creations, so the shared form leaves that
    // pointer null. Code that uses the form has to allow for this.
    EXPECT_FALSE(ui.checkFastKey->isEnabled());
    EXPECT_FALSE(ui.checkFastKey->isChecked());
    EXPECT_EQ(ui.labelEntrustTip->text(), QStringLiteral("点击盘口自动累加数量"));
    EXPECT_EQ(ui.btnPurchase, nullptr);
    BoxAnswerer boxes;
    dialog->show();

    enter(*dialog, "159919");
    EXPECT_FALSE(ui.btnEtfListInfo->isHidden());
    enter(*dialog, "600004");
    EXPECT_TRUE(ui.btnEtfListInfo->isHidden());
    EXPECT_EQ(ui.labelStockName->text(), QStringLiteral("白云机场"));

    // The letter is removed and five digits remain. The code is then incomplete, so the data
    // object's code is emptied while the name stays visible.
    ui.editStockCode->setText(QStringLiteral("60000x"));
    EXPECT_EQ(ui.editStockCode->text(), QStringLiteral("60000"));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("你只能在此键入数字!")));
    EXPECT_EQ(ui.labelStockName->text(), QStringLiteral("白云机场")) << "the sweep's reset keeps the name";
    EXPECT_TRUE(dialog->dataObject()->code.isEmpty());

    ui.dSpinEntrustPrice->setValue(3.2);
    ui.editStockCode->setText(QStringLiteral("600009"));
    // The field passes through five digits before it holds an unknown code of six. Only the
    // complete code brings a box, so the count rises from one to two.
    ui.editStockCode->setText(QStringLiteral("99999"));
    ui.editStockCode->setText(QStringLiteral("999999"));
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_TRUE(boxes.texts[1].contains(QStringLiteral("请输入正确的证券代码!")));
    EXPECT_TRUE(ui.dSpinEntrustPrice->text().isEmpty()) << "the form is cleared";
    EXPECT_EQ(ui.btnCanBuy->text(), QStringLiteral("可买：-"));
    // The name is that of 600009, the last code that was found, although the rest of the form has
    // been cleared.
    EXPECT_EQ(ui.labelStockName->text(), QStringLiteral("上海机场"));
}

TEST_F(SweepOrderTest, ASweepTakesThreeLevelsOfTheSimulatedBook)
{
    loginAll();
    auto dialog = dialogOn("600009");
    TZ_QOrderEntryForm& ui = dialog->form();
    BoxAnswerer answers(true);
    ui.checkOrderConfirm->setChecked(true);
    // the book as the snapshot of the code tells it
    ASSERT_TRUE(advanceUntil([&] { return snapshotRecord(*dialog)->askPrice[2] > 0; }));
    CTZDCM_struStockMarketData board = *snapshotRecord(*dialog);
    ASSERT_GT(board.askPrice[2], 0u);
    click(*dialog, 8, board);   // 卖③
    EXPECT_DOUBLE_EQ(ui.dSpinEntrustPrice->value(), board.askPrice[2] / 10000.0);
    const std::int64_t sum = board.askVolume[0] + board.askVolume[1] + board.askVolume[2];
    // Adding 99 before the integer division rounds up to a full hundred: a sum of 5110 gives 5209
    // / 100 = 52, hence 5200, while 5100 stays 5100.
    EXPECT_EQ(ui.iSpinEntrustAmount->value(), (sum + 99) / 100 * 100);

    // The exchange is a single shared instance, so the account may already have fills. Only those
    // from this index on belong to the sweep.
    const size_t fillsBefore = sim::SimExchange::instance().accountFills("880001").size();
    dialog->sendOrder(1);
    ASSERT_EQ(sentRequests(*dialog).size(), 1u) << answers.texts.join("/").toStdString();
    std::set<std::int64_t> prices;
    ASSERT_TRUE(refreshUntil([&] {
        // The condition runs repeatedly until it holds, so the set is rebuilt on each pass.
        // Several fills at one price count once, and three different prices show that three levels
        // were taken.
        prices.clear();
        const auto fills = sim::SimExchange::instance().accountFills("880001");
        for (size_t i = fillsBefore; i < fills.size(); ++i) {
            if (fills[i].code == "600009" && fills[i].status == sim::kFillNormal && fills[i].quantity > 0)
                prices.insert(fills[i].price);
        }
        return prices.size() >= 3;
    })) << prices.size();
    // The set is sorted, so its last element is the highest price paid. It is compared with the
    // third ask only when the sum was a round hundred.
    EXPECT_EQ(*prices.rbegin() <= std::int64_t(board.askPrice[2]) || sum % 100 != 0, true);
}

} // namespace
