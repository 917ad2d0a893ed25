/*
 * Drives the single-adjust form through its input fields and checks the item it builds, the sample
 * list, the can-buy figure and the texts of its message boxes. Code, quantity, direction and price
 * mode shape one item; pressing trade then runs a chain of checks, and the box that appears tells
 * which of them stopped the order. Some refusals come in place of the confirmation and give one
 * box, others come after the user agrees and give two, so the tests count boxes as well as read
 * them. Most tests run without a real login; those that need a closing position use the fixture
 * with the broker, and one begins before the market login.
 */
#include "SingleAdjustWorld.h"
#include "deskwidgets/TZ_QComboBox.h"
#include "spreadbook/common/CombMessages.h"
#include "spreadbook/tabs/TZ_QryPosInfo.h"
#include <QTest>

using namespace comb;
using namespace combtest;

namespace {

class SingleAdjustTest : public SingleAdjustWorld
{
protected:
    void SetUp() override
    {
        SingleAdjustWorld::SetUp();
        openAdjust();
    }
};

// With the demo account logged in for real, so that a position can be opened and closed.
class SingleAdjustWithBroker : public SingleAdjustTest
{
protected:
    SingleAdjustWithBroker() { realLogin = true; }
};

// Makes one funds record with everything but currency and amount zeroed. The can-buy figure counts
// records with currency '0' and passes over those with '1'.
CTZStockAnsFun0301 fund(char currency, double available)
{
    CTZStockAnsFun0301 record;
    std::memset(&record, 0, sizeof record);
    record.currency = currency;
    record.available = available;
    return record;
}

} // namespace

TEST_F(SingleAdjustTest, AShortCodeClearsTheStockWithoutAWord)
{
    quantity()->setValue(100);
    typeStock("600000");
    testkit::processEvents();
    ASSERT_EQ(single->items().size(), 1u);
    EXPECT_EQ(codesOf(samples->samples()), QStringList{"600000"});
    EXPECT_FALSE(text("labelStockName").isEmpty());
    EXPECT_NE(text("labelCanBuyValue"), "-");

    LibraryBoxAnswerer answerer;
    // A real key press, so the edit takes the path of a user's typing. It leaves five digits, an
    // unfinished code, which must empty the form without a message because the user may still be
    // typing.
    QTest::keyClick(stockCode(), Qt::Key_Backspace);
    testkit::processEvents();
    EXPECT_EQ(stockCode()->text(), "60000");
    EXPECT_TRUE(answerer.texts.isEmpty());
    EXPECT_TRUE(single->items().empty());
    EXPECT_TRUE(single->code().isEmpty());
    // -1 is the market of a form that holds no stock.
    EXPECT_EQ(single->market(), -1);
    EXPECT_EQ(text("labelCanBuyValue"), "-");
    EXPECT_EQ(text("labelCanSellValue"), "-");
    EXPECT_TRUE(text("labelStockName").isEmpty());
    EXPECT_TRUE(samples->samples().empty());
}

