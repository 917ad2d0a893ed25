/*
 * Drives the quick order dialog on the simulated market and broker and checks what its form shows
 * after codes, prices, clicks, keys and settings changes. Most tests log in, build a dialog, type
 * a code and wait for the snapshot, then compare widgets with the dialog's data object, whose
 * records some of them overwrite to get known numbers. Where a message box may come up, a
 * BoxAnswerer has to exist beforehand: it closes the box from a timer and keeps the text for the
 * checks. The hot keys and the settings file outlive a single dialog, so the tests that use them
 * set them up before building one.
 */
#include "EntryTestSupport.h"
#include "deskwidgets/market/TZQBiz_QMarketBoard.h"
#include "equitydesk/EquityDeskValues.h"
#include "equitydesk/entry/TZDialog_NormalTrade.h"
#include "include/WindowMessageIds.h"
#include "platform/tradehub/FundAnswerRecords.h"
#include "platform/win32/WindowMessages.h"
#include <QCheckBox>
#include <QPushButton>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>
#include <QTimerEvent>
#include <gtest/gtest.h>

namespace {

using namespace entrytest;

class QuickOrderEntryTest : public EntryDialogFixture
{
protected:
    // Gives a dialog that is neither shown nor given a code, so a test decides itself when to wait
    // for holdings, show the window or type.
    std::unique_ptr<TZDialog_NormalTrade> makeDialog()
    {
        auto dialog = std::make_unique<TZDialog_NormalTrade>();
        return dialog;
    }
};

TEST_F(QuickOrderEntryTest, StartsWithAnEmptyFormOfTheAccount)
{
    // The login comes before the dialog, because the account number is checked straight after
    // construction, without waiting.
    loginAll();
    auto dialog = makeDialog();
    TZ_QOrderEntryForm& ui = dialog->form();
    EXPECT_EQ(dialog->objectName(), QStringLiteral("TZDialog_NormalTrade"));
    EXPECT_EQ(dialog->maximumWidth(), 500);
    EXPECT_EQ(ui.labelFundAccountValue->text(), QStringLiteral("880001"));
    EXPECT_EQ(ui.editStockCode->maxLength(), 6);
    EXPECT_EQ(ui.cmbPriceType->currentText(), QStringLiteral("限价委托"));
    // No level is chosen at the start: -1 is the combo box's value for no selection, although 14
    // levels are listed.
    EXPECT_EQ(ui.cmbFloatType->currentIndex(), -1);
    EXPECT_EQ(ui.cmbFloatType->count(), 14);
    EXPECT_EQ(ui.btnCanBuy->text(), QStringLiteral("可买：-"));
    EXPECT_EQ(ui.btnCanSell->text(), QStringLiteral("可卖：-"));
    EXPECT_EQ(ui.btnHold->text(), QStringLiteral("持仓：-"));
    EXPECT_EQ(ui.labelHoldCostValue->text(), QStringLiteral("持仓成本价：-"));
    EXPECT_TRUE(ui.btnEtfListInfo->isHidden());
    EXPECT_FALSE(ui.checkFastKey->isChecked());
    EXPECT_EQ(ui.iSpinEntrustAmount->singleStep(), 100);
    EXPECT_EQ(ui.widgetMarketBoard->size(), QSize(210, 370));
    EXPECT_EQ(dialog->maxOrderQuantityValue(), 1000000);
}

TEST_F(QuickOrderEntryTest, CodeEntryShowsTheSecurityAndALetterResetsTheForm)
{
    loginAll();
    auto dialog = makeDialog();
    TZ_QOrderEntryForm& ui = dialog->form();
    std::vector<std::pair<int, std::string>> chart;
    // Connected before the first code is typed, so that no signal is missed. The string is copied,
    // as the pointer may not outlive the call.
    QObject::connect(dialog.get(), &TZ_QOrderEntryBase::MarketAnslysisSignal,
                     [&](int market, const char* code) { chart.emplace_back(market, code); });
    // The boxes are modal and come up inside setText. Without the answerer the call would wait for
    // a user.
    BoxAnswerer boxes;

    enter(*dialog, "600000");
    EXPECT_EQ(ui.labelStockName->text(), QStringLiteral("浦发银行"));
    ASSERT_FALSE(chart.empty());
    EXPECT_EQ(chart.back(), std::make_pair(1, std::string("600000")));
    EXPECT_STREQ(ui.widgetMarketBoard->boardCodeText(), "600000");
    ASSERT_TRUE(waitForSnapshot(*dialog));
    const CTZDCM_struStockMarketData* snapshot = snapshotRecord(*dialog);
    // A last price of 0 means there has been no trade yet, and the previous close is expected
    // instead. Both are in ten-thousandths, hence the division below.
    const std::uint32_t expected = snapshot->last ? snapshot->last : snapshot->preClose;
    EXPECT_NEAR(ui.dSpinEntrustPrice->value(), expected / 10000.0, 0.001) << "the price is filled once";

    // The letter is dropped and five digits remain, which is no complete code. The form therefore
    // falls back to its empty state instead of keeping 600000.
    ui.editStockCode->setText(QStringLiteral("60000a"));
    EXPECT_EQ(ui.editStockCode->text(), QStringLiteral("60000"));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("你只能在此键入数字!")));
    EXPECT_EQ(boxes.titles[0], QStringLiteral("提示"));
    EXPECT_TRUE(ui.labelStockName->text().isEmpty()) << "the quick form's reset clears the name";
    EXPECT_TRUE(dialog->dataObject()->code.isEmpty());
    EXPECT_EQ(dialog->dataObject()->market, -1);
    EXPECT_EQ(ui.btnCanBuy->text(), QStringLiteral("可买：-"));
    // Market -1 with an empty code tells the listeners that no security is chosen any more.
    EXPECT_EQ(chart.back(), std::make_pair(-1, std::string()));

    // Six digits are complete, so this text passes the digit check and is refused by the code
    // table lookup instead.
    ui.editStockCode->setText(QStringLiteral("999999"));
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_TRUE(boxes.texts[1].contains(QStringLiteral("请输入正确的证券代码!")));
    EXPECT_TRUE(dialog->dataObject()->code.isEmpty());
}

