#include "EquityDeskFixture.h"
#include "deskwidgets/record/TcTableView.h"
#include "equitydesk/TZDialog_equitydesk.h"
#include "equitydesk/preplaced/CTZWnd_QueryPrePay.h"
#include "equitydesk/preplaced/CTZ_PrePayDataManager.h"
#include "equitydesk/tests/PrePayTestSupport.h"
#include "platform/panelhub/PluginEntry.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/win32/WindowMessages.h"
#include "ui_TZDialog_equitydesk.h"
#include <QDir>
#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The main window's pre-placed monitoring over the simulated exchange and broker.
class PrePayMonitorTest : public EquityDeskFixture
{
protected:
    void SetUp() override
    {
        EquityDeskFixture::SetUp();
        CTZ_PrePayDataManager::setProgramFolder(data.path());
    }
    void TearDown() override
    {
        CTZ_PrePayDataManager::setProgramFolder(QString());
        EquityDeskFixture::TearDown();
    }

    std::unique_ptr<TZDialog_equitydesk> create()
    {
        QWidget* widget = nullptr;
        int winId = 0;
        if (!TZ_CreateQtWidget(nullptr, &widget, &winId))
            return nullptr;
        auto* window = qobject_cast<TZDialog_equitydesk*>(widget);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        return std::unique_ptr<TZDialog_equitydesk>(window);
    }

    // An order file of the demo account as an earlier run left it.
    void writeEarlierRun(const std::vector<TZ_struPrePay>& records)
    {
        const QString folder = data.path() + "/Data/880001/PrePayData";
        QDir().mkpath(folder);
        QFile file(folder + "/880001_880001PrePay.pre");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        TZ_struPrePayFileHead head{20, int(records.size()), 560, 1, 1};
        file.write(reinterpret_cast<const char*>(&head), sizeof head);
        for (const TZ_struPrePay& r : records)
            file.write(reinterpret_cast<const char*>(&r), sizeof r);
    }

    testkit::TempFolder data;
};

TEST_F(PrePayMonitorTest, TheStoreLoadsOnTheFirstTickAndTheIndicatorCyclesWhileALegWaits)
{
    login();
    writeEarlierRun({prePayRecord("n1", "000001", 0, 99.0)});
    auto window = create();
    ASSERT_NE(window, nullptr);
    CTZ_PrePayDataManager* store = window->prePayManager();
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->IsInitPath()) << "nothing before the first tick";
    EXPECT_EQ(store->GetPrePayCount(), 0);

    BoxAnswers load({true});
    window->onMonitorStartTick();
    EXPECT_TRUE(store->IsInitPath());
    ASSERT_EQ(load.opened(), 1);
    EXPECT_TRUE(load.texts.front().contains(QStringLiteral("是否加载上次预埋单")));
    ASSERT_EQ(store->GetPrePayCount(), 1);
    testkit::processEvents();
    EXPECT_EQ(window->form()->tabStockTrade->currentIndex(), 1) << "5009 shows the pre-placed tabs";
    EXPECT_EQ(window->form()->tabQueryTrade->currentIndex(), 5);
    window->onMonitorStartTick();
    EXPECT_EQ(load.opened(), 1) << "loaded once";

    QLabel* indicator = window->indicator();
    const QStringList expected = {QStringLiteral(" 预埋单自动监控中."), QStringLiteral(" 预埋单自动监控中.."),
                                  QStringLiteral(" 预埋单自动监控中..."), QStringLiteral(" 预埋单自动监控中.")};
    for (const QString& text : expected) {
        window->onMonitorIndicatorTick();
        EXPECT_FALSE(indicator->isHidden());
        EXPECT_EQ(indicator->text(), text);
    }
    store->SetPrePayState(0, 0, PREPAY_ENTRUSTED);
    window->onMonitorIndicatorTick();
    EXPECT_TRUE(indicator->isHidden());
}

TEST_F(PrePayMonitorTest, AnOrderOfAnEarlierRunIsOfferedShownTriggeredFilledAndCompleted)
{
    login();
    ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    TZ_struPrePay order = prePayRecord("n7", "000001", 0, 10.80, 0);
    order.orderPrice1 = 11.20;
    writeEarlierRun({order});
    auto window = create();
    ASSERT_NE(window, nullptr);
    CTZWnd_QueryPrePay* view = window->prePayOrdersView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget(), window->form()->tabPrePay);

    BoxAnswers load({true});
    window->onMonitorStartTick();
    ASSERT_EQ(load.opened(), 1);
    view->refreshRows();
    QAbstractItemModel* shown = view->table()->model();
    ASSERT_EQ(shown->rowCount(), 1);
    EXPECT_EQ(shown->index(0, 2).data().toString(), "n7");

    view->GetMarketAccountInfo();
    ASSERT_TRUE(advanceUntil([&] { return view->GetOperatorHolder(CTZ_TradeManager::MarketExchangeToTradeExchange(0)) == 1; }));
    sim::SimExchange::instance().holdPrice("000001", 0, true);
    sim::SimExchange::instance().forcePrice("000001", 0, 109000);
    CTZ_PrePayDataManager* store = window->prePayManager();
    ASSERT_TRUE(advanceUntil([&] {
        view->refreshRows();
        view->checkTriggers();
        return store->GetPrePayItem(0)->state1 == PREPAY_ENTRUSTED;
    }));
    ASSERT_TRUE(advanceUntil([&] {
        view->ReqBusinessData(win32::handleOf(view), 0, 0);
        view->checkCompletion();
        return store->GetPrePayItem(0)->state1 == PREPAY_DONE;
    }));
    view->refreshRows();
    EXPECT_EQ(shown->index(0, 9).data().toString(), QStringLiteral("已完成"));
}

} // namespace
