/*
 * Drives the pre-placed order dialog through its widgets and checks the form, the market board,
 * the order store and the signals and messages that result. Typing the sixth code digit loads the
 * security and points the board at it; a board click then puts a price into the price box that
 * last had the focus. Saving and opening an order move values between form and store. Order
 * matters: a code is typed only after a new order is started, the board must show that code before
 * its prices are read, and the box handler must exist before a box opens.
 */
#include "ui_TZDialog_PrePay.h"   // the form the fixture reads (autouic finds it here)
#include "deskwidgets/market/ListRow.h"
#include "deskwidgets/record/TcTableView.h"
#include "equitydesk/preplaced/CTZWnd_QueryPrePay.h"
#include "equitydesk/tests/PrePayEntryFixture.h"
#include <QListWidget>
#include <QPushButton>
#include <utility>
#include <vector>

namespace {

class PrePayDialogTest : public PrePayEntryFixture
{
protected:
    // The base SetUp runs first because the connection needs its dialog. With the dialog as
    // context object too, the connection ends when the dialog is destroyed.
    void SetUp() override
    {
        PrePayEntryFixture::SetUp();
        QObject::connect(dialog.get(), &TZDialog_PrePay::MarketAnslysisSignal, dialog.get(),
                         [this](int market, const char* code) { chart.emplace_back(market, QString::fromLatin1(code)); });
    }

    TZQBiz_QMarketBoard* board() const { return f()->widgetMarketBoard; }
    const CTZDCM_struStockMarketData* boardSnapshot() const
    {
        // The pointer is fetched again on each call. Tests that compare a price copy it into a
        // local before the click, so the expected number stays fixed afterwards.
        return reinterpret_cast<const CTZDCM_struStockMarketData*>(board()->currentSnapshotData());
    }
    // Until the board shows the code with its book.
    bool boardShows(const char* code)
    {
        // The code alone is not enough, since it can match before any prices have arrived; a first
        // ask above 0 shows that the book is there.
        return advanceUntil([&] {
            return std::strcmp(boardSnapshot()->code, code) == 0 && boardSnapshot()->askPrice[0] > 0;
        });
    }
    void clickBoardRow(const QString& word)
    {
        // Any word that does not start with 卖 is looked up in the buy list. The row is found by
        // its label, not its index, so the order of the rows does not matter.
        QListWidget* list = word.startsWith(QStringLiteral("卖")) ? board()->listWidget_Sell : board()->listWidget_Buy;
        for (int i = 0; i < list->count(); ++i) {
            auto* row = qobject_cast<ListRow*>(list->itemWidget(list->item(i)));
            if (row && row->typeLabel->text().trimmed() == word) {
                // An item view takes its mouse events on the viewport, and visualItemRect is in
                // viewport coordinates, so the centre of the row can be used directly.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
                return;
            }
        }
        // Reached only when no row matched. The failure is not fatal, so the calling test goes on
        // without a click.
        ADD_FAILURE() << "no board row " << word.toStdString();
    }
    // The widget gets the keyboard focus and the 100 ms tracking turn runs.
    void focusOn(QWidget* widget)
    {
        // trackFocus is called directly, so no test has to wait for the timer. If the focus
        // assertion fails, only this helper returns: the turn is skipped and the calling test goes
        // on.
        widget->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), widget);
        dialog->trackFocus();
    }

    std::vector<std::pair<int, QString>> chart;   // MarketAnslysisSignal, in order
};

