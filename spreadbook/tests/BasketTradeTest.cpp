/*
 * Drives the basket trading tab through its own widgets, with the simulated exchange behind it,
 * and checks the labels, the item records and the samples tab beside it. Each test picks a list (a
 * typed ETF code, a basket of the manager or imported items), moves simulated time on with pump or
 * pumpUntil until the prices arrive, then compares what the window shows with its records. Prices
 * come only as the exchange is pumped, so a label read too early still shows "-". The market has
 * to be logged in before the window opens, except in the last test, which reverses that order on
 * purpose.
 */
#include "BasketTradeWorld.h"
#include "deskwidgets/record/TcTableView.h"
#include "platform/win32/CodePage.h"
#include "spreadbook/common/CombMessages.h"
#include "spreadbook/common/TZ_QListView.h"
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>
#include <cmath>

using namespace comb;
using namespace combtest;

namespace {

// Fixture for the tests that need a ready window: the market is logged in and both tabs are bound
// before the test body starts.
class BasketTradeTest : public BasketTradeWorld
{
protected:
    void SetUp() override
    {
        BasketTradeWorld::SetUp();
        openModule();
    }
    // Gives the expected list length straight from the exchange's own basket, leaving out
    // components without a quantity, so the window is not measured against itself. The market is 1
    // for 510300 and 0 for 159915.
    int componentsWithQuantity(const char* etf, int market)
    {
        sim::EtfBasket basket;
        EXPECT_TRUE(sim::SimExchange::instance().findEtf(etf, market, basket));
        int count = 0;
        for (const auto& component : basket.components)
            count += component.quantity > 0 ? 1 : 0;
        return count;
    }
    // Finds a record by code and gives null if the list lacks it. The tests look an item up again
    // after each step instead of keeping the pointer while the window changes its items.
    const BasketItemRecord* item(const char* code)
    {
        for (const BasketItemRecord& record : trade->items()) {
            if (std::strcmp(record.code, code) == 0)
                return &record;
        }
        return nullptr;
    }
    // Hands the window its own refresh timer event. sendEvent runs the handler before it returns,
    // so no test has to wait for real time to pass.
    void refreshTick()
    {
        QTimerEvent event(trade->refreshTimerId());
        QCoreApplication::sendEvent(trade, &event);
    }
};

// The value labels that must all read "-" as long as no list is loaded.
const char* const kValueLabels[] = {"labelEntrustMoneyValue", "labelEntrustPosValue", "labelPosCountValue",
                                    "labelHighLimitValue",    "labelLowLimitValue",   "labelStopValue"};

} // namespace

TEST_F(BasketTradeTest, TypingAnEtfCodeResetsOnEveryShortTextAndLoadsTheListOnTheSixth)
{
    // Must exist before the first key: an unexpected refusal box would otherwise wait for an
    // answer, and its text would go unnoticed.
    LibraryBoxAnswerer answerer;
    codeField()->setFocus();
    const QString code = QStringLiteral("510300");
    for (int typed = 1; typed <= 5; ++typed) {
        SCOPED_TRACE(typed);
        // The labels are overwritten on every round, so a "-" afterwards proves that this very
        // keystroke reset them and not an earlier one.
        for (const char* name : kValueLabels)
            child<QLabel>(name)->setText("x");
        // Round 1 sends '5', round 2 sends '1', and so on; after round 5 the field holds "51030",
        // still one short of a code.
        QTest::keyClick(codeField(), code.at(typed - 1).toLatin1());
        EXPECT_EQ(codeField()->text(), code.left(typed));
        EXPECT_TRUE(trade->items().empty());
        for (const char* name : kValueLabels)
            EXPECT_EQ(label(name), "-") << name;
    }
    // Completes 510300. The items are there as soon as the key is handled, but their prices are
    // not, which is why the count label is waited for further down.
    QTest::keyClick(codeField(), '0');
    EXPECT_EQ(int(trade->items().size()), componentsWithQuantity("510300", 1));
    EXPECT_EQ(trade->items().size(), 20u);
    for (const BasketItemRecord& record : trade->items()) {
        // The unary plus hands the macro a copy of the value. Without it the macro would bind a
        // reference to the record's field, which a packed record does not allow.
        EXPECT_EQ(+record.takePart, 1);
        EXPECT_EQ(+record.direction, 1);
        EXPECT_GT(+record.sampleQuantity, 0);
    }
    EXPECT_TRUE(pumpUntil([this] { return label("labelPosCountValue") != "-"; }));
    // The count label covers skipped samples as well as listed items. None is skipped here, so it
    // reads 20.
    EXPECT_EQ(label("labelPosCountValue"), QString::number(trade->skippedSamples() + 20));
    EXPECT_EQ(trade->skippedSamples(), 0);
    EXPECT_TRUE(answerer.texts.isEmpty());
    // the samples tab holds the same items
    EXPECT_EQ(codesOf(samples->samples()), codesOf(trade->items()));
}