// Right after the login the stock server has no code table yet: a code typed then waits for
// it, and is checked once the server publishes it.
TEST_F(QuickOrderEntryTest, ACodeTypedBeforeTheCodeTableComesIsCheckedWhenItComes)
{
    struct Case
    {
        const char* code;
        const char* name;   // empty: not a security, refused once the table is there
    };
    const Case cases[] = {{"600000", "浦发银行"}, {"999999", ""}};
    // Only login() is used here, because loginAll() also runs the stock server on until it has its
    // code table, which would leave nothing to wait for.
    login();
    std::vector<CTZDCMarketServerInfo> sites = SiteList(TZDCMARKET_STOCK);
    // The server is created but not yet stepped to a connection, so the codes below are typed
    // while the table is still missing.
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites.data(), 3, 0), 0);
    CTZ_DCMarketServer* server = m_real[TZDCMARKET_STOCK];
    ASSERT_NE(server, nullptr);
    std::vector<std::unique_ptr<TZDialog_NormalTrade>> dialogs;
    BoxAnswerer boxes;
    for (const Case& c : cases) {
        dialogs.push_back(makeDialog());
        // Guards the premise of the test: with the table already there, the code would be checked
        // at once and the waiting path would not run.
        ASSERT_FALSE(dialogs.back()->dataObject()->codeTableLoaded()) << "the table came too early";
        enter(*dialogs.back(), c.code);
    }
    // Gives a wrongly early refusal the chance to show its box before the list is compared with an
    // empty one.
    testkit::processEvents();
    EXPECT_EQ(boxes.texts, QStringList()) << "nothing is refused before the table";

    ASSERT_TRUE(StepUntilConnected(server));
    RunFast(server, 4000);
    // the helpers' retry ticks, as their timers give them, until each has its table
    ASSERT_TRUE(advanceUntil([&] {
        bool all = true;
        for (const auto& dialog : dialogs) {
            TZ_QBaseData* data = dialog->dataObject();
            if (data->isRetrying()) {
                // A timer event made by hand with the helper's own timer id runs its retry at
                // once, without waiting for the real interval to pass.
                QTimerEvent retry(data->retryTimerId());
                QCoreApplication::sendEvent(data, &retry);
            }
            // The loop does not stop at the first helper without a table, so each one that is
            // retrying gets its tick in every round.
            all = all && data->codeTableLoaded();
        }
        return all;
    }));
    for (size_t i = 0; i < dialogs.size(); ++i) {
        SCOPED_TRACE(cases[i].code);
        TZ_QOrderEntryForm& ui = dialogs[i]->form();
        if (*cases[i].name) {
            // Having the table is not yet having checked the code, so the test waits until the
            // helper has taken the code over.
            EXPECT_TRUE(advanceUntil([&] { return dialogs[i]->dataObject()->code == cases[i].code; }));
            EXPECT_EQ(ui.labelStockName->text(), QString::fromUtf8(cases[i].name));
            EXPECT_TRUE(waitForSnapshot(*dialogs[i]));
        } else {
            // The refused code is not taken over by the helper, yet the text stays in the field,
            // as the check after this branch shows.
            EXPECT_TRUE(dialogs[i]->dataObject()->code.isEmpty());
        }
        EXPECT_EQ(ui.editStockCode->text(), QString::fromLatin1(cases[i].code));
    }
    EXPECT_TRUE(advanceUntil([&] { return boxes.texts.size() == 1; }));
    EXPECT_TRUE(boxes.any(QStringLiteral("请输入正确的证券代码!")));
    // The condition never holds, so this only lets time run on. A second box for the same code
    // would appear in that span and break the count below.
    advanceUntil([] { return false; }, 200);
    EXPECT_EQ(boxes.texts.size(), 1) << "the unknown code is refused once";
}