TEST_F(SingleAdjustTest, StartsAsABuyFollowingTheMarketAndTogglesToASpecifiedPrice)
{
    EXPECT_EQ(single->direction(), 1);
    EXPECT_EQ(in<QPushButton>("btnTrade")->text(), "买入");
    EXPECT_EQ(in<QPushButton>("btnTrade")->styleSheet(), "color:rgb(161,23,21);font: bold 22px;");
    EXPECT_EQ(in<QComboBox>("cmbEntrustPrice")->currentText(), "自动盘口");
    EXPECT_EQ(in<QComboBox>("cmbFloatPrice")->currentText(), "不浮动");
    EXPECT_TRUE(single->followMarket());
    EXPECT_FALSE(price()->isVisible());

    // The quantity is entered before the code, so the item already carries it when it is made.
    quantity()->setValue(300);
    typeStock("600000");
    sell();
    EXPECT_EQ(in<QPushButton>("btnTrade")->text(), "卖出");
    EXPECT_EQ(in<QPushButton>("btnTrade")->styleSheet(), "color:rgb(107,194,53);font: bold 22px;");
    // Changing the direction rewrites the existing item, from 1 for a buy to 2 for a sell, without
    // the code being typed again.
    EXPECT_EQ(+single->items()[0].direction, 2);
    // 23 is the type while the form follows the market; the specified price below gives 24.
    EXPECT_EQ(+single->settings().priceType, 23);

    in<QPushButton>("btnEntrustPrice")->click();
    EXPECT_FALSE(single->followMarket());
    EXPECT_TRUE(price()->isVisible());
    EXPECT_FALSE(in<QComboBox>("cmbEntrustPrice")->isVisible());
    EXPECT_FALSE(in<QComboBox>("cmbFloatPrice")->isVisible());
    quantity()->setValue(400);   // any recomputation reads the mode
    EXPECT_EQ(+single->settings().priceType, 24);
    EXPECT_EQ(+single->items()[0].sampleQuantity, 400);
    EXPECT_EQ(codesOf(samples->samples()), QStringList{"600000"});
}

// 150 leaves 50 over when divided by 100, so it is refused for a buy of 600000 but passes for a
// sell and for 510300. Zero would pass as a multiple of 100, so it has a refusal of its own, which
// applies in both directions.
TEST_F(SingleAdjustTest, TheHundredShareRuleHoldsForBuysOfOrdinaryStocksOnly)
{
    const std::string id = createPosition("调整");
    choosePosition(id);
    struct Case
    {
        const char* code;
        bool sell;
        int quantity;
        const char* refusal;   // null: the confirmation is shown
    } cases[] = {
        {"600000", false, 150, "买入股数须为100的整数倍！"},
        {"600000", true, 150, nullptr},
        {"510300", false, 150, nullptr},   // an ETF, class 3
        {"600000", false, 0, "请输入正确的委托数量！"},
        {"600000", true, 0, "请输入正确的委托数量！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.quantity) + (c.sell ? " sell" : " buy"));
        in<QComboBox>("cmbEntrustType")->setCurrentIndex(c.sell ? 1 : 0);
        quantity()->setValue(c.quantity);
        // Neighbouring rows can use the same code, so the field is emptied first and the code is
        // entered afresh under the new direction and quantity.
        stockCode()->clear();
        typeStock(c.code);
        // The confirmation is declined, so accepted and refused rows alike show one box and none
        // of them leaves an order behind.
        const QStringList boxes = pressTrade(false);
        ASSERT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
        SCOPED_TRACE(boxes[0].toStdString());
        if (c.refusal) {
            EXPECT_EQ(boxes[0], QString::fromUtf8(c.refusal));
        } else {
            EXPECT_TRUE(boxes[0].startsWith("<p style='line-height:120%'><br>调入头寸：" + QString::fromStdString(id)));
            EXPECT_TRUE(boxes[0].contains(QStringLiteral("<br>证券代码：") + c.code));
            EXPECT_TRUE(boxes[0].contains(c.sell ? "<br>委托方式：卖出" : "<br>委托方式：买入"));
            EXPECT_TRUE(boxes[0].contains("<br>委托价格：自动盘口&nbsp;&nbsp;&nbsp;不浮动"));
            // The text can name 150 outright because the rows that reach the confirmation all use
            // that quantity.
            EXPECT_TRUE(boxes[0].endsWith("<br>委托数量：150股<br><br>确定是否下单？</p>"));
        }
    }
    // nothing was ordered
    char* components = nullptr;
    int count = 0;
    TZ_COMPOS_GetAllComTradeInfo_1(ARB_POS_TYPE, id, &components, &count);
    EXPECT_EQ(count, 0);
    TZ_COMPOS_ReleasePtr(&components, 1);
}

// Removes one obstacle at a time and so fixes the order of the checks: position first, then code,
// then price. Each refusal replaces the confirmation, hence the single box.
TEST_F(SingleAdjustTest, WithoutPositionCodeOrPriceTheOrderIsRefused)
{
    quantity()->setValue(100);
    EXPECT_EQ(pressTrade(true), QStringList{"请新建头寸或选中已有头寸进行调整！"});
    const std::string id = createPosition("p");
    choosePosition(id);
    EXPECT_EQ(pressTrade(true), QStringList{"请选择正确的证券代码！"});
    typeStock("600000");
    in<QPushButton>("btnEntrustPrice")->click();
    // The price counts only in specified mode, and a snapshot may already have filled it, so it is
    // set to zero explicitly.
    price()->setValue(0);
    EXPECT_EQ(pressTrade(true), QStringList{"请输入正确的委托价格！"});
}

TEST_F(SingleAdjustTest, WithoutASnapshotThereIsNoQuantityToOrder)
{
    const std::string id = createPosition("p");
    choosePosition(id);
    quantity()->setValue(100);
    // the snapshot was asked for but has not come: the item is not priced
    stockCode()->setText("600000");
    ASSERT_EQ(single->items().size(), 1u);
    ASSERT_EQ(+single->items()[0].orderQuantity, 0);
    const QStringList boxes = pressTrade(true);
    // The typed 100 is a valid quantity, so the confirmation still appears. Only after the user
    // agrees is the item's own order quantity of 0 found.
    ASSERT_EQ(boxes.size(), 2) << boxes.join('|').toStdString();
    EXPECT_EQ(boxes[1], "成分股没有委托数量，不能调整！");
}

TEST_F(SingleAdjustTest, ASampleMarkedNotTradedCannotBeOrdered)
{
    const std::string id = createPosition("p");
    choosePosition(id);
    quantity()->setValue(100);
    typeStock("600000");
    ASSERT_EQ(+single->items()[0].orderQuantity, 100);
    // True marks the sample as not traded: it stays in the list, but its order quantity drops to
    // 0. Switching back with false brings the 100 back without the code or quantity being entered
    // again.
    single->onSampleToggled("600000", true);
    EXPECT_EQ(+single->items()[0].takePart, 0);
    EXPECT_EQ(+single->items()[0].orderQuantity, 0);
    const QStringList boxes = pressTrade(true);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1], "成分股没有委托数量，不能调整！");
    single->onSampleToggled("600000", false);
    EXPECT_EQ(+single->items()[0].orderQuantity, 100);
}