TEST_F(BasketTradeTest, CodesThatAreNoKnownEtfAreRefusedAndTheFieldIsEmptied)
{
    struct Case
    {
        const char* code;
        bool accepted;
    } cases[] = {
        {"600000", false},   // known to the code table, but no ETF code
        {"519999", false},   // starts like one, but the code table does not know it
        {"510050", true},
        {"159915", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A new answerer for each case, so the texts compared below belong to this code alone.
        LibraryBoxAnswerer answerer;
        // Sets all six characters in one change. The outcome is checked right after it without
        // pumping, so acceptance or refusal has to be complete when the call returns.
        codeField()->setText(QString::fromLatin1(c.code));
        if (c.accepted) {
            EXPECT_TRUE(answerer.texts.isEmpty());
            EXPECT_EQ(codeField()->text(), c.code);
            EXPECT_FALSE(trade->items().empty());
        } else {
            EXPECT_EQ(answerer.texts, QStringList{"请输入正确的篮子代码！"});
            EXPECT_EQ(codeField()->text(), "");
            EXPECT_TRUE(trade->items().empty());
        }
        // Empties the field for the next case; a QLineEdit reports a change only if the new text
        // differs from the old.
        codeField()->clear();
    }
}

// The Shenzhen counterpart of the tests with 510300: the same path, but with market 0 for the
// list.
TEST_F(BasketTradeTest, AShenzhenListIsPricedAgainstItsOwnMarket)
{
    typeEtf("159915");
    EXPECT_EQ(int(trade->items().size()), componentsWithQuantity("159915", 0));
    EXPECT_EQ(label("labelPosCountValue"), QString::number(trade->items().size()));
    // An item that was matched with no snapshot would be left at price 0, so this shows that every
    // code found its quote.
    for (const BasketItemRecord& record : trade->items())
        EXPECT_GT(+record.currentPrice, 0) << record.code;
}

TEST_F(BasketTradeTest, AfterTheSnapshotsTheAmountAndTheForcedStatesAreCounted)
{
    sim::SimExchange& exchange = sim::SimExchange::instance();
    sim::Instrument up, down;
    ASSERT_TRUE(exchange.findInstrument("601318", 1, up));
    ASSERT_TRUE(exchange.findInstrument("600036", 1, down));
    // Both prices are held and forced, and the exchange is stepped, before the list is typed. The
    // first snapshots the window sees then already stand at the limits.
    ASSERT_TRUE(exchange.holdPrice("601318", 1, true));
    ASSERT_TRUE(exchange.holdPrice("600036", 1, true));
    ASSERT_TRUE(exchange.forcePrice("601318", 1, up.prevClose * 2));   // clamped to the limit-up price
    ASSERT_TRUE(exchange.forcePrice("600036", 1, 1));                  // clamped to the limit-down price
    pump(1000);
    typeEtf("510050");   // 600606 of the list is suspended today
    // One item of the fifteen is in each forced state, so a count that mixed two states up or took
    // an item twice would show.
    EXPECT_EQ(label("labelHighLimitValue"), "1");
    EXPECT_EQ(label("labelLowLimitValue"), "1");
    EXPECT_EQ(label("labelStopValue"), "1");
    // The states are 1 for limit-up, 2 for limit-down, 3 for suspended and 4 for none of these.
    EXPECT_EQ(+item("601318")->marketStatus, 1);
    EXPECT_EQ(+item("600036")->marketStatus, 2);
    EXPECT_EQ(+item("600606")->marketStatus, 3);
    EXPECT_EQ(+item("600519")->marketStatus, 4);

    // The amount is summed again from the records, so label and records must agree whatever prices
    // the simulation gives.
    double total = 0;
    int withQuantity = 0;
    for (const BasketItemRecord& record : trade->items()) {
        // one copy of a buy: whole lots of at least the sample quantity
        EXPECT_GE(+record.orderQuantity, +record.sampleQuantity) << record.code;
        // A sample quantity of 150, for example, has to become an order of 200.
        EXPECT_EQ(+record.orderQuantity % 100, 0) << record.code;
        // Prices are whole numbers in ten-thousandths of a yuan: 105000 is 10.50 yuan, so 100
        // shares add 1050 to the total.
        total += double(record.orderPrice) / 10000.0 * double(record.orderQuantity);
        withQuantity += record.orderQuantity > 0 ? 1 : 0;
    }
    EXPECT_GT(total, 10000.0);
    // The label counts in units of ten thousand yuan with two decimals: a total of 1234567 yuan
    // reads "123.46万".
    EXPECT_EQ(label("labelEntrustMoneyValue"), QString::number(total / 10000.0, 'f', 2) + "万");
    EXPECT_EQ(label("labelEntrustPosValue"), QString::number(withQuantity));
    EXPECT_EQ(label("labelPosCountValue"), "15");
}

TEST_F(BasketTradeTest, TogglingASampleInTheSamplesTabRepricesAtOnce)
{
    typeEtf("510300");
    // The samples table is filled by a refresh of the trade window and the events that follow, so
    // both must run before its rows are counted.
    refreshTick();
    testkit::processEvents();
    ASSERT_EQ(samples->model()->rowCount(), 20);
    const QString amount = label("labelEntrustMoneyValue");
    const int ordered = label("labelEntrustPosValue").toInt();
    // Every sample must be ordered at the start, otherwise one fewer after the click would not
    // prove that the clicked row was the one dropped.
    ASSERT_EQ(ordered, 20);

    TcTableView* view = samples->tableView();
    // The style is asked where it draws the check box, because a click elsewhere in the cell need
    // not toggle it. The option must carry the cell's rectangle and say that there is an indicator
    // and a text, as the style lays the parts out from these.
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(view->model()->index(0, 0));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    const QPoint box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box);
    // the samples tab sends the toggle: the window repriced before the click returned
    EXPECT_EQ(label("labelEntrustPosValue"), QString::number(ordered - 1));
    EXPECT_NE(label("labelEntrustMoneyValue"), amount);
    // Column 2 holds the code, which ties the clicked row to its record in the trade window.
    const QString code = view->model()->index(0, 2).data().toString();
    // An unchecked sample stays in the list; it only loses its part in the order, and with it its
    // quantity.
    EXPECT_EQ(+item(code.toLatin1().constData())->takePart, 0);
    EXPECT_EQ(+item(code.toLatin1().constData())->orderQuantity, 0);

    // The same spot again checks the sample, and the count returns from 19 to 20.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(label("labelEntrustPosValue"), QString::number(ordered));
    EXPECT_EQ(+item(code.toLatin1().constData())->takePart, 1);
}