TEST_F(PrePayDialogTest, StartsIdleWithOnlyTheNewOrderButton)
{
    EXPECT_TRUE(isIdle());
    EXPECT_TRUE(f()->btnNewPrePay->isEnabled());
    // The two widgets have different classes, so both are cast to QWidget* to give the initializer
    // list one element type.
    for (QWidget* leg2 : {static_cast<QWidget*>(f()->cmbPriceCalculation_Pre), static_cast<QWidget*>(f()->iSpinEntrustAmount_Pre)})
        EXPECT_FALSE(leg2->isEnabled());
    EXPECT_EQ(f()->cmbFloatType->count(), 14);
    // An index of -1 means that no price level is chosen; later tests look for the same value
    // after a typed or clicked price has dropped the level.
    EXPECT_EQ(f()->cmbFloatType->currentIndex(), -1);
    EXPECT_EQ(f()->cmbPriceCalculation->count(), 5);
    EXPECT_EQ(board()->levels(), 5);

    QTest::mouseClick(f()->btnNewPrePay, Qt::LeftButton);
    EXPECT_FALSE(dialog->currentOrderNumber().isEmpty());
    EXPECT_EQ(f()->labelPrePayNumber->text(), dialog->currentOrderNumber());
    EXPECT_TRUE(f()->editStockCode->isEnabled());
    EXPECT_TRUE(f()->btnPreCast->isEnabled());
    EXPECT_FALSE(f()->btnModification->isEnabled());
    EXPECT_TRUE(f()->dSpinTriggerPrice->isEnabled());
    EXPECT_FALSE(f()->dSpinTriggerPrice_Pre->isEnabled());
    // The second leg's inputs follow this check box both ways, so it is set and then cleared, and
    // the trigger price must lock again.
    f()->checkMakeBargainTrigger->setChecked(true);
    EXPECT_TRUE(f()->dSpinTriggerPrice_Pre->isEnabled());
    EXPECT_TRUE(f()->iSpinEntrustAmount_Pre->isEnabled());
    f()->checkMakeBargainTrigger->setChecked(false);
    EXPECT_FALSE(f()->dSpinTriggerPrice_Pre->isEnabled());
}

TEST_F(PrePayDialogTest, ALetterAfterFiveDigitsIsRemovedWithTheDigitsOnlyBox)
{
    QTest::mouseClick(f()->btnNewPrePay, Qt::LeftButton);
    QTest::keyClicks(f()->editStockCode, QStringLiteral("60000"));
    {
        // The block destroys this BoxAnswers before the second one is built, so the two never
        // overlap and each count belongs to one key press.
        BoxAnswers boxes({});
        QTest::keyClick(f()->editStockCode, Qt::Key_A);
        ASSERT_EQ(boxes.opened(), 1);
        EXPECT_EQ(boxes.texts.front(), QStringLiteral("你只能在此键入数字!"));
        EXPECT_EQ(boxes.widths.front(), 250);
        EXPECT_EQ(f()->editStockCode->text(), QStringLiteral("60000"));
    }

    // a letter typed between digits takes no digit with it
    f()->editStockCode->setCursorPosition(2);
    // With the cursor at 2 the X makes 60X000. Cutting off the last character would leave 60X00,
    // so the unchanged 60000 proves that the letter itself was removed.
    BoxAnswers again({});
    QTest::keyClick(f()->editStockCode, Qt::Key_X);
    EXPECT_EQ(again.opened(), 1);
    EXPECT_EQ(f()->editStockCode->text(), QStringLiteral("60000"));
}

TEST_F(PrePayDialogTest, FiveDigitsKeepTheFormClearedAndTheSixthFillsNamePriceTypesAndBoard)
{
    QTest::mouseClick(f()->btnNewPrePay, Qt::LeftButton);
    // Drops whatever the new order click emitted, so the entries checked below come from the
    // typing.
    chart.clear();
    QTest::keyClicks(f()->editStockCode, QStringLiteral("60000"));
    EXPECT_TRUE(f()->labelStockName->text().isEmpty());
    EXPECT_TRUE(dialog->currentCode().isEmpty());
    EXPECT_EQ(f()->cmbPriceType->count(), 6) << "the list of no market";
    EXPECT_STREQ(board()->boardCodeText(), "");
    EXPECT_TRUE(f()->dSpinEntrustPrice->text().isEmpty());
    ASSERT_FALSE(chart.empty());
    // A null and an empty QString compare equal, so this holds for either form of the missing
    // code.
    EXPECT_EQ(chart.back(), std::make_pair(-1, QString()));

    // The name, the price types and the chart signal are checked straight after the key press, so
    // they must be filled in during it. Only the book may come later, which is why boardShows
    // waits.
    QTest::keyClick(f()->editStockCode, Qt::Key_0);
    EXPECT_EQ(f()->labelStockName->text(), QStringLiteral("浦发银行"));
    EXPECT_EQ(dialog->currentMarket(), 1);
    ASSERT_EQ(f()->cmbPriceType->count(), 3);
    EXPECT_EQ(f()->cmbPriceType->itemText(1), QStringLiteral("最优五档剩余撤销"));
    EXPECT_EQ(f()->cmbPriceType_Pre->count(), 3);
    EXPECT_STREQ(board()->boardCodeText(), "600000");
    EXPECT_EQ(board()->boardMarketValue(), 1);
    EXPECT_EQ(chart.back(), std::make_pair(1, QStringLiteral("600000")));
    EXPECT_TRUE(boardShows("600000"));

    // a STAR share brings its own list
    f()->editStockCode->clear();
    // The old code is cleared first, otherwise the new digits would be added to the six already
    // there.
    QTest::keyClicks(f()->editStockCode, QStringLiteral("688001"));
    EXPECT_EQ(dialog->currentSecurityType(), 21);
    // Six is also the count without a market, so the number alone would not prove the switch; the
    // text of the last entry is checked as well.
    EXPECT_EQ(f()->cmbPriceType->count(), 6);
    EXPECT_EQ(f()->cmbPriceType->itemText(5), QStringLiteral("盘后固定价"));
}

