/*
 * Opens the module's main window through its creation entry point and checks that the order entry
 * tabs are wired to the market board, the chart and the positions view. Both tests log in first,
 * create the window, wait for holdings and funds, type a code and wait for its snapshot, because
 * the values they compare are worked out from those answers. Both end by posting a holding record
 * to the window and expecting the page whose tab is shown to take over its code and quantity. The
 * pages come from the window's tab widget by index, so the tab order matters here.
 */
#include "EntryTestSupport.h"
#include "deskwidgets/market/TZQBiz_QMarketBoard.h"
#include "equitydesk/EquityDeskValues.h"
#include "equitydesk/TZDialog_equitydesk.h"
#include "equitydesk/TZ_QMarketView.h"
#include "equitydesk/entry/TZDialog_NormalTrade.h"
#include "equitydesk/entry/TZDialog_SweepPos.h"
#include "platform/chartpanes/CMarketAnalysisChart.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/panelhub/PluginEntry.h"
#include "platform/win32/WindowMessages.h"
#include "ui_TZDialog_equitydesk.h"
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

using namespace entrytest;

// The entry tabs inside the module's main window, as the window registry opens it.
class EntryTabsWiringTest : public EntryDialogFixture
{
protected:
    TZDialog_equitydesk* create()
    {
        TZ_Init();
        QWidget* widget = nullptr;
        int winId = 0;
        if (!TZ_CreateQtWidget(nullptr, &widget, &winId))
            return nullptr;
        auto* window = qobject_cast<TZDialog_equitydesk*>(widget);
        // The tests hold the window in a unique_ptr. If closing it also deleted it, the pointer
        // would delete it a second time.
        if (window)
            window->setAttribute(Qt::WA_DeleteOnClose, false);
        return window;
    }

    // With ENTRY_SHOT_DIR set (a run under Xvfb), the window is saved there as a picture.
    static void shoot(QWidget* window, const char* name)
    {
        const QByteArray folder = qgetenv("ENTRY_SHOT_DIR");
        if (folder.isEmpty())
            return;
        window->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromLatin1(name)));
    }
};

TEST_F(EntryTabsWiringTest, TheQuickOrderTabShowsTheSecurityTheBoardAndTheChart)
{
    loginAll();
    std::unique_ptr<TZDialog_equitydesk> window(create());
    ASSERT_NE(window, nullptr);
    Ui::TZDialog_equitydesk* ui = window->form();
    auto* quick = qobject_cast<TZDialog_NormalTrade*>(ui->tabStockTrade->widget(0));
    ASSERT_NE(quick, nullptr);
    // The page found by index must be the same object as the form's named member, not a second
    // dialog of the same type.
    EXPECT_EQ(quick, ui->wndStockTrade);
    EXPECT_EQ(ui->tabStockTrade->tabText(0), QStringLiteral("快速交易"));
    window->resize(1280, 820);
    showActive(*window);

    ASSERT_TRUE(waitForHoldingsAndFunds(*quick));
    enter(*quick, "600036");
    ASSERT_TRUE(waitForSnapshot(*quick));
    TZ_QOrderEntryForm& form = quick->form();
    EXPECT_EQ(form.labelStockName->text(), QStringLiteral("招商银行"));
    EXPECT_NE(form.btnCanBuy->text(), QStringLiteral("可买：-")) << "the account's funds give the buyable quantity";
    EXPECT_GT(quick->buyableQuantity(), 0);
    EXPECT_NE(form.btnCanSell->text(), QStringLiteral("可卖：-"));
    auto* chart = ui->wndMarketView->findChild<CMarketAnalysisChart*>();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->code(), QStringLiteral("600036")) << "the chart follows the code";
    EXPECT_STREQ(form.widgetMarketBoard->boardCodeText(), "600036") << "the board follows the code";
    form.iSpinEntrustAmount->setValue(500);
    // The condition never holds, so this runs to the helper's limit of 15000 ms while simulated
    // time ticks on. It gives the board and chart time to fill before the picture is taken.
    refreshUntil([] { return false; });
    shoot(window.get(), "issue-26-quick-order.png");

    // the positions view's holding reaches the quick order page while its tab is shown
    char holding[271] = {};
    // The record is read by byte offset: the code as text at 60, the quantity at 191. The array
    // starts zeroed, so the code is terminated and the bytes after the four copied quantity bytes
    // are 0.
    std::strcpy(holding + 60, "601318");
    const std::int32_t quantity = 700;
    std::memcpy(holding + 191, &quantity, sizeof quantity);
    // Only the pointer travels in the message, so the array has to stay alive until processEvents
    // has delivered it.
    PostMessage(win32::handleOf(window.get()), equitydesk::WM_QUICK_ORDER_FILL, WPARAM(holding), 0);
    testkit::processEvents();
    EXPECT_EQ(form.editStockCode->text(), QStringLiteral("601318"));
    EXPECT_EQ(form.iSpinEntrustAmount->value(), 700);
}

} // namespace