TEST_F(BasketTradeTest, TheBasketWithItsOwnDirectionsKeepsThemAndItsSellQuantities)
{
    chooseBasket(QStringLiteral("多空对冲篮子"));
    // The basket brings its own directions, so the window offers a single fixed entry and a
    // neutral button text in place of buy and sell.
    EXPECT_EQ(directions()->count(), 1);
    EXPECT_EQ(directions()->currentText(), "自设方式");
    EXPECT_FALSE(directions()->isEnabled());
    EXPECT_EQ(tradeButton(), "委托");
    EXPECT_EQ(codesOf(trade->items()), (QStringList{"600036", "601318", "000858", "600519", "000333", "600276"}));
    std::vector<int> own;
    // Direction 1 buys and 2 sells: the first three items buy, the last three sell.
    for (const BasketItemRecord& record : trade->items())
        own.push_back(record.direction);
    EXPECT_EQ(own, (std::vector<int>{1, 1, 1, 2, 2, 2}));

    // one and a half copies: buys round up to whole lots, sells keep the basket's quantity
    child<QComboBox>("cmbEntrustAmount")->setEditText("1.5");
    // Waits for the prices, since order quantities are worked out together with them.
    ASSERT_TRUE(pumpUntil([this] { return label("labelPosCountValue") == "6"; }));
    EXPECT_EQ(+item("600036")->orderQuantity, 500);    // 300 x 1.5 = 450
    EXPECT_EQ(+item("000858")->orderQuantity, 800);    // 500 x 1.5 = 750
    // Rounding up to lots of 100 would have made this 200 and the next one 800.
    EXPECT_EQ(+item("600519")->orderQuantity, 150);    // sells stay
    EXPECT_EQ(+item("600276")->orderQuantity, 750);
    // The window's own setting still reads buy although half the items sell, so rounding has to go
    // by the direction of each item.
    EXPECT_EQ(trade->settings().direction, 1);
}