TEST_F(PrePayDialogTest, AnUnknownOrIndexCodeIsRefusedAndTheSecurityCleared)
{
    for (const char* code : {"123456", "000300"}) {   // nothing, an index
        SCOPED_TRACE(code);
        QTest::mouseClick(f()->btnNewPrePay, Qt::LeftButton);
        // Built before the typing, because the box opens during the sixth key press.
        BoxAnswers boxes({});
        QTest::keyClicks(f()->editStockCode, QString::fromLatin1(code));
        ASSERT_EQ(boxes.opened(), 1);
        EXPECT_EQ(boxes.texts.front(), QStringLiteral("请输入正确的证券代码！"));
        EXPECT_TRUE(f()->labelStockName->text().isEmpty());
        // The refused code stays in the edit and is fully selected, so the next typed digit
        // replaces it.
        EXPECT_EQ(f()->editStockCode->selectedText(), QString::fromLatin1(code));
        EXPECT_EQ(dialog->focusWidget(), f()->editStockCode);
    }
}

TEST_F(PrePayDialogTest, ABoardClickGoesIntoThePriceBoxUsedLast)
{
    newOrderFor("600000");
    ASSERT_TRUE(boardShows("600000"));
    // A level is followed at the start so that the board click below has something to drop: a
    // clicked price must end the following.
    f()->cmbFloatType->setCurrentIndex(f()->cmbFloatType->findText(QStringLiteral("最新价")));
    ASSERT_TRUE(dialog->followsLevel(0));

    focusOn(f()->dSpinEntrustPrice);
    // The remembered box is a number: 1 is the order price of leg 1, 3 the order price of leg 2,
    // and -1 means that a board click has no target.
    EXPECT_EQ(dialog->lastFocusedPriceBox(), 1);
    const std::uint32_t ask1 = boardSnapshot()->askPrice[0];
    clickBoardRow(QStringLiteral("卖一"));
    EXPECT_EQ(f()->cmbFloatType->currentIndex(), -1);
    EXPECT_FALSE(dialog->followsLevel(0));
    // Board prices are integers in units of 1/10000, so a raw 105000 must arrive in the box as
    // 10.50.
    EXPECT_DOUBLE_EQ(f()->dSpinEntrustPrice->value(), ask1 / 10000.0);
    EXPECT_EQ(f()->dSpinEntrustPrice->text(), QString::number(ask1 / 10000.0, 'f', 2));

    // the trigger boxes of both legs
    focusOn(f()->dSpinTriggerPrice);
    const std::uint32_t bid1 = boardSnapshot()->bidPrice[0];
    clickBoardRow(QStringLiteral("买一"));
    EXPECT_DOUBLE_EQ(f()->dSpinTriggerPrice->value(), bid1 / 10000.0);
    // Leg 2 is disabled until this box is checked, and a disabled widget cannot take the focus
    // that the next step needs.
    f()->checkMakeBargainTrigger->setChecked(true);
    focusOn(f()->dSpinEntrustPrice_Pre);
    EXPECT_EQ(dialog->lastFocusedPriceBox(), 3);
    const std::uint32_t limitUp = boardSnapshot()->limitUp;
    QTest::mouseClick(board()->btnHighLimit, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(f()->dSpinEntrustPrice_Pre->value(), limitUp / 10000.0);

    // the check box leaves the choice as it was; the code edit ends it
    focusOn(f()->checkMakeBargainTrigger);
    EXPECT_EQ(dialog->lastFocusedPriceBox(), 3);
    focusOn(f()->editStockCode);
    EXPECT_EQ(dialog->lastFocusedPriceBox(), -1);
    // Marker values: with no target box, neither the row click nor the limit button may overwrite
    // them.
    f()->dSpinEntrustPrice->setValue(7.77);
    f()->dSpinTriggerPrice->setValue(7.70);
    clickBoardRow(QStringLiteral("卖一"));
    QTest::mouseClick(board()->btnLowLimit, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(f()->dSpinEntrustPrice->value(), 7.77);
    EXPECT_DOUBLE_EQ(f()->dSpinTriggerPrice->value(), 7.70);
}

TEST_F(PrePayDialogTest, TheLimitButtonsChangeNothingForASecurityWhoseLimitsTheBoardDoesNotShow)
{
    newOrderFor("510500");   // a fund: no limit prices on the board
    ASSERT_TRUE(boardShows("510500"));
    focusOn(f()->dSpinEntrustPrice);
    // The box must start empty, otherwise the check after the two limit clicks could not tell
    // "nothing written" from a price that was there before.
    ASSERT_TRUE(f()->dSpinEntrustPrice->text().isEmpty());
    QTest::mouseClick(board()->btnHighLimit, Qt::LeftButton);
    QTest::mouseClick(board()->btnLowLimit, Qt::LeftButton);
    EXPECT_TRUE(f()->dSpinEntrustPrice->text().isEmpty());
    const std::uint32_t ask1 = boardSnapshot()->askPrice[0];
    clickBoardRow(QStringLiteral("卖一"));
    EXPECT_DOUBLE_EQ(f()->dSpinEntrustPrice->value(), ask1 / 10000.0) << "the levels still go in";
    // Three decimals matter for the price shown: a raw 25430 reads 2.543, which two decimals would
    // round to 2.54.
    EXPECT_EQ(dialog->currentPriceDecimals(), 3) << "from the fund's snapshot";
    EXPECT_EQ(f()->dSpinEntrustPrice->decimals(), 3);
}

TEST_F(PrePayDialogTest, AFollowedLevelShowsInTheEmptyPriceBoxAndATypedPriceDropsIt)
{
    newOrderFor("000001");
    f()->cmbFloatType->setCurrentIndex(f()->cmbFloatType->findText(QStringLiteral("最新价")));
    EXPECT_EQ(f()->dSpinEntrustPrice->text(), QStringLiteral("最新价"));
    EXPECT_TRUE(dialog->followsLevel(0));
    // Level numbers are kept per leg, with 0 for leg 1 and 1 for leg 2 as the argument; -1 means
    // that the leg follows nothing.
    EXPECT_EQ(dialog->followedLevel(0), 11);

    f()->dSpinEntrustPrice->setFocus();
    f()->dSpinEntrustPrice->selectAll();
    // Selecting everything first lets the typed text replace the level's name. The level is
    // dropped while the typing is still going on, and that must not reformat the text: 10.5 stays
    // as typed and does not become 10.50.
    QTest::keyClicks(f()->dSpinEntrustPrice, QStringLiteral("10.5"));
    EXPECT_EQ(f()->cmbFloatType->currentIndex(), -1);
    EXPECT_FALSE(dialog->followsLevel(0));
    EXPECT_EQ(dialog->followedLevel(0), -1);
    EXPECT_EQ(f()->dSpinEntrustPrice->text(), QStringLiteral("10.5")) << "every typed digit stays";
    EXPECT_DOUBLE_EQ(f()->dSpinEntrustPrice->value(), 10.5);
    // once the typing ends the level's name is gone: a price of 0 shows as 0
    f()->iSpinEntrustAmount->setFocus();
    f()->dSpinEntrustPrice->setValue(0);
    EXPECT_EQ(f()->dSpinEntrustPrice->text(), QStringLiteral("0.00"));

    // leg 2 follows on its own
    f()->checkMakeBargainTrigger->setChecked(true);
    f()->cmbFloatType_Pre->setCurrentIndex(f()->cmbFloatType_Pre->findText(QStringLiteral("自动盘口")));
    EXPECT_EQ(f()->dSpinEntrustPrice_Pre->text(), QStringLiteral("自动盘口"));
    EXPECT_EQ(dialog->followedLevel(1), 23);
    // Leg 1 dropped its level above, and choosing one for leg 2 must not bring it back.
    EXPECT_FALSE(dialog->followsLevel(0));
}

TEST_F(PrePayDialogTest, AFollowedLevelIsPricedFromTheSnapshotWhenSaved)
{
    newOrderFor("000001");
    PrePayEntryFixture::LegInput leg;
    leg.price = 0;
    fillLeg(0, leg);
    f()->cmbFloatType->setCurrentIndex(f()->cmbFloatType->findText(QStringLiteral("卖①")));
    // Holding the simulated price keeps the ask from moving between the read below and the save,
    // which would make the comparison fail by chance.
    sim::SimExchange::instance().holdPrice("000001", 0, true);
    const std::uint32_t ask1 = snapshot()->askPrice[0];
    BoxAnswers boxes({});
    clickSave();
    // No box may open during the save. If one does, its text goes into the failure message and
    // shows why.
    ASSERT_EQ(boxes.opened(), 0) << boxes.texts.join('|').toStdString();
    ASSERT_EQ(store->GetPrePayCount(), 1);
    EXPECT_DOUBLE_EQ(store->GetPrePayItem(0)->orderPrice1, ask1 / 10000.0);
    // 0 is a real level here, the first ask, and must not be confused with "no level", which is
    // -1.
    EXPECT_EQ(store->GetPrePayItem(0)->priceLevel1, 0);
}

TEST_F(PrePayDialogTest, OpeningAnOrderWithLeg1TriggeredLeavesOnlyLeg2Editable)
{
    TZ_struPrePay record = prePayRecord("261228_3", "000001", 0, 10.50, 3, true);
    store->AddPrePayData(record);
    // The state is set before the order is opened, because it decides which leg the form locks:
    // leg 1 has already been sent, so only leg 2 can still change.
    store->SetPrePayState(0, 0, PREPAY_ENTRUSTED);
    openForChange(0);

    EXPECT_EQ(dialog->currentOrderNumber(), QStringLiteral("261228_3"));
    EXPECT_EQ(f()->labelPrePayNumber->text(), QStringLiteral("261228_3"));
    EXPECT_EQ(f()->editStockCode->text(), QStringLiteral("000001"));
    EXPECT_FALSE(f()->editStockCode->isEnabled());
    EXPECT_EQ(f()->labelStockName->text(), QStringLiteral("平安银行"));
    for (QWidget* leg1 : std::initializer_list<QWidget*>{f()->cmbPriceCalculation, f()->dSpinTriggerPrice,
                                                          f()->cmbEntrustType, f()->cmbPriceType, f()->dSpinEntrustPrice,
                                                          f()->cmbFloatType, f()->iSpinEntrustAmount})
        EXPECT_FALSE(leg1->isEnabled()) << leg1->objectName().toStdString();
    for (QWidget* leg2 : std::initializer_list<QWidget*>{f()->cmbPriceCalculation_Pre, f()->dSpinTriggerPrice_Pre,
                                                          f()->cmbEntrustType_Pre, f()->cmbPriceType_Pre,
                                                          f()->dSpinEntrustPrice_Pre, f()->cmbFloatType_Pre,
                                                          f()->iSpinEntrustAmount_Pre})
        EXPECT_TRUE(leg2->isEnabled()) << leg2->objectName().toStdString();
    EXPECT_TRUE(f()->checkMakeBargainTrigger->isChecked());
    EXPECT_TRUE(f()->checkMakeBargainTrigger->isEnabled());
    EXPECT_FALSE(f()->btnPreCast->isEnabled());
    EXPECT_TRUE(f()->btnModification->isEnabled());
    // the stored values are shown
    EXPECT_EQ(f()->cmbPriceCalculation->currentIndex(), 3);
    EXPECT_DOUBLE_EQ(f()->dSpinTriggerPrice->value(), 10.50);
    EXPECT_DOUBLE_EQ(f()->dSpinEntrustPrice->value(), 10.00);
    EXPECT_EQ(f()->iSpinEntrustAmount->value(), 100);
    EXPECT_EQ(f()->cmbEntrustType_Pre->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(f()->dSpinTriggerPrice_Pre->value(), 11.00);
    EXPECT_DOUBLE_EQ(f()->dSpinEntrustPrice_Pre->value(), 11.00);
    EXPECT_EQ(f()->cmbPriceType_Pre->currentText(), QStringLiteral("限价委托"));
    EXPECT_EQ(mainWindow.count(equitydesk::WM_SHOW_PREPLACED_ORDERS), 1) << "the main window shows the pre-placed tabs";

    // a market price type of a stored leg: no price to change
    store->GetPrePayItem(0)->priceType2 = 2;
    openForChange(0);
    EXPECT_EQ(f()->cmbPriceType_Pre->currentText(), QStringLiteral("对手最优价格"));
    EXPECT_FALSE(f()->dSpinEntrustPrice_Pre->isEnabled());
    EXPECT_FALSE(f()->cmbFloatType_Pre->isEnabled());
    EXPECT_TRUE(f()->dSpinEntrustPrice_Pre->text().isEmpty());
}

TEST_F(PrePayDialogTest, AnEditForANumberTheStoreDoesNotHoldChangesNothing)
{
    TZ_struPrePay record = prePayRecord("261228_9", "000001", 0, 10.50);
    auto* copy = new TZ_struPrePay(record);   // freed by the dialog, handled or not
    // The message is posted, not sent, so the dialog handles it only when processEvents runs. The
    // record lives on the heap because it has to last until then.
    ASSERT_TRUE(PostMessage(win32::handleOf(dialog.get()), equitydesk::WM_PREPLACED_EDIT, WPARAM(copy), 0));
    testkit::processEvents();
    EXPECT_TRUE(isIdle());
    EXPECT_EQ(mainWindow.count(equitydesk::WM_SHOW_PREPLACED_ORDERS), 0);
}

TEST_F(PrePayDialogTest, DeletingTheOrderShownReturnsTheDialogToIdleAndDeletingAnotherDoesNot)
{
    TZ_struPrePay shown = prePayRecord("261228_1", "000001", 0, 10.50);
    store->AddPrePayData(shown);
    TZ_struPrePay other = prePayRecord("261228_2", "600000", 1, 7.50);
    store->AddPrePayData(other);
    CTZWnd_QueryPrePay view;
    // With the timers stopped the rows change only when the test calls refreshRows, so the row
    // counts and selections are predictable.
    view.stopTimers();
    view.setPrePayManager(store.get(), win32::handleOf(dialog.get()));
    view.refreshRows();
    QAbstractItemModel* rows = view.table()->model();
    ASSERT_EQ(rows->rowCount(), 2);
    // Looks the order up by the number in column 2 instead of relying on a row position. If no row
    // matches, the current selection stays as it was.
    const auto select = [&](const QString& number) {
        for (int r = 0; r < rows->rowCount(); ++r) {
            if (rows->index(r, 2).data().toString() == number)
                view.table()->setCurrentIndex(rows->index(r, 2));
        }
    };
    openForChange(0);
    ASSERT_EQ(dialog->currentOrderNumber(), QStringLiteral("261228_1"));

    select(QStringLiteral("261228_2"));
    // Lives until the end of the test, so its yes answers serve the two single deletes and the
    // delete of all orders.
    BoxAnswers yes({true, true, true});
    view.deleteSelectedOrder();
    // The deleted order has to leave the model before the next selection, and with the timers
    // stopped nothing else updates the rows.
    view.refreshRows();
    ASSERT_EQ(store->GetPrePayCount(), 1);
    EXPECT_EQ(dialog->currentOrderNumber(), QStringLiteral("261228_1"));
    EXPECT_TRUE(f()->btnModification->isEnabled()) << "still changing its own order";

    select(QStringLiteral("261228_1"));
    view.deleteSelectedOrder();
    ASSERT_EQ(store->GetPrePayCount(), 0);
    EXPECT_TRUE(isIdle());
    EXPECT_TRUE(f()->labelStockName->text().isEmpty());
    EXPECT_FALSE(f()->dSpinEntrustPrice->isEnabled()) << "no price input left open";

    // "全部删除" ends a new order too
    newOrderFor("000001", false);
    // The store was just found empty, so this also shows that the dialog leaves a new, unsaved
    // order when there is no stored row to delete.
    view.deleteAllOrders();
    testkit::processEvents();
    EXPECT_TRUE(isIdle());
}

TEST_F(PrePayDialogTest, PriceTypeTexts)
{
    // The numbers have a gap, with 13 following 7. Values without a type, such as 0, 8 and -1,
    // must give an empty text and not a neighbour's name.
    const std::pair<int, const char*> names[] = {
        {1, "限价委托"}, {2, "对手最优价格"}, {3, "本方最优价格"}, {4, "即时成交剩余撤销"}, {5, "最优五档剩余撤销"},
        {6, "全额成交或撤销"}, {7, "最优五档剩余转限"}, {13, "盘后固定价"}, {0, ""}, {8, ""}, {-1, ""},
    };
    for (const auto& n : names)
        EXPECT_EQ(TZDialog_PrePay::priceTypeText(n.first), QString::fromUtf8(n.second)) << n.first;
}

} // namespace