TEST_F(QuickOrderEntryTest, OpponentBestDisablesThePriceOnlyOutsideTheStarMarket)
{
    loginAll();
    auto dialog = makeDialog();
    TZ_QOrderEntryForm& ui = dialog->form();
    // One code of each kind goes through the same dialog, so the second pass also shows that the
    // locks of the first do not stay behind.
    for (const char* code : {"000002", "688001"}) {
        enter(*dialog, code);
        const bool star = dialog->dataObject()->isStarMarket();
        EXPECT_EQ(star, std::string(code) == "688001");
        ui.cmbPriceType->setCurrentText(QStringLiteral("对手最优价格"));
        EXPECT_EQ(ui.cmbPriceType->currentText(), QStringLiteral("对手最优价格")) << code;
        EXPECT_EQ(dialog->priceTypeCodeValue(), 2);
        // For 000002 the price and the level list are locked under this price type. For 688001
        // both stay open.
        EXPECT_EQ(ui.dSpinEntrustPrice->isEnabled(), star) << code;
        EXPECT_EQ(ui.cmbFloatType->isEnabled(), star) << code;
        // Returning to the first price type must unlock the price for both codes, and it resets
        // the form for the next pass.
        ui.cmbPriceType->setCurrentIndex(0);
        EXPECT_TRUE(ui.dSpinEntrustPrice->isEnabled());
    }
}

TEST_F(QuickOrderEntryTest, ALevelChoiceShowsItsNameUntilAPriceIsTyped)
{
    loginAll();
    auto dialog = makeDialog();
    TZ_QOrderEntryForm& ui = dialog->form();
    enter(*dialog, "600000");
    ASSERT_TRUE(waitForSnapshot(*dialog));
    // Choosing a level puts its name into the price box in place of a number, so the box reads as
    // the level while its value is 0.
    ui.cmbFloatType->setCurrentText(QStringLiteral("卖①"));
    EXPECT_TRUE(dialog->isLevelPricing());
    EXPECT_EQ(dialog->levelPriceTypeValue(), int(PRICETYPE_ASK1));
    EXPECT_EQ(ui.dSpinEntrustPrice->text(), QStringLiteral("卖①"));
    EXPECT_EQ(ui.dSpinEntrustPrice->value(), 0.0);

    // A price entered by number ends level pricing: the list goes back to no selection and the
    // level type to -1.
    ui.dSpinEntrustPrice->setValue(7.5);
    EXPECT_FALSE(dialog->isLevelPricing());
    EXPECT_EQ(ui.cmbFloatType->currentIndex(), -1);
    EXPECT_EQ(dialog->levelPriceTypeValue(), -1);
    EXPECT_TRUE(ui.dSpinEntrustPrice->text().isEmpty()) << "the dropped level clears the box once";
}