// Separates two reasons for dropping an item: one without a direction vanishes from every count,
// one with a zero quantity is still counted as skipped.
TEST_F(BasketTradeTest, AnItemWithoutADirectionIsLeftOutOfTheItemsAndTheCounts)
{
    QFile file(baskets.file(CBasketKeeper::FILE_NAME));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The keeper's file is GBK text with tabs between the fields. The last number of an ITEM line
    // is its direction, with -1 for none, and the one before it is the quantity. END repeats the
    // totals, here 1 basket and 4 items, and has to match the lines above it when a test edits
    // them.
    file.write(win32::toGbk(QStringLiteral("TZBASKET\t1\n"
                                           "BASKET\t1\t1\t部分方向\n"
                                           "ITEM\t600000\t1\t100\t100\t0\t浦发银行\n"
                                           "ITEM\t600016\t1\t100\t200\t-1\t民生银行\n"
                                           "ITEM\t000001\t0\t100\t300\t1\t平安银行\n"
                                           "ITEM\t600028\t1\t100\t0\t1\t中国石化\n"
                                           "END\t1\t4\n")));
    // Closing writes the buffered bytes out, so the manager started on the next line reads the
    // whole file.
    file.close();
    ASSERT_EQ(TZMGR_Init(), 0);
    chooseBasket(QStringLiteral("部分方向"));
    // 600016 is dropped for its direction of -1 and 600028 for its quantity of 0.
    EXPECT_EQ(codesOf(trade->items()), (QStringList{"600000", "000001"}));
    EXPECT_EQ(trade->skippedSamples(), 1);   // the zero quantity, not the missing direction
    ASSERT_TRUE(pumpUntil([this] { return label("labelPosCountValue") != "-"; }));
    // Two listed items plus one skipped make 3; 600016 is in neither number.
    EXPECT_EQ(label("labelPosCountValue"), "3");
}

TEST_F(BasketTradeTest, BasketsThatCannotBeTradedAreRefusedAndNothingStaysChosen)
{
    struct Case
    {
        QString basket;
        QString message;
    } cases[] = {
        {QStringLiteral("含港股篮子"), QStringLiteral("篮子中包含不能委托的品种，请重新设置篮子！")},
        {QStringLiteral("方向异常篮子"), QStringLiteral("篮子设置的委托方式不正确，请重新设置篮子！")},
        {QStringLiteral("零数量篮子"),
         QStringLiteral("你选择的篮子:【 零数量篮子 】<br><br>样本数量全部为0<br>请重新选择篮子！")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.basket.toStdString());
        // A good basket is loaded first. Only then do the empty list and the index of -1 below
        // show that the refusal cleared something.
        chooseBasket(QStringLiteral("沪深样本三十"));
        ASSERT_EQ(trade->items().size(), 30u);
        LibraryBoxAnswerer answerer;
        chooseBasket(c.basket);
        EXPECT_EQ(answerer.texts, QStringList{c.message});
        EXPECT_TRUE(trade->items().empty());
        // The window's index and the list's selection must both be dropped, or the refused basket
        // would still look chosen.
        EXPECT_EQ(trade->currentBasketIndex(), -1);
        EXPECT_EQ(basketList()->currentIndex(), -1);
        EXPECT_EQ(label("labelPosCountValue"), "-");
    }
}

