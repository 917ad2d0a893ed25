/*
 * Checks the batch-adjust tab, which orders a basket into an existing position. A typical test
 * prepares positions through the store, chooses a position and a basket in the tab, presses the
 * adjust button and reads the store back. The collected box texts tell the outcome: a failed input
 * check gives one box and no confirmation, while later refusals and notices follow the
 * confirmation as a second box. The summary tab and position list follow by message, so tests
 * process events before looking at them.
 */
#include "BasketAdjustWorld.h"
#include "deskwidgets/TZ_QComboBox.h"
#include "spreadbook/common/CombMessages.h"
#include "spreadbook/positions/TZStk_PosScan.h"
#include "spreadbook/shell/TZWnd_BasketInfo.h"

using namespace comb;
using namespace combtest;

namespace {

// The orders reach the simulated broker: the demo account is logged in for real.
class BasketAdjustTest : public BasketAdjustWorld
{
protected:
    BasketAdjustTest() { realLogin = true; }
    void SetUp() override
    {
        BasketAdjustWorld::SetUp();
        openAdjust();
    }
    // Emitting the signal directly runs the reload of the list before the call returns, without
    // simulating a mouse press.
    void pressPositionBox() { emit static_cast<TZ_QComboBox*>(positionBox())->clicked(); }
    std::string closingPosition(const QString& name)
    {
        // The base class name is required: this one-argument version hides the base function it
        // calls. It adds the tab's current fund account entry as the second argument.
        return BasketAdjustWorld::closingPosition(name, adjust->currentAccountEntry());
    }
    // A basket of the manager with its own directions: 600000 sold, 600004 bought.
    void writeHedgeBasket(const QString& name)
    {
        // The number before the stock name is the direction: 1 sells 600000 and 0 buys 600004. The
        // name argument replaces %1.
        writeBaskets(QStringLiteral("TZBASKET\t1\nBASKET\t1\t1\t%1\n"
                                    "ITEM\t600000\t1\t100\t100\t1\t浦发银行\n"
                                    "ITEM\t600004\t1\t100\t200\t0\t白云机场\nEND\t1\t2\n")
                         .arg(name));
    }
};

} // namespace

TEST_F(BasketAdjustTest, TheTabIsTheBasketWindowWithoutImportPercentageOrInventory)
{
    EXPECT_EQ(window->lowerArea()->tradeArea()->tabWidget()->tabText(1), "批量调整");
    EXPECT_EQ(adjust->windowTitle(), "TZ_BasketAdjust");
    EXPECT_EQ(adjust->maximumHeight(), 375);
    // findChild searches the whole widget tree by object name, so null shows that the widget does
    // not exist, not merely that it is hidden.
    for (const char* gone : {"btnImportBasket", "checkEntrustCondition", "cmbEntrustPercent", "checkUseSave",
                             "labelFundAccountName"})
        EXPECT_EQ(adjust->findChild<QWidget*>(gone), nullptr) << gone;
    EXPECT_EQ(child<QPushButton>("btnNewPos")->text(), "新建头寸");
    EXPECT_EQ(child<QLabel>("labelTip")->text(), "已平仓头寸不能进行");
    EXPECT_EQ(tradeButton(), "买入");
    EXPECT_EQ(positionBox()->count(), 0);
    // everything else is the basket window's: an ETF typed in is priced at once
    typeEtf("510050");
    EXPECT_FALSE(adjust->items().empty());
    EXPECT_EQ(adjust->settings().windowValue, 0);
    // Index 1 of the direction box is the sell side; it is applied to the items already priced,
    // whose direction becomes 2, where a buy is 1.
    directions()->setCurrentIndex(1);
    EXPECT_EQ(tradeButton(), "卖出");
    for (const BasketItemRecord& item : adjust->items())
        EXPECT_EQ(item.direction, 2) << item.code;
}