TEST_F(QuickOrderEntryTest, ABoardClickSetsTheLimitPriceAndKeepsTheQuantity)
{
    loginAll();
    auto dialog = makeDialog();
    TZ_QOrderEntryForm& ui = dialog->form();
    enter(*dialog, "000002");
    ASSERT_TRUE(waitForSnapshot(*dialog));
    ui.iSpinEntrustAmount->setValue(300);
    ui.cmbPriceType->setCurrentText(QStringLiteral("对手最优价格"));
    ASSERT_FALSE(ui.dSpinEntrustPrice->isEnabled());
    // A combo box can still be set from code while it is disabled. The click below thus finds both
    // a locked price type and a chosen level that it has to undo.
    ui.cmbFloatType->setCurrentText(QStringLiteral("买①"));

    // Works on a copy, so the price set for the third ask does not change the helper's own record.
    // 79300 in ten-thousandths is the 7.93 expected below.
    CTZDCM_struStockMarketData board = *snapshotRecord(*dialog);
    board.askPrice[2] = 79300;
    emit ui.widgetMarketBoard->ButtonClickedSignal(PRICETYPE(8), &board);   // 卖③
    EXPECT_EQ(ui.cmbPriceType->currentText(), QStringLiteral("限价委托"));
    EXPECT_EQ(dialog->priceTypeCodeValue(), 1);
    EXPECT_TRUE(ui.dSpinEntrustPrice->isEnabled());
    EXPECT_TRUE(ui.cmbFloatType->isEnabled());
    EXPECT_FALSE(dialog->isLevelPricing());
    EXPECT_EQ(ui.cmbFloatType->currentIndex(), -1);
    EXPECT_DOUBLE_EQ(ui.dSpinEntrustPrice->value(), 7.93);
    EXPECT_EQ(ui.iSpinEntrustAmount->value(), 300) << "the quick form keeps the quantity";

    // a board click of a security without a code does nothing but the price type
    ui.dSpinEntrustPrice->setValue(7.2);
    // The handler has to accept a null snapshot. The price was moved to 7.2 first, so a click that
    // still wrote 7.93 would be noticed.
    emit ui.widgetMarketBoard->ButtonClickedSignal(PRICETYPE(8), nullptr);
    EXPECT_DOUBLE_EQ(ui.dSpinEntrustPrice->value(), 7.2);
}

TEST_F(QuickOrderEntryTest, BuyableQuantityFromTheFundsAndTheHoldingButtons)
{
    loginAll();
    auto dialog = makeDialog();
    TZ_QOrderEntryForm& ui = dialog->form();
    ASSERT_TRUE(waitForHoldingsAndFunds(*dialog));
    enter(*dialog, "601318");
    ASSERT_TRUE(waitForSnapshot(*dialog));
    TZ_QBaseData* data = dialog->dataObject();
    // Points into the helper's own array. The changes below go through the array index, because
    // this pointer is const.
    const CTZStockAnsFun0302* held = nullptr;
    for (int i = 0; i < data->m_nHoldDataCount; ++i) {
        if (std::strcmp(data->m_pHoldData[i].code, "601318") == 0)
            held = &data->m_pHoldData[i];
    }
    ASSERT_NE(held, nullptr);
    // the account's holding as the broker answers it, grouped
    data->m_pHoldData[held - data->m_pHoldData].sellable = 1200;
    data->m_pHoldData[held - data->m_pHoldData].holding = 19600;
    // The cost price is in ten-thousandths as well: 412300 is shown as 41.23.
    data->m_pHoldData[held - data->m_pHoldData].costPrice = 412300;
    // The records were changed in place, which announces nothing, so the arrival handler is called
    // by hand to refresh the buttons.
    dialog->onHoldArrived();
    EXPECT_EQ(ui.btnCanSell->text(), QStringLiteral("可卖：1,200"));
    EXPECT_EQ(ui.btnHold->text(), QStringLiteral("持仓：19,600"));
    EXPECT_EQ(ui.labelHoldCostValue->text(), QStringLiteral("持仓成本价：41.23"));

    CTZStockAnsFun0301* fund = nullptr;
    for (int i = 0; i < data->m_nFundDataCount; ++i) {
        if (data->m_pFundData[i].currency == '0')
            fund = &data->m_pFundData[i];
    }
    ASSERT_NE(fund, nullptr);
    // Set before the price, because changing the price is what makes the dialog work the quantity
    // out again: 10000 / 3.33 is 3003, cut down to 3000 in whole hundreds.
    fund->available = 10000.00;
    ui.dSpinEntrustPrice->setValue(3.33);
    EXPECT_EQ(ui.btnCanBuy->text(), QStringLiteral("可买：3,000")) << "3003 rounded down";
    EXPECT_EQ(dialog->buyableQuantity(), 3000);

    // bond units are not rounded
    CTZDCM_struStockMarketData* snapshot = snapshotRecord(*dialog);
    // This kind puts the security into the group traded in units. The handler then has to run for
    // the dialog to notice, after which the same funds and price give 3003 unrounded.
    snapshot->kind = 0x31;
    dialog->onSnapshotArrived();
    EXPECT_TRUE(dialog->isBondUnits());
    ui.dSpinEntrustPrice->setValue(3.33);
    EXPECT_EQ(ui.btnCanBuy->text(), QStringLiteral("可买：3,003"));

    // The click copies the sellable quantity into the box as a plain number, so the button's
    // thousands separator must not come along.
    QTest::mouseClick(ui.btnCanSell, Qt::LeftButton);
    EXPECT_EQ(ui.iSpinEntrustAmount->value(), 1200);
    EXPECT_EQ(ui.iSpinEntrustAmount->text(), QStringLiteral("1200"));

    enter(*dialog, "000002");   // not held
    EXPECT_EQ(ui.btnCanSell->text(), QStringLiteral("可卖：-"));
    // -1 stands for no holding of this code, which the button shows as a dash, and so differs from
    // a holding with 0 sellable.
    EXPECT_EQ(dialog->sellableQuantity(), -1);
    // A quantity is put in first, so the click can be seen to clear the box when there is nothing
    // to sell.
    ui.iSpinEntrustAmount->setValue(500);
    QTest::mouseClick(ui.btnCanSell, Qt::LeftButton);
    EXPECT_TRUE(ui.iSpinEntrustAmount->text().isEmpty());
}