// At a price of 10, funds of 12345.67 pay for 1234 whole shares. That is cut to 1,200 for 600000,
// which trades in hundreds, and stays 1,234 for the exempt 510300. In the row with two records the
// 99999 in currency '1' adds nothing; counted in, it would have given 11,200.
TEST_F(SingleAdjustTest, CanBuyFollowsTheRmbFundsThePriceAndTheHundredShareRule)
{
    FundedAdjust adjust;
    adjust.show();
    auto* code = adjust.findChild<QLineEdit*>("lineEditStockCode");
    auto* spin = adjust.findChild<QDoubleSpinBox*>("doubleSpinBoxPrice");
    auto* canBuy = adjust.findChild<QLabel*>("labelCanBuyValue");
    // With a specified price the figure rests on the 10.0 set in the loop and not on a market
    // price.
    adjust.findChild<QPushButton*>("btnEntrustPrice")->click();
    struct Case
    {
        const char* code;
        std::vector<CTZStockAnsFun0301> funds;
        const char* shown;
    } cases[] = {
        {"600000", {}, "0"},
        {"600000", {fund('1', 12345.67)}, "0"},
        {"600000", {fund('0', 0.0)}, "0"},
        {"600000", {fund('1', 99999.0), fund('0', 12345.67)}, "1,200"},
        {"510300", {fund('0', 12345.67)}, "1,234"},
        {"510300", {fund('0', 12345678.9)}, "1,234,567"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.shown);
        code->setText(QString::fromLatin1(c.code));
        // A price above zero shows that the snapshot for this code has come. The reset to 0 at the
        // end of the loop is needed for this, or the previous row's 10.0 would satisfy the wait at
        // once.
        ASSERT_TRUE(pumpUntil([&] { return spin->value() > 0; }));
        EXPECT_EQ(adjust.hundredExempt(), std::strcmp(c.code, "510300") == 0);
        spin->setValue(10.0);
        adjust.setFunds(c.funds);
        adjust.UpdateCanBuy();
        EXPECT_EQ(canBuy->text(), QString::fromLatin1(c.shown));
        code->clear();
        spin->setValue(0);
        // A dash means that no stock is chosen, whereas 0 means that the stock is known but the
        // funds do not reach.
        EXPECT_EQ(canBuy->text(), "-");
    }
}

