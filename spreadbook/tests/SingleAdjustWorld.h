/*
 * Brings the trading module up with its single-stock adjust tab in front and drives that tab's
 * widgets by object name. openAdjust() or showAdjustTab() has to run before the other helpers,
 * because they set the pointer through which the rest reach the tab. FundedAdjust stands apart
 * from this: it replaces the fund block held inside the tab class itself.
 */
#pragma once

#include "BasketTradeWorld.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/tradehub/FundAnswerRecords.h"
#include "spreadbook/tabs/TZ_SingleAdjust.h"
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTabWidget>

namespace combtest {

// The module with its single-stock adjust tab in front.
class SingleAdjustWorld : public BasketTradeWorld
{
protected:
    void openAdjust()
    {
        openModule();
        showAdjustTab();
    }
    void showAdjustTab()
    {
        window->lowerArea()->tradeArea()->tabWidget()->setCurrentIndex(2);
        // The casts are unchecked, so these indexes must stay in step with the order of the tabs.
        single = static_cast<comb::TZ_SingleAdjust*>(window->lowerArea()->tradeArea()->tab(2));
        samples = static_cast<comb::TZ_QryBasketInfo*>(window->lowerArea()->queryArea()->tab(0));
        testkit::processEvents();
    }

    template <typename Widget>
    Widget* in(const char* name)
    {
        Widget* widget = single->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString text(const char* name) { return in<QLabel>(name)->text(); }
    QLineEdit* stockCode() { return in<QLineEdit>("lineEditStockCode"); }
    QSpinBox* quantity() { return in<QSpinBox>("spinEntrustAmount"); }
    QDoubleSpinBox* price() { return in<QDoubleSpinBox>("doubleSpinBoxPrice"); }
    QComboBox* positionBox() { return in<QComboBox>("cmbSelectPos"); }

    // Types a code and waits until its snapshot priced it.
    void typeStock(const char* code)
    {
        // The wait below ends on a price above zero, so a price left from the previous stock would
        // end it at once.
        price()->setValue(0);
        stockCode()->setText(QString::fromLatin1(code));
        ASSERT_EQ(single->code(), QString::fromLatin1(code));
        ASSERT_TRUE(pumpUntil([this] { return price()->value() > 0; }));
    }
    void choosePosition(const std::string& id) { single->ActivatePosition(id.c_str()); }
    void sell() { in<QComboBox>("cmbEntrustType")->setCurrentIndex(1); }

    // Presses the trade button and answers every box; returns their texts.
    QStringList pressTrade(bool confirm)
    {
        // click() returns only after its slots have run, so the answerer must be in place before
        // it.
        LibraryBoxAnswerer answerer(confirm);
        in<QPushButton>("btnTrade")->click();
        return answerer.texts;
    }

    comb::TZ_SingleAdjust* single = nullptr;
};

// The adjust window with funds handed in by the test.
class FundedAdjust : public comb::TZ_SingleAdjust
{
public:
    void setFunds(const std::vector<CTZStockAnsFun0301>& funds)
    {
        // The old block goes first; an empty list then stops with a count of zero.
        CTZ_TradeManager::TZ_ReleasePointer(m_pFundData, true);
        m_nFundDataCount = 0;
        if (funds.empty())
            return;
        // The records are copied as raw bytes, so the caller's vector need not outlive the call.
        char* block = new char[funds.size() * sizeof(CTZStockAnsFun0301)];
        std::memcpy(block, funds.data(), funds.size() * sizeof(CTZStockAnsFun0301));
        m_pFundData = reinterpret_cast<CTZStockAnsFun0301*>(block);
        m_nFundDataCount = int(funds.size());
    }
};

} // namespace combtest