// An ETF's kind is of the group traded in units, but the broker takes its buys in lots only:
// its buyable quantity is whole lots, that of a bond is not rounded.
TEST_F(QuickOrderEntryTest, TheBuyableQuantityOfAnEtfIsWholeLots)
{
    loginAll();
    struct Case
    {
        const char* code;
        bool lots;
    };
    // Three funds and one bond share the unit rule that isBondUnits reports, so that flag alone
    // cannot decide the rounding.
    for (const Case c : {Case{"510050", true}, Case{"159915", true}, Case{"588000", true}, Case{"113050", false}}) {
        SCOPED_TRACE(c.code);
        auto dialog = makeDialog();
        ASSERT_TRUE(waitForHoldingsAndFunds(*dialog));
        enter(*dialog, c.code);
        ASSERT_TRUE(waitForSnapshot(*dialog));
        EXPECT_TRUE(dialog->isBondUnits()) << "the kind's own rule stays";
        TZ_QOrderEntryForm& ui = dialog->form();
        // Collects over the four prices whether any quantity was not a multiple of 100. A bond may
        // hit a whole hundred by chance at one price, so a single odd result is enough.
        bool odd = false;
        for (double price : {2.531, 1.777, 0.913, 117.3}) {
            ui.dSpinEntrustPrice->setValue(price);
            EXPECT_GT(dialog->buyableQuantity(), 0) << price;
            odd |= dialog->buyableQuantity() % 100 != 0;
            if (c.lots) {
                EXPECT_EQ(dialog->buyableQuantity() % 100, 0) << price << ": " << dialog->buyableQuantity();
            }
        }
        // Must be true for the bond and false for the funds, which also catches a bond that is
        // rounded by mistake.
        EXPECT_EQ(odd, !c.lots) << "a bond's quantity is not rounded";
    }
}

TEST_F(QuickOrderEntryTest, EtfCodesLoadTheListOfTheirTradingCode)
{
    loginAll();
    auto dialog = makeDialog();
    TZ_QOrderEntryForm& ui = dialog->form();
    BoxAnswerer boxes;
    // The dialog is shown so that its layout gives the boxes real positions to compare.
    dialog->show();
    testkit::processEvents();
    // Takes the vertical position of the code, price and quantity boxes in the dialog's own
    // coordinates, so moving the window would not matter.
    const auto tops = [&] {
        std::vector<int> out;
        for (QWidget* box : std::initializer_list<QWidget*>{ui.editStockCode, ui.dSpinEntrustPrice, ui.iSpinEntrustAmount})
            out.push_back(box->mapTo(dialog.get(), QPoint()).y());
        return out;
    };
    const std::vector<int> before = tops();
    enter(*dialog, "510050");
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("/").toStdString();
    EXPECT_FALSE(ui.btnEtfListInfo->isHidden());
    // Lets a pending layout run first. Without it the old positions would be compared with
    // themselves.
    testkit::processEvents();
    EXPECT_EQ(tops(), before) << "the list button's line does not move the boxes: a quantity typed next stays a quantity";
    // The trading code 510050 leads to a list kept under another code, 510051.
    EXPECT_EQ(dialog->dataObject()->etfCode, QStringLiteral("510051"));

    // the simulated code table lists no creation/redemption codes: one takes the place of 600004
    TZ_QBaseData* data = dialog->dataObject();
    // IsValidCode gives the row in the code table, or a negative number for an unknown code. The
    // result is used as an index below, hence the checks for at least 0.
    const int fund = data->IsValidCode("510050");
    const int spare = data->IsValidCode("600004");
    ASSERT_GE(fund, 0);
    ASSERT_GE(spare, 0);
    // The whole row is copied and then only the code replaced, so the new entry keeps the fund's
    // other fields. 600004 can no longer be found in this table afterwards.
    data->m_pCodeTable[spare] = data->m_pCodeTable[fund];
    std::strcpy(data->m_pCodeTable[spare].code, "510051");
    enter(*dialog, "510051");
    ASSERT_EQ(data->code, QStringLiteral("510051")) << boxes.texts.join("/").toStdString();
    EXPECT_TRUE(ui.btnEtfListInfo->isHidden()) << "a creation code hides the list button";
    ASSERT_NE(dialog->dataObject()->etfHead, nullptr);
    EXPECT_EQ(dialog->dataObject()->etfCode, QStringLiteral("510051")) << "the list of 510050 was loaded";

    enter(*dialog, "159920");
    EXPECT_FALSE(ui.btnEtfListInfo->isHidden());
    EXPECT_EQ(dialog->dataObject()->etfType, 1);

    // An ordinary share must hide the list button that the fund before it brought up.
    enter(*dialog, "600000");
    EXPECT_TRUE(ui.btnEtfListInfo->isHidden());
}