TEST_F(SingleAdjustTest, QuantitiesAreGroupedByThousands)
{
    // 999 and 1000 lie on either side of the first separator; the last value does not fit in 32
    // bits.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {123456789012LL, "123,456,789,012"}};
    for (const auto& c : cases)
        EXPECT_EQ(TZ_SingleAdjust::groupThousands(c.first), QString::fromLatin1(c.second)) << c.first;
}

TEST_F(SingleAdjustTest, ANewPositionTakesTheTypedCodeAsItsName)
{
    // Pressed with no code typed, so the first position has an empty name.
    in<QPushButton>("btnNewPos")->click();
    ASSERT_EQ(positionBox()->count(), 1);
    const std::string unnamed = positionBox()->currentText().toStdString();
    EXPECT_STREQ(positionRecord(unnamed).name, "");

    typeStock("600000");
    in<QPushButton>("btnNewPos")->click();
    ASSERT_EQ(positionBox()->count(), 2);
    const std::string named = positionBox()->currentText().toStdString();
    EXPECT_NE(named, unnamed);
    // The button puts the newest position at the top of the box.
    EXPECT_EQ(positionBox()->itemText(0).toStdString(), named);
    EXPECT_STREQ(positionRecord(named).name, "600000");
    // the module followed the new position: the holdings and summary tabs show it
    testkit::processEvents();
    auto* summary = static_cast<TZ_QryPosInfo*>(window->lowerArea()->queryArea()->tab(1));
    EXPECT_STREQ(summary->positionId(), named.c_str());
}

TEST_F(SingleAdjustWithBroker, ThePositionBoxListsOpenPositionsOnlyAndKeepsTheChoice)
{
    const std::string first = createPosition("a");
    const std::string second = createPosition("b");
    const std::string closing = closingPosition("c", single->currentAccountEntry());
    // A status of 4 or more marks a position whose closing has begun. The assert makes sure the
    // helper really got that far, or its absence from the list would prove nothing.
    ASSERT_GE(positionRecord(closing).status, 4);

    choosePosition(second);
    // Stands in for the user's click, which makes the box fetch its list again. The fresh list
    // must leave out the closing position and keep the second one chosen.
    emit static_cast<TZ_QComboBox*>(positionBox())->clicked();
    QStringList listed;
    for (int i = 0; i < positionBox()->count(); ++i)
        listed << positionBox()->itemText(i);
    EXPECT_EQ(listed, (QStringList{QString::fromStdString(first), QString::fromStdString(second)}));
    EXPECT_EQ(positionBox()->currentText().toStdString(), second);

    // a position whose closing started takes no stock
    choosePosition(closing);
    quantity()->setValue(100);
    typeStock("600000");
    const QStringList boxes = pressTrade(true);
    ASSERT_EQ(boxes.size(), 2) << boxes.join('|').toStdString();
    EXPECT_EQ(boxes[1], "不允许向非开仓状态的头寸调入股票！");
}