TEST_F(BasketAdjustTest, APressOnThePositionBoxOffersOpenPositionsInListOrderAndKeepsTheChoice)
{
    const std::string first = createPosition("a");
    const std::string second = createPosition("b");
    // This position is no longer open, so the box must offer three of the four positions created
    // here.
    closingPosition("c");
    const std::string third = createPosition("d");

    choosePosition(second);
    // Before a press the box holds just the chosen position. The press fills in the others, so the
    // choice moves from index 0 to index 1 and has to be kept by id, not by index.
    ASSERT_EQ(positionTexts(), QStringList{QString::fromStdString(second)});
    pressPositionBox();
    EXPECT_EQ(positionTexts(), (QStringList{QString::fromStdString(first), QString::fromStdString(second),
                                            QString::fromStdString(third)}));
    EXPECT_EQ(positionBox()->currentText().toStdString(), second);
    ASSERT_EQ(adjust->openPositions().size(), 3u);
    // openPositions runs parallel to the box entries: index 1 is "b" in both.
    EXPECT_STREQ(adjust->openPositions()[1].name, "b");
    testkit::processEvents();
    EXPECT_STREQ(summaryTab()->positionId(), second.c_str());

    // the chosen position is gone: the first one is chosen and the position tabs follow it
    ASSERT_TRUE(TZ_COMPOS_DeleteArbPosByIdentify(ARB_POS_TYPE, second));
    // With the second position deleted, its id cannot be found again and index 0 takes over. The
    // user did not pick that position, so the summary tab has to be told about it as well.
    pressPositionBox();
    EXPECT_EQ(positionTexts(), (QStringList{QString::fromStdString(first), QString::fromStdString(third)}));
    EXPECT_EQ(positionBox()->currentText().toStdString(), first);
    testkit::processEvents();
    EXPECT_STREQ(summaryTab()->positionId(), first.c_str());

    // no open position at all: an empty box
    TZ_COMPOS_DeleteAllArbPosByType(ARB_POS_TYPE, 0);
    pressPositionBox();
    EXPECT_EQ(positionBox()->count(), 0);
    EXPECT_TRUE(adjust->openPositions().empty());
}

TEST_F(BasketAdjustTest, ANewPositionWithoutACodeIsUnnamedUntilItsFirstAdjustmentGivesItTheBasketName)
{
    child<QPushButton>("btnNewPos")->click();
    ASSERT_EQ(positionBox()->count(), 1);
    const std::string id = positionBox()->currentText().toStdString();
    EXPECT_STREQ(positionRecord(id).name, "");
    // A new position starts without any combination; the first adjustment creates one.
    EXPECT_TRUE(combinations(id).empty());
    testkit::processEvents();
    EXPECT_STREQ(summaryTab()->positionId(), id.c_str());
    EXPECT_EQ(window->positionList()->recordCount(), 1);

    typeEtf("510300");
    child<QCheckBox>("checkHighLimitUnSell")->setChecked(true);
    // The query area is put on another tab first, so finding tab 1 in front later shows that the
    // adjustment brought it there.
    window->lowerArea()->queryArea()->tabWidget()->setCurrentIndex(0);
    const QStringList boxes = pressAdjust();
    // One box is the confirmation alone: nothing was refused and no stock was reported as not
    // sent.
    ASSERT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
    EXPECT_TRUE(boxes[0].startsWith("<p style='line-height:120%'><br>调入头寸：" + QString::fromStdString(id) +
                                    "<br>批量调整：510300<br>委托方式：买入<br>委托价格："))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("<br>交易份数：1.00份<br><br>确定是否下单？</p>"));
    EXPECT_FALSE(boxes[0].contains("百分比"));
    EXPECT_EQ(win32::fromGbk(positionRecord(id).name), "510300");

    // the new position got one combination on the current fund account, with the switches
    const std::vector<ComInfoRecord> coms = combinations(id);
    ASSERT_EQ(coms.size(), 1u);
    EXPECT_STREQ(coms[0].fundAccount, "880001");
    // The unary plus yields a promoted temporary, so the macro neither binds a reference to the
    // record's field nor prints a small field as a character.
    EXPECT_EQ(+coms[0].noSellAtLimitUp, 1);
    EXPECT_EQ(+coms[0].noBuyAtLimitDown, 0);
    EXPECT_EQ(+coms[0].useStore, 0);
    // the adjustment orders are the items with a quantity, as the window priced them
    const std::vector<ComTradeInfoRecord> made = components(id);
    // Items with an order quantity of 0 are left out and the rest keep their order, because the
    // loop below pairs them with the stored components by index.
    std::vector<const BasketItemRecord*> ordered;
    for (const BasketItemRecord& item : adjust->items()) {
        if (item.orderQuantity > 0)
            ordered.push_back(&item);
    }
    ASSERT_FALSE(ordered.empty());
    ASSERT_EQ(made.size(), ordered.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(made[i].code);
        EXPECT_STREQ(made[i].code, ordered[i]->code);
        EXPECT_STREQ(made[i].comId, coms[0].id);
        EXPECT_EQ(+made[i].targetQty, +ordered[i]->orderQuantity);
        EXPECT_EQ(+made[i].direction, 1);
        EXPECT_EQ(+made[i].priceType, 23);
    }
    // the module followed the adjusted position, its summary in front
    EXPECT_EQ(frontQueryTab(), 1);
    EXPECT_STREQ(summaryTab()->positionId(), id.c_str());

    // a named position keeps its name
    typeEtf("510050");
    // The second basket is 510050, yet the position stays "510300" and the combination count stays
    // 1: a later adjustment reuses the existing combination.
    ASSERT_EQ(pressAdjust().size(), 1);
    EXPECT_EQ(win32::fromGbk(positionRecord(id).name), "510300");
    EXPECT_EQ(combinations(id).size(), 1u);
}