TEST_F(QuickOrderEntryTest, HotKeysActOnlyWhileSwitchedOnAndShown)
{
    // The file gives the names shown on the four buttons. The key codes to react to are set
    // separately below.
    writeSettings("[HotKey]\nBuy=F10\nSell=F7\nEtfCreate=F8\nEtfRedeem=F9\n");
    loginAll();
    equitydesk::resetHotKeys();
    equitydesk::hotKeyOf(equitydesk::HOTKEY_BUY)->code = Qt::Key_F10;
    equitydesk::hotKeyOf(equitydesk::HOTKEY_BUY)->text = QStringLiteral("F10");
    equitydesk::hotKeyOf(equitydesk::HOTKEY_SELL)->code = Qt::Key_F7;
    // The sell key gets the code of F7 but the name \";\", so a match by name can be told apart
    // from a match by key code.
    equitydesk::hotKeyOf(equitydesk::HOTKEY_SELL)->text = QStringLiteral(";");
    auto dialog = makeDialog();
    TZ_QOrderEntryForm& ui = dialog->form();
    BoxAnswerer boxes;

    // No box may come up here: the dialog is hidden and the switch is off. The two conditions are
    // then lifted one after the other.
    QTest::keyClick(dialog.get(), Qt::Key_F10);
    EXPECT_TRUE(boxes.texts.isEmpty()) << "hidden and switched off";
    showActive(*dialog);
    QTest::keyClick(dialog.get(), Qt::Key_F10);
    EXPECT_TRUE(boxes.texts.isEmpty()) << "switched off";
    EXPECT_EQ(ui.btnBuy->text(), QStringLiteral("买入"));

    QTest::mouseClick(ui.checkFastKey, Qt::LeftButton);
    ASSERT_TRUE(ui.checkFastKey->isChecked());
    EXPECT_EQ(ui.btnBuy->text(), QStringLiteral("买入(F10)"));
    // The caption shows the settings file's F7, not the \";\" set as the key's name above.
    EXPECT_EQ(ui.btnSell->text(), QStringLiteral("卖出(F7)"));
    EXPECT_EQ(ui.btnPurchase->text(), QStringLiteral("申购(F8)"));
    EXPECT_EQ(ui.btnRedeem->text(), QStringLiteral("赎回(F9)"));

    QTest::keyClick(dialog.get(), Qt::Key_F10);
    // With no code entered, the buy action ends in the code warning. One more box is therefore the
    // sign that a hot key has acted, here and below.
    ASSERT_EQ(boxes.texts.size(), 1) << "the buy key ran onBuy without a code";
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("请输入正确的证券代码!")));
    EXPECT_EQ(dialog->focusWidget(), ui.iSpinEntrustAmount) << "the quantity takes the focus";

    // a hot key pressed in the code field acts once, and the field still gets it
    ui.editStockCode->setFocus();
    // The key goes to the child field this time, and the count must rise by one only, even though
    // the dialog sees the key as well.
    QTest::keyClick(ui.editStockCode, Qt::Key_F10);
    EXPECT_EQ(boxes.texts.size(), 2);

    // a punctuation key matches by its name
    QTest::keyClick(dialog.get(), Qt::Key_Semicolon);
    EXPECT_EQ(boxes.texts.size(), 3) << "\";\" is the sell key's name";
    // With Shift the same key is named \":\", which no hot key uses, so the count stays at 3.
    QTest::keyClick(dialog.get(), Qt::Key_Colon, Qt::ShiftModifier);
    EXPECT_EQ(boxes.texts.size(), 3) << "Shift gives \":\"";

    dialog->hide();
    QTest::keyClick(dialog.get(), Qt::Key_F10);
    EXPECT_EQ(boxes.texts.size(), 3) << "hidden";

    QTest::mouseClick(ui.checkFastKey, Qt::LeftButton);
    EXPECT_EQ(ui.btnBuy->text(), QStringLiteral("买入"));
    // The hot keys are shared state outside the dialog, so they are put back for the tests that
    // run later.
    equitydesk::resetHotKeys();
}

