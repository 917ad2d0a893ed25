#pragma once

#include "PrePayStoreFixture.h"
#include "deskwidgets/market/CTZ_TradeGroupBase.h"
#include "equitydesk/EquityDeskValues.h"
#include "equitydesk/preplaced/TZDialog_PrePay.h"
#include "equitydesk/tests/PrePayTestSupport.h"
#include "ui_TZDialog_PrePay.h"   // included by the test sources first, where autouic finds it
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <cstring>
#include <memory>

// The pre-placed entry dialog over the simulated exchange and broker, given the store of
// PrePayStoreFixture, with a window standing in for the main window. The dialog is shown
// (offscreen) so that clicks, keys and the focus reach its widgets.
class PrePayEntryFixture : public PrePayStoreFixture
{
protected:
    void SetUp() override
    {
        PrePayStoreFixture::SetUp();
        if (HasFatalFailure())
            return;
        // the quote boards' shared market-data access learns this test's server
        TZQBiz_TradeGroupBase()->GetMarketAccountInfo(TZTRADE_STOCK);
        equitydesk::mainWindowHandle = win32::handleOf(&mainWindow);
        dialog = std::make_unique<TZDialog_PrePay>();
        dialog->setPrePayManager(store.get());
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        ASSERT_TRUE(advanceUntil([&] { return dialog->m_nHoldDataCount > 0; })) << "the holdings asked at construction";
    }

    void TearDown() override
    {
        dialog.reset();
        equitydesk::mainWindowHandle = 0;
        PrePayStoreFixture::TearDown();
    }

    Ui::TZDialog_PrePay* f() const { return dialog->form(); }

    // The dialog's snapshot of the code it shows; null while none has come.
    CTZDCM_struStockMarketData* snapshot() const
    {
        const QByteArray code = dialog->currentCode().toLatin1();
        for (int i = 0; dialog->m_pSnapShot && i < dialog->m_nSnapShotCount; ++i) {
            auto* s = reinterpret_cast<CTZDCM_struStockMarketData*>(dialog->m_pSnapShot + i * dialog->m_nSnapShotSize);
            if (!code.isEmpty() && std::strcmp(s->code, code.constData()) == 0)
                return s;
        }
        return nullptr;
    }

    // "新建预埋单", then the code typed digit by digit; by default until its snapshot came.
    void newOrderFor(const char* code, bool waitForSnapshot = true)
    {
        QTest::mouseClick(f()->btnNewPrePay, Qt::LeftButton);
        QTest::keyClicks(f()->editStockCode, QString::fromLatin1(code));
        ASSERT_EQ(dialog->currentCode(), QString::fromLatin1(code));
        if (waitForSnapshot) {
            ASSERT_TRUE(advanceUntil([&] { return snapshot() != nullptr; })) << code;
        }
    }

    struct LegInput
    {
        double trigger = 10.0;     // 0: the trigger box stays empty
        int condition = 0;         // ">="
        int direction = 0;         // buy
        const char* priceType = "限价委托";
        double price = 10.0;       // 0: the price box stays empty
        int quantity = 100;        // -1: the quantity box stays empty
    };

    // Fills a leg's boxes as the user would leave them; leg 2 checks its box first.
    void fillLeg(int leg, const LegInput& in)
    {
        if (leg == 1)
            f()->checkMakeBargainTrigger->setChecked(true);
        QComboBox* condition = leg == 0 ? f()->cmbPriceCalculation : f()->cmbPriceCalculation_Pre;
        QDoubleSpinBox* trigger = leg == 0 ? f()->dSpinTriggerPrice : f()->dSpinTriggerPrice_Pre;
        QComboBox* direction = leg == 0 ? f()->cmbEntrustType : f()->cmbEntrustType_Pre;
        QComboBox* priceType = leg == 0 ? f()->cmbPriceType : f()->cmbPriceType_Pre;
        QDoubleSpinBox* price = leg == 0 ? f()->dSpinEntrustPrice : f()->dSpinEntrustPrice_Pre;
        QSpinBox* quantity = leg == 0 ? f()->iSpinEntrustAmount : f()->iSpinEntrustAmount_Pre;
        condition->setCurrentIndex(in.condition);
        if (in.trigger > 0)
            trigger->setValue(in.trigger);
        direction->setCurrentIndex(in.direction);
        const int typeIndex = priceType->findText(QString::fromUtf8(in.priceType));
        ASSERT_GE(typeIndex, 0) << in.priceType;
        priceType->setCurrentIndex(typeIndex);
        if (in.price > 0)
            price->setValue(in.price);
        if (in.quantity >= 0)
            quantity->setValue(in.quantity);
    }

    // Clicks "预埋" or "修改" (a BoxAnswers made before answers the boxes that open).
    void clickSave(bool change = false)
    {
        QTest::mouseClick(change ? f()->btnModification : f()->btnPreCast, Qt::LeftButton);
        testkit::processEvents();
    }

    // Posts the view's edit message with a copy of the stored record, as the view does.
    void openForChange(int row)
    {
        auto* copy = new TZ_struPrePay(*store->GetPrePayItem(row));
        ASSERT_TRUE(PostMessage(win32::handleOf(dialog.get()), equitydesk::WM_PREPLACED_EDIT, WPARAM(copy), 0));
        testkit::processEvents();
        testkit::processEvents();   // what the dialog posted in turn
    }

    QByteArray bytesOf(int row) const
    {
        return QByteArray(reinterpret_cast<const char*>(store->GetPrePayItem(row)), int(sizeof(TZ_struPrePay)));
    }

    bool isIdle() const
    {
        return dialog->currentOrderNumber().isEmpty() && f()->labelPrePayNumber->text().isEmpty()
               && !f()->btnPreCast->isEnabled() && !f()->btnModification->isEnabled()
               && !f()->editStockCode->isEnabled() && f()->editStockCode->text().isEmpty()
               && !f()->dSpinTriggerPrice->isEnabled() && !f()->checkMakeBargainTrigger->isEnabled();
    }

    MessageSink mainWindow;
    std::unique_ptr<TZDialog_PrePay> dialog;
};
