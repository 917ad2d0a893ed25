/*
 * Checks what a press of the entry form's save buttons does: either one message box and an
 * untouched store, or a record with exactly the expected content. The tests fill the form with
 * newOrderFor() and fillLeg(), or open a stored order with openForChange(), put up BoxAnswers, and
 * then call clickSave(), with true for a change. BoxAnswers has to stand before the click, as it
 * records the boxes that open. Dialog, store and snapshot come from the shared fixture.
 */
#include "ui_TZDialog_PrePay.h"   // the form the fixture reads (autouic finds it here)
#include "equitydesk/tests/PrePayEntryFixture.h"
#include "platform/testkit/FileSizeLimit.h"
#include "platform/win32/CodePage.h"
#include <QFile>
#include <QDate>
#include <QTime>
#include <functional>

namespace {

using PrePaySaveTest = PrePayEntryFixture;

TEST_F(PrePaySaveTest, EachFailedCheckShowsItsBoxAndKeepsTheForm)
{
    using Leg = PrePayEntryFixture::LegInput;
    // One refusal: prepare fills the form with a single fault, and the rest is the box and focus
    // expected from the save.
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        const char* text;
        int width;
        QWidget* focus;   // null: where the focus goes is not told
    };
    // The cases share one dialog and run in this order. Each prepare starts a new order, so the
    // faults of the case before do not carry over.
    const Case cases[] = {
        {"no code", [&] { QTest::mouseClick(f()->btnNewPrePay, Qt::LeftButton); }, "请输入正确的证券代码！", 250,
         f()->editStockCode},
        {"leg 1 without a trigger",
         [&] {
             newOrderFor("000001");
             Leg leg;
             // Only the trigger is spoilt. An otherwise default leg passes the checks, as the leg
             // 2 case below relies on, so the box can come from this fault alone.
             leg.trigger = 0;
             fillLeg(0, leg);
         },
         "[预埋单1]请输入正确的触发价格！", 250, f()->dSpinTriggerPrice},
        {"a limit order without a price",
         [&] {
             newOrderFor("000001");
             Leg leg;
             leg.price = 0;
             fillLeg(0, leg);
         },
         "请输入正确的委托价格！", 250, f()->dSpinEntrustPrice},
        {"an ordinary buy of 150",
         [&] {
             newOrderFor("000001");
             Leg leg;
             // 150 leaves 50 over after one lot of 100.
             leg.quantity = 150;
             fillLeg(0, leg);
         },
         "[预埋单1] 委托数量必须为100的整数倍！", 320, f()->iSpinEntrustAmount},
        {"an ordinary buy of 0",
         [&] {
             newOrderFor("000001");
             Leg leg;
             // Zero is arithmetically a multiple of 100, yet it must be refused, and with the same
             // text as 150.
             leg.quantity = 0;
             fillLeg(0, leg);
         },
         "[预埋单1] 委托数量必须为100的整数倍！", 320, f()->iSpinEntrustAmount},
        {"an empty quantity box",
         [&] {
             newOrderFor("000001");
             Leg leg;
             // Stands for a box with nothing in it, which is told with a different text and a
             // wider box than a wrong number.
             leg.quantity = -1;
             fillLeg(0, leg);
         },
         "[预埋单1] 请输入正确的委托数量！", 300, f()->iSpinEntrustAmount},
        {"a sell of a code not held",
         [&] {
             newOrderFor("000002");
             Leg leg;
             leg.direction = 1;
             fillLeg(0, leg);
         },
         "[预埋单1] 股份可用数不足！", 250, f()->iSpinEntrustAmount},
        {"a sell of more than is available",
         [&] {
             newOrderFor("000001");
             Leg leg;
             leg.direction = 1;
             // A whole number of lots, so the refusal can only be about the shares available.
             leg.quantity = 5100;
             fillLeg(0, leg);
         },
         "[预埋单1] 股份可用数不足！", 250, f()->iSpinEntrustAmount},
        {"a sell of 0 shares of a fund without price limits",
         [&] {
             newOrderFor("510500");
             Leg leg;
             leg.direction = 1;
             // Without price limits the lot rule is not applied, so zero gets the plain quantity
             // text instead of the one about multiples of 100.
             leg.quantity = 0;
             leg.trigger = 6.0;
             leg.price = 6.0;
             fillLeg(0, leg);
         },
         "[预埋单1] 请输入正确的委托数量！", 300, f()->iSpinEntrustAmount},
        {"a level followed before any snapshot of the code came",
         [&] {
             // The false leaves the code without a snapshot, so the level chosen below has no
             // price to follow.
             newOrderFor("000001", false);
             Leg leg;
             leg.price = 0;
             fillLeg(0, leg);
             f()->cmbFloatType->setCurrentIndex(f()->cmbFloatType->findText(QStringLiteral("卖①")));
             // Makes sure the leg really follows the level; otherwise the same box could come from
             // the zero price alone. A failed ASSERT here leaves only the lambda.
             ASSERT_TRUE(dialog->followsLevel(0));
         },
         "请输入正确的委托价格！", 250, f()->dSpinEntrustPrice},
        {"a STAR limit price off the previous close's tick grid",
         [&] {
             newOrderFor("688001");
             Leg leg;
             leg.trigger = 4.40;
             leg.price = 0;
             leg.quantity = 200;
             fillLeg(0, leg);
             // The decimals go first: with two of them the spin box would round 4.365 to a valid
             // price, and the check would never see a value between the ticks 4.36 and 4.37.
             f()->dSpinEntrustPrice->setDecimals(3);
             f()->dSpinEntrustPrice->setValue(4.365);
         },
         "请输入正确的委托价格！", 250, f()->dSpinEntrustPrice},
        {"a STAR market order in the opening auction",
         [&] {
             newOrderFor("688001");
             Leg leg;
             leg.trigger = 4.40;
             leg.priceType = "对手最优价格";
             leg.price = 4.40;
             leg.quantity = 200;
             fillLeg(0, leg);
             // Set last, directly in the snapshot, so the form is filled under normal conditions
             // and only the save meets the auction state.
             snapshot()->status = 'O';
         },
         "集合竞价阶段无法进行市价委托！", 280, nullptr},
        {"a STAR market order protected beyond the highest protection price",
         [&] {
             newOrderFor("688001");
             Leg leg;
             leg.trigger = 4.40;
             leg.priceType = "对手最优价格";
             // For a market order this field is the protection price; 9.99 is far above the
             // trigger of 4.40.
             leg.price = 9.99;
             leg.quantity = 200;
             fillLeg(0, leg);
         },
         "请输入正确的保护价格！", 250, f()->dSpinEntrustPrice},
        {"a STAR sell of more than is available",
         [&] {
             newOrderFor("688981");
             Leg leg;
             leg.trigger = 40.0;
             leg.direction = 1;
             leg.price = 40.0;
             // Well above the least STAR quantity of 200, so only the available shares can stop
             // it.
             leg.quantity = 6000;
             fillLeg(0, leg);
         },
         "[预埋单1] 股份可用数不足！", 250, nullptr},
        {"leg 2 checked with an empty trigger box",
         [&] {
             newOrderFor("000001");
             // Leg 1 gets values that pass, so the save goes on to leg 2 and its fault is the one
             // told.
             fillLeg(0, Leg());
             Leg second;
             second.trigger = 0;
             second.direction = 1;
             fillLeg(1, second);
         },
         "[预埋单2] 请输入正确的触发价格！", 320, f()->dSpinTriggerPrice_Pre},
        {"a leg-2 STAR buy below its least limit-order quantity",
         [&] {
             newOrderFor("688001");
             Leg first;
             first.trigger = 4.40;
             first.price = 4.40;
             first.quantity = 200;
             fillLeg(0, first);
             // Copied from a leg 1 that passes with 200 shares; at 100 shares the copy falls below
             // the least quantity.
             Leg second = first;
             second.trigger = 4.50;
             second.price = 4.50;
             second.quantity = 100;
             fillLeg(1, second);
         },
         "[预埋单2] 买入股数须不少于200！", 320, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        // Taken after prepare, since a new order brings its own number. A refused save must
        // neither use it up nor replace it.
        const QString numberShown = f()->labelPrePayNumber->text();
        // Made after prepare, so only boxes opened by the save are counted.
        BoxAnswers boxes({});
        clickSave();
        ASSERT_EQ(boxes.opened(), 1);
        EXPECT_EQ(boxes.texts.front(), QString::fromUtf8(c.text));
        EXPECT_EQ(boxes.widths.front(), c.width);
        // Focus is compared only where the case names a control.
        if (c.focus) {
            EXPECT_EQ(dialog->focusWidget(), c.focus);
        }
        EXPECT_EQ(store->GetPrePayCount(), 0);
        EXPECT_TRUE(f()->btnPreCast->isEnabled()) << "still a new order";
        EXPECT_EQ(f()->labelPrePayNumber->text(), numberShown);
    }
}

TEST_F(PrePaySaveTest, ASecurityWithoutPriceLimitsTakesAnyPositiveQuantityUnchecked)
{
    for (int direction : {0, 1}) {
        SCOPED_TRACE(direction);
        newOrderFor("510500");   // a fund the account does not hold
        PrePayEntryFixture::LegInput leg;
        leg.direction = direction;
        // 7 is no multiple of 100, and for the sell the account holds none of this fund: neither
        // the lot rule nor the holdings check may step in.
        leg.quantity = 7;
        leg.trigger = 6.0;
        leg.price = 6.0;
        fillLeg(0, leg);
        BoxAnswers boxes({});
        clickSave();
        EXPECT_EQ(boxes.opened(), 0) << boxes.texts.join('|').toStdString();
    }
    // One record per pass in the order saved, so index 1 is the sell. Its texts are stored in GBK
    // and need converting before the comparison.
    ASSERT_EQ(store->GetPrePayCount(), 2);
    EXPECT_STREQ(store->GetPrePayItem(0)->quantityText1, "7");
    EXPECT_EQ(win32::fromGbk(store->GetPrePayItem(1)->directionText1), QStringLiteral("卖出"));
}

// The order goes out at the price the form shows, or not at all.
TEST_F(PrePaySaveTest, AManualLimitPriceAboveTheCeilingIsRefusedNamingIt)
{
    struct Case
    {
        int leg;
        double price;
        bool stored;
    };
    // The limit is tried from both sides: 10000.01 is refused and 9999.99, the ceiling itself, is
    // stored. The third case puts the high price in leg 2 to show that it is checked as well.
    const Case cases[] = {{0, 12345.67, false}, {0, 10000.01, false}, {1, 12345.67, false}, {0, 9999.99, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "leg " << c.leg + 1 << " at " << c.price);
        // Each case starts with an empty store, so the counts below belong to it alone.
        store->ClearPrePayData();
        newOrderFor("000001");
        PrePayEntryFixture::LegInput leg;
        // In the leg 2 case leg 1 takes 10.0, which passes, so the box must come from leg 2.
        leg.price = c.leg == 0 ? c.price : 10.0;
        fillLeg(0, leg);
        if (c.leg == 1) {
            leg.price = c.price;
            leg.direction = 1;
            fillLeg(1, leg);
        }
        BoxAnswers boxes({});
        clickSave();
        if (!c.stored) {
            ASSERT_EQ(boxes.opened(), 1);
            EXPECT_EQ(boxes.texts.front(), QStringLiteral("委托价格不能超过9999.99元！"));
            EXPECT_EQ(dialog->focusWidget(), c.leg == 0 ? f()->dSpinEntrustPrice : f()->dSpinEntrustPrice_Pre);
            EXPECT_EQ(store->GetPrePayCount(), 0);
            continue;
        }
        ASSERT_EQ(boxes.opened(), 0) << boxes.texts.join('|').toStdString();
        ASSERT_EQ(store->GetPrePayCount(), 1);
        EXPECT_DOUBLE_EQ(store->GetPrePayItem(0)->orderPrice1, 9999.99);
        // Number and text are kept side by side in the record, so both have to show the typed
        // price.
        EXPECT_STREQ(store->GetPrePayItem(0)->priceText1, "9999.99");
    }
}

TEST_F(PrePaySaveTest, TypedPricesKeepTheirLastDecimal)
{
    // 10.15 x 10000 is 101499.99999... in binary floating point
    newOrderFor("000001");
    PrePayEntryFixture::LegInput leg;
    leg.price = 10.15;
    fillLeg(0, leg);
    BoxAnswers boxes({});
    clickSave();
    ASSERT_EQ(store->GetPrePayCount(), 1);
    // The cast cuts off the fraction, so 101499.99999... would become 101499. The small addend
    // lifts it over the edge, and 101500 comes out only if the stored price is still 10.15.
    EXPECT_EQ(static_cast<std::int64_t>(store->GetPrePayItem(0)->orderPrice1 * 10000 + 0.00000005), 101500);
    EXPECT_STREQ(store->GetPrePayItem(0)->priceText1, "10.15");
}

TEST_F(PrePaySaveTest, ANewTwoLegOrderIsStoredFieldByField)
{
    newOrderFor("000001");
    // Read while the order is open, because the form goes back to idle once the save succeeds.
    const QString number = dialog->currentOrderNumber();
    ASSERT_FALSE(number.isEmpty());
    EXPECT_EQ(f()->labelPrePayNumber->text(), number);
    PrePayEntryFixture::LegInput first;
    first.trigger = 10.80;
    first.price = 11.20;
    first.quantity = 200;
    fillLeg(0, first);
    PrePayEntryFixture::LegInput second;
    // Condition 0 is ">=", used for leg 1, and 4 is "<="; the sign is also put in front of the
    // price in the trigger text.
    second.condition = 4;   // "<="
    second.trigger = 9.50;
    second.direction = 1;
    second.price = 9.40;
    second.quantity = 300;
    fillLeg(1, second);
    BoxAnswers boxes({});
    clickSave();
    ASSERT_EQ(boxes.opened(), 0) << boxes.texts.join('|').toStdString();
    ASSERT_EQ(store->GetPrePayCount(), 1);

    TZ_struPrePay expected;
    // The whole struct is compared as bytes further down, so padding, unused fields and the rest
    // of each text buffer must be zero here, just as in the stored record.
    std::memset(&expected, 0, sizeof expected);
    win32::copyGbk(expected.number, 32, number);
    std::strcpy(expected.code, "000001");
    win32::copyGbk(expected.name, 32, QStringLiteral("平安银行"));
    expected.market = 0;
    std::strcpy(expected.triggerText1, ">=10.80");
    expected.condition1 = 0;
    expected.triggerPrice1 = 10.80;
    std::strcpy(expected.priceText1, "11.20");
    expected.direction1 = 0;
    win32::copyGbk(expected.directionText1, 32, QStringLiteral("买入"));
    expected.priceType1 = 1;
    expected.orderPrice1 = 11.20;
    std::strcpy(expected.quantityText1, "200");
    win32::copyGbk(expected.stateText1, 32, QStringLiteral("未触发"));
    expected.leg2Enabled = 1;
    std::strcpy(expected.triggerText2, "<=9.50");
    expected.condition2 = 4;
    expected.triggerPrice2 = 9.50;
    std::strcpy(expected.priceText2, "9.40");
    expected.direction2 = 1;
    win32::copyGbk(expected.directionText2, 32, QStringLiteral("卖出"));
    expected.priceType2 = 1;
    expected.orderPrice2 = 9.40;
    std::strcpy(expected.quantityText2, "300");
    win32::copyGbk(expected.stateText2, 32, QStringLiteral("未触发"));
    expected.priceDecimals = 2;
    const TZ_struPrePay& stored = *store->GetPrePayItem(0);
    EXPECT_EQ(stored.createDate, QDate::currentDate().toString("yyyyMMdd").toInt());
    // The time is stored as a number and loses its leading zero: 93005 is filled up to 093005 and
    // read as 09:30:05. Five seconds of difference are allowed for the run of the test.
    EXPECT_NEAR(QTime::fromString(QString::number(stored.createTime).rightJustified(6, '0'), "hhmmss").secsTo(QTime::currentTime()), 0, 5);
    // Date and time have been checked on their own and cannot be predicted exactly, so they are
    // taken over before the byte comparison.
    expected.createDate = stored.createDate;
    expected.createTime = stored.createTime;
    EXPECT_EQ(bytesOf(0), QByteArray(reinterpret_cast<const char*>(&expected), sizeof expected));
    EXPECT_TRUE(isIdle()) << "back to idle after the save";
}

TEST_F(PrePaySaveTest, AChangeOfAnOrderWithLeg1TriggeredKeepsLeg1AndChecksOnlyLeg2)
{
    // The last argument gives the record a second leg. Leg 1 is then set to done, which leaves leg
    // 2 as the only part that may still change.
    TZ_struPrePay record = prePayRecord("261228_5", "000001", 0, 10.50, 0, true);
    store->AddPrePayData(record);
    store->SetPrePayState(0, 0, PREPAY_DONE);
    const QByteArray before = bytesOf(0);
    openForChange(0);
    ASSERT_TRUE(f()->btnModification->isEnabled());

    // leg 1 as the form shows it would fail every check: it is not looked at
    f()->dSpinTriggerPrice->clear();
    f()->iSpinEntrustAmount->setValue(150);
    f()->iSpinEntrustAmount_Pre->setValue(300);
    f()->dSpinTriggerPrice_Pre->setValue(11.50);
    {
        BoxAnswers boxes({});
        clickSave(true);
        ASSERT_EQ(boxes.opened(), 0) << boxes.texts.join('|').toStdString();
    }
    ASSERT_EQ(store->GetPrePayCount(), 1);
    const QByteArray after = bytesOf(0);
    // The bytes from triggerText2 up to requestKey1 are those of leg 2. What lies before and after
    // must be identical, which also catches changes in fields the test does not name.
    const int leg2 = int(offsetof(TZ_struPrePay, triggerText2));
    const int leg2End = int(offsetof(TZ_struPrePay, requestKey1));
    EXPECT_EQ(after.left(leg2), before.left(leg2)) << "number, code, name, market and leg 1 as stored";
    EXPECT_EQ(after.mid(leg2End), before.mid(leg2End));
    EXPECT_STREQ(store->GetPrePayItem(0)->quantityText2, "300");
    EXPECT_DOUBLE_EQ(store->GetPrePayItem(0)->triggerPrice2, 11.50);
    EXPECT_STREQ(store->GetPrePayItem(0)->triggerText2, ">=11.50");

    // a leg-2 check still refuses
    openForChange(0);
    // More shares than the account has available for leg 2's sell.
    f()->iSpinEntrustAmount_Pre->setValue(999999);
    BoxAnswers refused({});
    clickSave(true);
    ASSERT_EQ(refused.opened(), 1);
    EXPECT_EQ(refused.texts.front(), QStringLiteral("[预埋单2] 股份可用数不足！"));
}

TEST_F(PrePaySaveTest, AChangeOfAnOrderWithBothLegsTriggeredIsRefusedAndTheStoreUnchanged)
{
    TZ_struPrePay record = prePayRecord("261228_6", "000001", 0, 10.50, 0, true);
    store->AddPrePayData(record);
    store->SetPrePayState(0, 0, PREPAY_DONE);
    // Leg 2 is only sent, not filled: being sent is enough to close a leg to changes.
    store->SetPrePayState(0, 1, PREPAY_ENTRUSTED);
    const QByteArray before = bytesOf(0);
    openForChange(0);
    // The button can be pressed even with both legs triggered; the refusal comes with the save,
    // not with the opening.
    ASSERT_TRUE(f()->btnModification->isEnabled());
    BoxAnswers boxes({});
    clickSave(true);
    ASSERT_EQ(boxes.opened(), 1);
    EXPECT_EQ(boxes.texts.front(), QStringLiteral("已触发的预埋单不能修改，如需重新设置，请删除后再添加！"));
    EXPECT_EQ(boxes.widths.front(), 250);
    EXPECT_EQ(bytesOf(0), before);
    EXPECT_TRUE(f()->btnModification->isEnabled()) << "the form stays open";
}

TEST_F(PrePaySaveTest, AChangeOfAnOrderTheStoreNoLongerHoldsIsRefused)
{
    TZ_struPrePay record = prePayRecord("261228_7", "000001", 0, 10.50);
    store->AddPrePayData(record);
    openForChange(0);
    ASSERT_TRUE(f()->btnModification->isEnabled());
    // The form still shows the order, so the save has to look it up in the store again instead of
    // relying on what was opened.
    store->ClearPrePayData();   // gone behind the dialog's back
    BoxAnswers boxes({});
    clickSave(true);
    ASSERT_EQ(boxes.opened(), 1);
    EXPECT_EQ(boxes.texts.front(), QStringLiteral("没有找到预埋单数据！"));
    // A change whose record is gone must not turn into a new order.
    EXPECT_EQ(store->GetPrePayCount(), 0);
}

} // namespace

TEST_F(PrePaySaveTest, AnOrderThatCannotBeWrittenIsToldAndHoldsForTheRun)
{
    newOrderFor("000001");
    PrePayEntryFixture::LegInput first;
    first.trigger = 10.80;
    first.price = 11.20;
    first.quantity = 200;
    fillLeg(0, first);
    // Declared outside the inner block, so its texts can still be read after the file limit is
    // lifted.
    BoxAnswers boxes({});
    {
        // 100 bytes cannot hold even one record, whose 32-byte texts alone take more, so the write
        // breaks off part way. The limit ends with the block and does not reach the checks below.
        testkit::FileSizeLimit fullDisk(100);
        clickSave();
    }
    ASSERT_EQ(boxes.opened(), 1) << boxes.texts.join('|').toStdString();
    EXPECT_TRUE(boxes.texts.at(0).contains(QStringLiteral("预埋单未能保存到文件"))) << boxes.texts.at(0).toStdString();
    // The failed write does not take the order out of memory; only the file is missing.
    EXPECT_EQ(store->GetPrePayCount(), 1) << "armed for this run";
    EXPECT_FALSE(QFile::exists(store->orderFilePath())) << "no cut file";
}