TEST_F(BasketAdjustTest, ANewPositionTakesTheNameOfTheChosenBasket)
{
    // The basket is chosen before the button is pressed, so its name is known when the position is
    // created; without a basket or code the name would be empty.
    chooseBasket(QStringLiteral("沪深样本三十"));
    child<QPushButton>("btnNewPos")->click();
    const std::string id = positionBox()->currentText().toStdString();
    EXPECT_EQ(win32::fromGbk(positionRecord(id).name), "沪深样本三十");
    ASSERT_EQ(positionBox()->count(), 1);
    child<QPushButton>("btnNewPos")->click();
    ASSERT_EQ(positionBox()->count(), 2);
    // The second new position goes in front of the first and becomes the choice: entry 0 is no
    // longer the first id, while the index is 0.
    EXPECT_NE(positionBox()->itemText(0).toStdString(), id);
    EXPECT_EQ(positionBox()->currentIndex(), 0);
}

TEST_F(BasketAdjustTest, ASellOfACodeThePositionBoughtIsRefusedUnlessThatSampleIsNotTraded)
{
    std::string comId;
    const std::string id = positionWithCombination("p", true, comId);
    // The store is given a buy of 600000 directly, so the position already holds that code on the
    // buy side when the basket wants to sell it.
    ASSERT_TRUE(TZ_COMPOS_ComEntrustOpen(ARB_POS_TYPE, id, comId, {orderOf("600000", 1, 100)}));
    ASSERT_EQ(componentCodes(components(id)), QStringList{"600000"});
    writeHedgeBasket(QStringLiteral("对冲"));
    choosePosition(id);
    chooseBasket(QStringLiteral("对冲"));
    // Both items have to be counted before the press; the adjustment is built from the items as
    // the window holds them at that moment.
    ASSERT_TRUE(pumpUntil([this] { return label("labelEntrustPosValue") == "2"; }));
    // A basket with its own directions is neither a pure buy nor a pure sell, so the button shows
    // the neutral word.
    EXPECT_EQ(tradeButton(), "委托");

    QStringList boxes = pressAdjust();
    ASSERT_EQ(boxes.size(), 2) << boxes.join('|').toStdString();
    EXPECT_EQ(boxes[1], "部分个股委托方式与原头寸内个股开仓方式不一致,不允许委托！");
    // The refusal covers the whole basket: the buy of 600004 conflicts with nothing, yet it is not
    // ordered either.
    EXPECT_EQ(componentCodes(components(id)), QStringList{"600000"});

    // marked "不交易" in the samples tab, the sell is not compared and not ordered
    adjust->SetSampleTraded("600000", true);
    boxes = pressAdjust();
    ASSERT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
    const std::vector<ComTradeInfoRecord> made = components(id);
    EXPECT_EQ(componentCodes(made), (QStringList{"600000", "600004"}));
    ASSERT_EQ(made.size(), 2u);
    // Component 0 is the earlier buy of 600000, still unchanged, and component 1 is the new buy of
    // 600004.
    EXPECT_EQ(+made[0].direction, 1);
    EXPECT_EQ(+made[1].direction, 1);
    EXPECT_EQ(combinations(id).size(), 1u);
}