TEST_F(QuickOrderEntryTest, TheHotKeySwitchIsKeptAndTheKeysFitTheirButtons)
{
    // The buy key has a long name on purpose, as it gives the widest caption to fit on a button.
    writeSettings("[HotKey]\nBuy=Ctrl+Shift+F10\nSell=F7\nEtfCreate=F8\nEtfRedeem=F9\n");
    loginAll();
    equitydesk::resetHotKeys();
    equitydesk::hotKeyOf(equitydesk::HOTKEY_SELL)->code = Qt::Key_F7;
    equitydesk::hotKeyOf(equitydesk::HOTKEY_SELL)->text = QStringLiteral("F7");
    const auto captionsFit = [](TZ_QOrderEntryForm& form) {
        for (QPushButton* button : {form.btnBuy, form.btnSell, form.btnPurchase, form.btnRedeem}) {
            SCOPED_TRACE(button->objectName().toStdString());
            // Measures the caption in the button's own font and leaves 8 pixels of the width for
            // the frame.
            EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(button->text()), button->width() - 8)
                << button->text().toStdString();
        }
    };
    {
        // This dialog lives only inside the block. The next one is built after it is gone, so a
        // switch found on can only come from what was kept.
        auto dialog = makeDialog();
        ASSERT_FALSE(dialog->form().checkFastKey->isChecked()) << "off until the user switches it on";
        showActive(*dialog);
        QTest::mouseClick(dialog->form().checkFastKey, Qt::LeftButton);
        ASSERT_TRUE(dialog->form().checkFastKey->isChecked());
        EXPECT_TRUE(dialog->form().btnBuy->text().startsWith(QStringLiteral("买入(")));
        captionsFit(dialog->form());
    }
    // the module opens again (and after a restart, from the same file)
    auto dialog = makeDialog();
    TZ_QOrderEntryForm& ui = dialog->form();
    EXPECT_TRUE(ui.checkFastKey->isChecked());
    EXPECT_TRUE(ui.btnSell->text().contains(QStringLiteral("F7")));
    captionsFit(ui);
    BoxAnswerer boxes;
    showActive(*dialog);
    // The switch has not been touched in this second dialog, so a box here shows that the kept
    // state also makes the keys work, not just the check mark.
    QTest::keyClick(dialog.get(), Qt::Key_F7);
    ASSERT_EQ(boxes.texts.size(), 1) << "the sell key acts at once";

    QTest::mouseClick(ui.checkFastKey, Qt::LeftButton);
    // A new dialog reads the kept state while the first one still exists, so switching off has to
    // be stored at the click and not when the dialog is destroyed.
    EXPECT_FALSE(makeDialog()->form().checkFastKey->isChecked()) << "switched off is kept too";
    equitydesk::resetHotKeys();
}