namespace {

using namespace entrytest;

TEST_F(EntryTabsWiringTest, TheSweepTabFillsTheSummedVolumeOfTheLiveBook)
{
    loginAll();
    std::unique_ptr<TZDialog_equitydesk> window(create());
    ASSERT_NE(window, nullptr);
    Ui::TZDialog_equitydesk* ui = window->form();
    auto* sweep = qobject_cast<TZDialog_SweepPos*>(ui->tabStockTrade->widget(2));
    ASSERT_NE(sweep, nullptr);
    EXPECT_EQ(ui->tabStockTrade->tabText(2), QStringLiteral("扫盘"));
    // The sweep page is made current before the holding is posted, since the message is expected
    // to fill the page being shown.
    ui->tabStockTrade->setCurrentIndex(2);
    window->resize(1280, 820);
    showActive(*window);

    ASSERT_TRUE(waitForHoldingsAndFunds(*sweep));
    enter(*sweep, "600036");
    ASSERT_TRUE(waitForSnapshot(*sweep));
    TZ_QOrderEntryForm& form = sweep->form();
    auto* chart = ui->wndMarketView->findChild<CMarketAnalysisChart*>();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->code(), QStringLiteral("600036"));
    EXPECT_STREQ(form.widgetMarketBoard->boardCodeText(), "600036");
    // the board's own copy when it has one of the code, else the helper's snapshot
    CTZDCM_struStockMarketData board = *snapshotRecord(*sweep);
    const char* shown = form.widgetMarketBoard->currentSnapshotData();
    // A null pointer or a copy of another code leaves the helper's snapshot in place, so the
    // expected price and sum are always those of 600036.
    if (shown && std::strncmp(shown, "600036", 6) == 0)
        std::memcpy(&board, shown, sizeof board);
    emit form.widgetMarketBoard->ButtonClickedSignal(PRICETYPE(8), &board);   // 卖③
    // Book prices are whole numbers in ten-thousandths, so 79300 would be shown as 7.93. Index 2
    // is the third ask level.
    EXPECT_DOUBLE_EQ(form.dSpinEntrustPrice->value(), board.askPrice[2] / 10000.0);
    const std::int64_t sum = board.askVolume[0] + board.askVolume[1] + board.askVolume[2];
    // The sum is rounded up to the next whole hundred: 1234 gives 1333 / 100 * 100 = 1300, while
    // 1200 stays 1200.
    EXPECT_EQ(form.iSpinEntrustAmount->value(), (sum + 99) / 100 * 100);
    testkit::processEvents();
    shoot(window.get(), "issue-27-sweep.png");

    // the positions view's holding reaches the sweep page while its tab is shown
    char holding[271] = {};
    std::strcpy(holding + 60, "601318");
    const std::int32_t quantity = 900;
    std::memcpy(holding + 191, &quantity, sizeof quantity);
    PostMessage(win32::handleOf(window.get()), equitydesk::WM_QUICK_ORDER_FILL, WPARAM(holding), 0);
    testkit::processEvents();
    EXPECT_EQ(form.editStockCode->text(), QStringLiteral("601318"));
    EXPECT_EQ(form.iSpinEntrustAmount->value(), 900);
}

} // namespace