TEST_F(BasketAdjustTest, APositionWithCombinationsIsAdjustedInItsFirstAndAnnouncedEvenWhenRefused)
{
    // The basket is typed once and serves both cases; only the position changes between them.
    typeEtf("510050");
    struct Case
    {
        const char* name;
        bool withAccount;
        QString outcome;   // how the box after the confirmation begins
    } cases[] = {
        // adjusted; the suspended 600606 of the list is told as not sent
        {"on account", true, QStringLiteral("以下成分股未委托：<br>600606 买入")},
        // portfoliostore refuses orders of a combination without an account
        {"no account", false, QStringLiteral("调整失败！")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string comId;
        const std::string id = positionWithCombination(QString::fromLatin1(c.name), c.withAccount, comId);
        choosePosition(id);
        // Each round starts from tab 0, otherwise the second case would find the summary still in
        // front from the first.
        window->lowerArea()->queryArea()->tabWidget()->setCurrentIndex(0);
        const QStringList boxes = pressAdjust();
        ASSERT_EQ(boxes.size(), 2) << boxes.join('|').toStdString();
        EXPECT_TRUE(boxes[1].startsWith(c.outcome)) << boxes[1].toStdString();
        const std::vector<ComInfoRecord> coms = combinations(id);
        ASSERT_EQ(coms.size(), 1u);
        // The combination made beforehand is used, not a second one beside it, and every new
        // component carries its id.
        EXPECT_EQ(coms[0].id, comId);
        const std::vector<ComTradeInfoRecord> made = components(id);
        EXPECT_EQ(made.empty(), !c.withAccount);
        for (const ComTradeInfoRecord& component : made)
            EXPECT_EQ(component.comId, comId);
        // These two checks hold for the refused case too: the position is announced whatever the
        // store answered.
        EXPECT_EQ(frontQueryTab(), 1);
        EXPECT_STREQ(summaryTab()->positionId(), id.c_str());
    }
}

TEST_F(BasketAdjustTest, AClosingPositionTakesNoBasket)
{
    const std::string id = closingPosition("c");
    // The position already has components from its opening, so the refusal is shown by an
    // unchanged count, not by an empty list.
    const std::size_t before = components(id).size();
    choosePosition(id);
    typeEtf("510050");
    // the closing order's component is not compared: the state of the position refuses first
    adjust->SetSampleTraded("600000", true);
    const QStringList boxes = pressAdjust();
    ASSERT_EQ(boxes.size(), 2) << boxes.join('|').toStdString();
    EXPECT_EQ(boxes[1], "不允许向非开仓状态的头寸调入篮子！");
    EXPECT_EQ(components(id).size(), before);
}

TEST_F(BasketAdjustTest, InputsAreCheckedBeforeTheConfirmation)
{
    const std::string id = createPosition("a");
    // The cases build on one another and must stay in this order. Each arrange step removes the
    // obstacle of the case before it: first a position is chosen, then the missing code gives way
    // to a missing basket, and finally a priced ETF is left with 0 copies.
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        QString message;
    } cases[] = {
        {"no position", [] {}, QStringLiteral("请新建头寸或选中已有头寸进行调整！")},
        {"no code", [&] { choosePosition(id); }, QStringLiteral("请输入正确的篮子代码！")},
        {"no basket", [&] { child<QCheckBox>("checkSelfBasket")->setChecked(true); },
         QStringLiteral("当前无篮子，请前往篮子管理！")},
        {"no copies",
         [&] {
             child<QCheckBox>("checkSelfBasket")->setChecked(false);
             typeEtf("510050");
             child<QComboBox>("cmbEntrustAmount")->setEditText("0");
         },
         QStringLiteral("请输入正确的篮子份额！")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Comparing with a list of one text also shows that the confirmation was never asked.
        EXPECT_EQ(pressAdjust(), QStringList{c.message});
    }
    // every item marked "不交易": nothing to order, said after the confirmation
    child<QComboBox>("cmbEntrustAmount")->setEditText("1");
    // The codes are copied first, so the samples are not marked while the item list is being
    // walked.
    std::vector<std::string> codes;
    for (const BasketItemRecord& item : adjust->items())
        codes.push_back(item.code);
    for (const std::string& code : codes)
        adjust->SetSampleTraded(code.c_str(), true);
    const QStringList boxes = pressAdjust();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1], "成分股没有委托数量，不能调整！");
    // An adjustment with nothing to order must not leave an empty combination behind in the
    // position.
    EXPECT_TRUE(combinations(id).empty());
    EXPECT_TRUE(components(id).empty());
}