TEST_F(BasketTradeTest, APressOnTheListReloadsItAndKeepsTheChoice)
{
    chooseBasket(QStringLiteral("多空对冲篮子"));
    ASSERT_EQ(trade->currentBasketIndex(), 1);
    QFile file(baskets.file(CBasketKeeper::FILE_NAME));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The shipped baskets are read and edited as raw bytes, because the text is GBK and not UTF-8.
    QByteArray defaults;
    {
        QFile shipped(testkit::sourceDir() + "/resources/Data/TZBasketDefault.txt");
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        defaults = shipped.readAll();
    }
    // Puts a sixth basket with one item in front of the closing line and raises its totals from 5
    // and 46 to 6 and 47.
    defaults.replace("END\t5\t46", win32::toGbk(QStringLiteral("BASKET\t6\t0\t新篮子\nITEM\t600000\t1\t100\t100\t-1\t浦发银行\n"
                                                               "END\t6\t47")));
    file.write(defaults);
    file.close();
    ASSERT_EQ(TZMGR_Init(), 0);

    // The press makes the window load the list again and also opens the popup, which is closed so
    // that it does not stay over the window.
    QTest::mouseClick(basketList(), Qt::LeftButton);
    basketList()->hidePopup();
    EXPECT_EQ(basketList()->count(), 6);
    // The new basket was added at the end, so the chosen one keeps index 1 and its six items.
    EXPECT_EQ(basketList()->currentIndex(), 1);
    EXPECT_EQ(basketList()->currentText(), "多空对冲篮子");
    EXPECT_EQ(trade->currentBasketIndex(), 1);
    EXPECT_EQ(trade->items().size(), 6u);
}

TEST_F(BasketTradeTest, ChangedBasketsDropTheChoiceOfTheManagersBasket)
{
    chooseBasket(QStringLiteral("沪深样本三十"));
    ASSERT_EQ(trade->currentBasketIndex(), 0);
    // The results are checked without pumping, so the window has to drop everything while it
    // handles the message.
    EXPECT_EQ(send(WM_COMB_BASKETS_CHANGED), 1);
    EXPECT_EQ(basketList()->count(), 0);
    EXPECT_EQ(trade->currentBasketIndex(), -1);
    EXPECT_TRUE(trade->items().empty());
    EXPECT_EQ(label("labelEntrustMoneyValue"), "-");
}

TEST_F(BasketTradeTest, BackToEtfEntryBuyAndSellAreOfferedWithBuyChosen)
{
    chooseBasket(QStringLiteral("多空对冲篮子"));
    ASSERT_EQ(tradeButton(), "委托");
    // Starts from a basket with its own directions, the state in which the direction list was
    // locked and held one entry.
    child<QCheckBox>("checkSelfBasket")->setChecked(false);
    EXPECT_TRUE(directions()->isEnabled());
    QStringList offered;
    for (int i = 0; i < directions()->count(); ++i)
        offered << directions()->itemText(i);
    EXPECT_EQ(offered, (QStringList{"买入", "卖出"}));
    EXPECT_EQ(directions()->currentText(), "买入");
    EXPECT_EQ(tradeButton(), "买入");
    EXPECT_TRUE(codeField()->isVisible());
    EXPECT_FALSE(basketList()->isVisible());

    // a window-defined basket follows the window's direction, and so does its button
    chooseBasket(QStringLiteral("沪深样本三十"));
    // Index 1 is sell; the change must reach the button and every item already loaded.
    directions()->setCurrentIndex(1);
    EXPECT_EQ(tradeButton(), "卖出");
    for (const BasketItemRecord& record : trade->items())
        EXPECT_EQ(+record.direction, 2);
    // The whole style text is compared, so a change to the font of the green sell button fails
    // here too.
    EXPECT_EQ(child<QPushButton>("btnTrade")->styleSheet(), "color:rgb(107,194,53);font: bold 22px;");
}