// Needs no login or fixture, because the name comes from a static function of the key and the
// Shift state alone.
TEST(QuickOrderKeys, PunctuationKeysAreNamedByTheirCharacter)
{
    struct Case
    {
        int key;
        bool shift;
        const char* name;
    };
    // The keys are paired with the Shift state that types them, for example \";\" without and
    // \":\" with Shift. F6 and A are not punctuation and give an empty name.
    const Case cases[] = {
        {Qt::Key_Semicolon, false, ";"}, {Qt::Key_Colon, true, ":"},       {Qt::Key_Equal, false, "="},
        {Qt::Key_Plus, true, "+"},       {Qt::Key_Comma, false, ","},      {Qt::Key_Less, true, "<"},
        {Qt::Key_Minus, false, "-"},     {Qt::Key_Underscore, true, "_"},  {Qt::Key_Period, false, "."},
        {Qt::Key_Greater, true, ">"},    {Qt::Key_Slash, false, "/"},      {Qt::Key_Question, true, "?"},
        {Qt::Key_QuoteLeft, false, "`"}, {Qt::Key_AsciiTilde, true, "~"},  {Qt::Key_BracketLeft, false, "["},
        {Qt::Key_BraceLeft, true, "{"},  {Qt::Key_Backslash, false, "\\"}, {Qt::Key_Bar, true, "|"},
        {Qt::Key_BracketRight, false, "]"}, {Qt::Key_BraceRight, true, "}"}, {Qt::Key_Apostrophe, false, "'"},
        {Qt::Key_QuoteDbl, true, "\""},  {Qt::Key_F6, false, ""},          {Qt::Key_A, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TZDialog_NormalTrade::punctuationKeyName(c.key, c.shift), QString::fromLatin1(c.name)) << c.key;
}

TEST_F(QuickOrderEntryTest, TabGoesRoundTheFormAndSettingsFollow1282)
{
    loginAll();
    auto dialog = makeDialog();
    TZ_QOrderEntryForm& ui = dialog->form();
    showActive(*dialog);
    ui.editStockCode->setFocus();
    // Starts with the box after the code field, which has the focus, and ends with the code field
    // itself, so passing the whole list closes the circle.
    QWidget* const ring[] = {ui.dSpinEntrustPrice, ui.iSpinEntrustAmount, ui.btnBuy, ui.btnSell,
                             ui.btnPurchase, ui.btnRedeem, ui.editStockCode};
    for (QWidget* next : ring) {
        // The key goes to whichever widget has the focus now, so a wrong step also makes the steps
        // after it fail.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // The focus may sit on an inner part of a control, such as its edit line, so a child of
        // the expected widget counts too.
        EXPECT_TRUE(focus == next || next->isAncestorOf(focus)) << next->objectName().toStdString();
    }

    writeSettings("[Param]\nMaxEntrustAmount=500000\n");
    // Writing the file does not change an open dialog. The posted message makes it read the limit
    // again, and only once processEvents has delivered it.
    PostMessage(win32::handleOf(dialog.get()), WM_TRADESET_CHANGED, 0, 0);
    testkit::processEvents();
    EXPECT_EQ(dialog->maxOrderQuantityValue(), 500000) << "the largest quantity of one request is read again";
}

TEST_F(QuickOrderEntryTest, PastedTextLosesEveryNonDigitAtOnce)
{
    loginAll();
    auto dialog = makeDialog();
    // the box takes six characters, so a paste is at most six
    struct Case
    {
        const char* pasted;
        const char* kept;
    } cases[] = {
        {"1a2b3c", "123"},
        {"ab6000", "6000"},
        {"6-0-0-", "600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        dialog->form().editStockCode->clear();
        // A new answerer for each case starts the box count at zero, and it is made after the
        // field was cleared.
        BoxAnswerer boxes;
        // setText replaces the whole text in one change, as a paste does. \"1a2b3c\" has three
        // letters to drop but must raise a single box.
        dialog->form().editStockCode->setText(QString::fromLatin1(c.pasted));
        EXPECT_EQ(dialog->form().editStockCode->text(), QString::fromLatin1(c.kept));
        EXPECT_EQ(boxes.texts.size(), 1) << "one box, not one per character";
    }
}

TEST_F(QuickOrderEntryTest, AHoldingOfThePositionsViewFillsCodeAndQuantity)
{
    loginAll();
    auto dialog = makeDialog();
    char record[271] = {};
    std::strcpy(record + 60, "600036");
    const std::int64_t quantity = 1800;   // the sellable quantity is 64 bits
    // Copied byte by byte, as offset 191 is not aligned for a 64-bit number.
    std::memcpy(record + 191, &quantity, sizeof quantity);
    dialog->fillFromHolding(record);
    EXPECT_EQ(dialog->form().editStockCode->text(), QStringLiteral("600036"));
    EXPECT_EQ(dialog->form().labelStockName->text(), QStringLiteral("招商银行"));
    EXPECT_EQ(dialog->form().iSpinEntrustAmount->value(), 1800);
    // more than 32 bits hold: not its low half, but as much as the box takes
    const std::int64_t huge = (std::int64_t(1) << 32) + 1800;
    // The low 32 bits of this number are 1800 again, so a quantity cut to 32 bits would show 1800
    // instead of the box's maximum.
    std::memcpy(record + 191, &huge, sizeof huge);
    dialog->fillFromHolding(record);
    EXPECT_EQ(dialog->form().iSpinEntrustAmount->value(), dialog->form().iSpinEntrustAmount->maximum());
    // Five characters, with the terminator now where the sixth digit was. This record and the null
    // one after it must leave the form as it is.
    std::strcpy(record + 60, "60003");
    dialog->fillFromHolding(record);
    dialog->fillFromHolding(nullptr);
    EXPECT_EQ(dialog->form().editStockCode->text(), QStringLiteral("600036")) << "only six-character codes";
}

} // namespace