TEST_F(BasketAdjustTest, TheConfirmationShowsThePositionAndBasketNamesLiterally)
{
    // The basket name is itself markup. The confirmation is built as rich text, so an unescaped
    // name would be shown as a bold x instead of the characters typed.
    writeBaskets(QStringLiteral("TZBASKET\t1\nBASKET\t1\t0\t<b>x</b>\n"
                                "ITEM\t600000\t1\t100\t100\t-1\t浦发银行\nEND\t1\t1\n"));
    choosePosition(createPosition("a"));
    chooseBasket(QStringLiteral("<b>x</b>"));
    ASSERT_TRUE(pumpUntil([this] { return label("labelPosCountValue") == "1"; }));
    const QStringList boxes = pressAdjust(false);
    ASSERT_EQ(boxes.size(), 1);
    // Each angle bracket of the name arrives escaped, while the line breaks around it remain real
    // tags.
    EXPECT_TRUE(boxes[0].contains("<br>批量调整：&lt;b&gt;x&lt;/b&gt;<br>")) << boxes[0].toStdString();
    EXPECT_FALSE(boxes[0].contains("<b>x</b>"));
    EXPECT_TRUE(positionRecord(positionBox()->currentText().toStdString()).name[0] == 'a');
}

TEST_F(BasketAdjustTest, DeletingTheChosenPositionEmptiesTheBoxAndTheBasket)
{
    const std::string chosen = createPosition("a");
    const std::string other = createPosition("b");
    TZWnd_TradeTable* area = window->lowerArea()->tradeArea();
    // Round 0 reports the deletion of another position, round 1 that of the chosen one, and round
    // 2 that of all positions, which comes without an id.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        choosePosition(chosen);
        // Qt reports an index change only when the index differs, so the box is reset to no
        // choice; otherwise choosing the same basket in the next round might load nothing.
        basketList()->setCurrentIndex(-1);
        chooseBasket(QStringLiteral("沪深样本三十"));
        // Items and samples must both be filled first, or the checks for empty lists below would
        // hold without any deletion.
        ASSERT_TRUE(pumpUntil([this] { return !adjust->items().empty() && !samples->samples().empty(); }));
        if (round == 0) {
            // The handler is called directly and the store is not touched, so the same position
            // can be chosen again in the next round.
            area->onPositionDeleted(false, other.c_str());
            testkit::processEvents();
            EXPECT_EQ(positionBox()->currentText().toStdString(), chosen);
            EXPECT_FALSE(adjust->items().empty());
            continue;
        }
        if (round == 1)
            area->onPositionDeleted(false, chosen.c_str());
        else
            area->onPositionDeleted(true, nullptr);
        testkit::processEvents();
        // The box is left empty although "b" was not reported as deleted in round 1: unlike a
        // press on the box, a deletion does not choose a replacement.
        EXPECT_EQ(positionBox()->count(), 0);
        EXPECT_TRUE(adjust->items().empty());
        EXPECT_EQ(label("labelPosCountValue"), "-");
        EXPECT_TRUE(samples->samples().empty());
    }
}

TEST_F(BasketAdjustTest, ShowingTheTabAnnouncesItsPositionAndAPressOnTheBasketListKeepsTheBasket)
{
    const std::string id = createPosition("a");
    choosePosition(id);
    chooseBasket(QStringLiteral("多空对冲篮子"));
    const int chosen = basketList()->currentIndex();
    // A valid index is required here, since two values of -1 would also compare equal after the
    // press.
    ASSERT_GE(chosen, 0);
    emit static_cast<TZ_QComboBox*>(basketList())->clicked();
    EXPECT_EQ(basketList()->currentIndex(), chosen);
    EXPECT_EQ(adjust->currentBasketIndex(), chosen);

    QTabWidget* tabs = window->lowerArea()->tradeArea()->tabWidget();
    tabs->setCurrentIndex(0);
    // The summary's position is wiped while the adjust tab is hidden, so the id found later can
    // only come from showing the tab again.
    summaryTab()->setPosition("");
    testkit::processEvents();
    tabs->setCurrentIndex(1);
    testkit::processEvents();
    EXPECT_STREQ(summaryTab()->positionId(), id.c_str());

    // the basket manager's lists changed: the adjust window drops its basket too
    window->lowerArea()->tradeArea()->onBasketsChanged();
    EXPECT_EQ(basketList()->count(), 0);
    EXPECT_EQ(adjust->currentBasketIndex(), -1);
    EXPECT_TRUE(adjust->items().empty());
}