TEST_F(BasketTradeTest, ActivatingAPositionEmptiesTheWindowAndUnchecksTheSwitches)
{
    typeEtf("510300");
    // The switches are turned on first, so that finding them off later is an effect of the
    // activation.
    for (const char* name : {"checkUseSave", "checkHighLimitUnSell", "checkLowLimitUnBuy"})
        child<QCheckBox>(name)->setChecked(true);
    // Only the id is filled in; all other fields stay zero.
    ArbPositionRecord record;
    std::memset(&record, 0, sizeof record);
    std::strcpy(record.id, "00000001");
    // The message is posted and takes effect only when the events are processed on the next line.
    CombModule::postRecordCopy(WM_COMB_POS_ACTIVATED, record);
    testkit::processEvents();
    EXPECT_EQ(codeField()->text(), "");
    EXPECT_TRUE(trade->items().empty());
    EXPECT_EQ(label("labelEntrustMoneyValue"), "-");
    for (const char* name : {"checkUseSave", "checkHighLimitUnSell", "checkLowLimitUnBuy"})
        EXPECT_FALSE(child<QCheckBox>(name)->isChecked()) << name;
    EXPECT_EQ(samples->model()->rowCount(), 0);
}

TEST_F(BasketTradeTest, TheSamplesOfAnEtfFollowTheSimulatedMarket)
{
    typeEtf("510300");
    refreshTick();
    testkit::processEvents();
    ASSERT_EQ(samples->model()->rowCount(), 20);
    int row = -1;
    // Searches the code column and stops at the first hit; row stays -1 if 601318 is not listed.
    for (int i = 0; i < 20 && row < 0; ++i)
        row = samples->tableView()->model()->index(i, 2).data().toString() == "601318" ? i : -1;
    ASSERT_GE(row, 0);
    sim::Instrument instrument;
    ASSERT_TRUE(sim::SimExchange::instance().findInstrument("601318", 1, instrument));
    ASSERT_TRUE(sim::SimExchange::instance().holdPrice("601318", 1, true));
    const std::int64_t price = instrument.prevClose + 5000;   // half a yuan above the close
    ASSERT_TRUE(sim::SimExchange::instance().forcePrice("601318", 1, price));
    // A previous close of 100000, for example, gives a price of 105000 and the text "10.50".
    const QString expected = QString::number(price / 10000.0, 'f', 2);
    // Each try sends a refresh before it reads column 7, because the samples tab gets new prices
    // through the trade window's refresh.
    EXPECT_TRUE(pumpUntil([&] {
        refreshTick();
        testkit::processEvents();
        return samples->tableView()->model()->index(row, 7).data().toString() == expected;
    }));
}

TEST_F(BasketTradeTest, ImportedItemsArePricedAndPublishedLikeABasketsItems)
{
    BasketItemRecord imported;
    std::memset(&imported, 0, sizeof imported);
    imported.takePart = 1;
    std::strcpy(imported.code, "600000");
    imported.sampleQuantity = 250;
    imported.direction = 1;
    // The second argument is the number of samples the import skipped. The count label adds it to
    // the one item and reads 3.
    trade->takeImportedItems({imported}, 2);
    EXPECT_EQ(trade->currentBasketIndex(), TZ_BasketTrade::kImportedBasket);
    ASSERT_TRUE(pumpUntil([this] { return label("labelPosCountValue") == "3"; }));
    // The 250 shares of one copy are rounded up to 300, as for any buy.
    EXPECT_EQ(+trade->items()[0].orderQuantity, 300);
    EXPECT_GT(+trade->items()[0].orderPrice, 0);
    EXPECT_EQ(codesOf(samples->samples()), QStringList{"600000"});
}

using BasketTradeBeforeTheMarket = BasketTradeWorld;

// the window is made before the market server logs in
TEST_F(BasketTradeBeforeTheMarket, EveryEtfCodeIsRefusedUntilTheCodeTableArrived)
{
    // The window is opened directly, not through openModule, which would log the market in first
    // and hide the case tested here.
    open();
    trade = static_cast<TZ_BasketTrade*>(window->lowerArea()->tradeArea()->tab(0));
    {
        LibraryBoxAnswerer answerer;
        codeField()->setText("510300");
        EXPECT_EQ(answerer.texts, QStringList{"请输入正确的篮子代码！"});
        EXPECT_EQ(codeField()->text(), "");
    }
    logInMarket();
    // Logging in does not by itself make the window accept codes in this test: its code table
    // timer is fired by hand, after which the same code loads its 20 items.
    QTimerEvent tick(trade->codeTableTimerId());
    QCoreApplication::sendEvent(trade, &tick);
    LibraryBoxAnswerer answerer;
    codeField()->setText("510300");
    EXPECT_TRUE(answerer.texts.isEmpty());
    EXPECT_EQ(trade->items().size(), 20u);
}