TEST_F(SingleAdjustTest, DeletingTheChosenPositionOrAllEmptiesTheBoxAndClearsTheStock)
{
    const std::string chosen = createPosition("a");
    const std::string other = createPosition("b");
    // Round 0 reports another position as deleted and must change nothing, round 1 reports the
    // chosen one, and round 2 reports all of them with a null id. Position and stock are set up
    // anew in each round because round 1 empties the form.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        choosePosition(chosen);
        quantity()->setValue(100);
        stockCode()->clear();
        typeStock("600000");
        if (round == 0) {
            single->onPositionDeleted(false, other.c_str());
            EXPECT_EQ(positionBox()->count(), 1);
            EXPECT_EQ(single->code(), "600000");
            continue;
        }
        testkit::processEvents();
        if (round == 1)
            single->onPositionDeleted(false, chosen.c_str());
        else
            single->onPositionDeleted(true, nullptr);
        testkit::processEvents();
        EXPECT_EQ(positionBox()->count(), 0);
        EXPECT_TRUE(single->items().empty());
        EXPECT_EQ(text("labelCanBuyValue"), "-");
        EXPECT_TRUE(samples->samples().empty());
    }
}

using SingleAdjustBeforeTheMarket = SingleAdjustWorld;

TEST_F(SingleAdjustBeforeTheMarket, EveryCodeIsRefusedUntilTheTimerLoadedTheCodeTable)
{
    // Opened step by step instead of with openAdjust, so that the first code is typed before the
    // market login.
    open();
    showAdjustTab();
    {
        LibraryBoxAnswerer answerer;
        stockCode()->setText("600000");
        EXPECT_EQ(answerer.texts, QStringList{"请输入正确的证券代码！"});
        EXPECT_TRUE(single->code().isEmpty());
        // The refused code stays in the field, fully selected, so the next key typed replaces it.
        EXPECT_EQ(stockCode()->selectedText(), "600000");
    }
    logInMarket();
    ASSERT_NE(single->codeTableTimerId(), 0);
    // Timer events are sent by hand, so the test does not wait for the interval. The id turns 0
    // once the table is loaded and the timer stopped; three ticks are the limit, so a table that
    // never loads fails the check below instead of hanging the test.
    for (int tick = 0; tick < 3 && single->codeTableTimerId() != 0; ++tick) {
        QTimerEvent event(single->codeTableTimerId());
        QCoreApplication::sendEvent(single, &event);
    }
    EXPECT_EQ(single->codeTableTimerId(), 0);
    LibraryBoxAnswerer answerer;
    // The field still holds the refused 600000, and setting the same text again would signal no
    // change, so it is cleared first.
    stockCode()->clear();
    stockCode()->setText("600000");
    EXPECT_TRUE(answerer.texts.isEmpty());
    EXPECT_EQ(single->code(), "600000");
}

// "已平仓头寸不能进行" shows only while the chosen position is in a closing phase.
TEST_F(SingleAdjustWithBroker, TheClosedPositionTipShowsOnlyForAClosingPosition)
{
    const std::string open = createPosition("open");
    const std::string closing = closingPosition("closing", single->currentAccountEntry());
    QLabel* tip = in<QLabel>("labelTip");
    EXPECT_EQ(tip->text(), "已平仓头寸不能进行");
    struct Case { const std::string* id; bool shown; };
    // The open position comes again after the closing one to show that the tip also goes away.
    for (const Case& c : {Case{&open, false}, Case{&closing, true}, Case{&open, false}}) {
        SCOPED_TRACE(*c.id);
        choosePosition(*c.id);
        // Asks whether the tip would be visible if the form were, so the result does not depend on
        // the form or its parents being on screen.
        EXPECT_EQ(tip->isVisibleTo(single), c.shown);
    }
    single->OnPositionDeleted(true, nullptr);
    EXPECT_FALSE(tip->isVisibleTo(single)) << "no position chosen";
}
