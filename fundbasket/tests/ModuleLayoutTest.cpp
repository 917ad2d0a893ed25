#include "fundbasket/basket/basketview.h"
#include "fundbasket/main/fundbasket.h"
#include "fundbasket/panes/bottomqueryarea.h"
#include "fundbasket/panes/leftetflistarea.h"
#include "fundbasket/panes/rightboardarea.h"
#include "fundbasket/panes/stockmarketdisplay.h"
#include "fundbasket/panes/topbasketlistarea.h"
#include "fundbasket/tests/FundbasketTestSupport.h"
#include "platform/testkit/ShownArea.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace fundbaskettest;
using testkit::shownRect;

namespace {

// The frame's tab page, below the menu window, on common screens.
struct ScreenCase
{
    const char* screen;
    QSize page;
    int basketRows;   // rows the basket shows without scrolling; 0: only no pane cut off
    bool boardWhole;  // the quote board's ten levels without scrolling
};
const ScreenCase screenCases[] = {
    {"1920x1080", {1920, 885}, 8, true},
    // a laptop's screen stacks the basket area's form: it keeps fewer rows in sight
    {"1366x768", {1366, 573}, TopBasketListArea::NarrowBasketRows, false},
    {"1280x800", {1280, 605}, TopBasketListArea::NarrowBasketRows, true},
    {"1024x768", {1024, 573}, 0, false},
};

class ModuleLayoutTest : public ModuleWorld
{
};

TEST_F(ModuleLayoutTest, EveryPaneIsWholeAndTheBasketShowsItsRows)
{
    for (const auto& c : screenCases) {
        SCOPED_TRACE(c.screen);
        fundbasket window(nullptr);
        window.resize(c.page);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();

        BottomQueryArea* bottom = window.bottomArea();
        const std::pair<const char*, QWidget*> panes[] = {
            {"ETF list", window.leftArea()},  {"basket", window.topArea()},       {"queries", bottom},
            {"order panels", bottom->panelTabs()}, {"quote board", window.findChild<QScrollArea*>("rightScroll")},
        };
        for (const auto& pane : panes) {
            SCOPED_TRACE(pane.first);
            QWidget* w = pane.second;
            EXPECT_NE(w, nullptr);
            if (!w)
                continue;
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(shownRect(w).size(), w->size());
            EXPECT_GE(w->width(), std::max(w->minimumSizeHint().width(), w->minimumWidth()));
            EXPECT_GE(w->height(), std::max(w->minimumSizeHint().height(), w->minimumHeight()));
        }
        // the panel of the shown tab with the whole of its form
        QWidget* panel = bottom->panelTabs()->currentWidget();
        EXPECT_EQ(shownRect(panel).size(), panel->size());
        EXPECT_GE(panel->height(), panel->minimumSizeHint().height());

        QWidget* board = window.rightArea();
        EXPECT_GE(board->width(), 200);
        EXPECT_GE(window.rightArea()->marketDisplay()->height(), fundbasket::QuoteHeadMinimumHeight);
        if (c.boardWhole) {
            EXPECT_EQ(shownRect(board).size(), board->size());
        }

        BasketView* table = window.topArea()->basketTable();
        const int rowsShown = shownRect(table->viewport()).height() / table->verticalHeader()->defaultSectionSize();
        EXPECT_GE(rowsShown, c.basketRows);
        if (c.basketRows == 0)
            continue;   // narrower: the middle scrolls sideways
        // the query tabs show their titles and, under the header, rows of the shown tab
        QTabWidget* queries = bottom->queryTabs();
        EXPECT_EQ(shownRect(queries->tabBar()).size(), queries->tabBar()->size());
        auto* list = queries->currentWidget()->findChild<QAbstractItemView*>();
        ASSERT_NE(list, nullptr);
        EXPECT_GE(shownRect(list->viewport()).height(), 2 * 21);
    }
}

// On a laptop's screen every button and figure of the basket area is in sight without a
// sideways scroll bar, and a collapsed list gives its width to the basket, not the order panels.
TEST_F(ModuleLayoutTest, OnLaptopScreensTheWholeBasketAreaIsInSightWithoutScrollingSideways)
{
    const char* parts[] = {"headerEtfBox", "headerLockBox", "headerUnitBox", "headerUseStoreBox", "headerUsableBox",
                           "headerLimitDownBox", "headerLimitUpBox", "btnEtfList", "btnSetting", "btnAdd",
                           "filterAllBox", "filterHoldStockBox", "showUsableFund", "showTotalFund",
                           "showLimitDownValue", "btnBuyBasket", "btnApplyEtf", "btnBuyAndPurchaseBasket",
                           "footerBuyBasketPrice", "footerBuy1Price", "footerPremiumArbitrage", "footerCurrentPrice",
                           "footerIOPV", "footerDIOPV", "groupSell13", "btnSellBasket", "btnRedeemBasket",
                           "btnRansomAndSellBasket", "footerSellBasketPrice", "footerSell1Price",
                           "footerDiscountArbitrage"};
    for (const auto& c : screenCases) {
        if (c.basketRows == 0)
            continue;   // narrower than a laptop's screen
        SCOPED_TRACE(c.screen);
        fundbasket window(nullptr);
        window.resize(c.page);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        TopBasketListArea* basket = window.topArea();
        auto* scroller = basket->findChild<QScrollArea*>(QStringLiteral("scrollArea"));
        ASSERT_NE(scroller, nullptr);
        EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), 0) << "width " << basket->width();
        // each part comes into sight by scrolling up or down alone
        for (const char* name : parts) {
            SCOPED_TRACE(name);
            auto* part = basket->findChild<QWidget*>(QLatin1String(name));
            ASSERT_NE(part, nullptr);
            EXPECT_TRUE(part->isVisible());
            scroller->ensureWidgetVisible(part, 0, 0);
            QApplication::processEvents();
            EXPECT_EQ(scroller->horizontalScrollBar()->value(), 0);
            EXPECT_EQ(shownRect(part).size(), part->size());
        }
        scroller->verticalScrollBar()->setValue(0);

        // the list collapsed: the basket widens, the order panels keep their width
        const int basketWidth = basket->width();
        const int panelsWidth = window.bottomArea()->panelTabs()->width();
        window.leftArea()->setCollapsed(true);
        QApplication::processEvents();
        EXPECT_GT(basket->width(), basketWidth);
        EXPECT_EQ(window.bottomArea()->panelTabs()->width(), panelsWidth);
    }
}

TEST_F(ModuleLayoutTest, FunctionKeysOfTheOrderPanelsStillChooseTheTab)
{
    fundbasket window(nullptr);
    window.resize(1280, 605);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTabWidget* panels = window.bottomArea()->panelTabs();
    QTest::keyClick(panels->currentWidget(), Qt::Key_F2);
    EXPECT_EQ(panels->currentIndex(), 2);
    QTest::keyClick(panels->currentWidget(), Qt::Key_F1);
    EXPECT_EQ(panels->currentIndex(), 1);
}

} // namespace
