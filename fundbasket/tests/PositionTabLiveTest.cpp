/*
 * Runs the position tab against the simulated exchange. A fixture logs in a demo account, opens a
 * two-component position through the position manager and steps the exchange in small slices,
 * processing events between them. Fills reach the manager's records, and the tab picks them up
 * when a timer event is sent to it. One test follows the tab in the bottom area until the position
 * is complete; the other uses a view by itself and checks at the exchange what a repair sends
 * after a close.
 */
#include "FundbasketTestSupport.h"
#include "TradeWorkerSupport.h"
#include "fundbasket/panes/bottomqueryarea.h"
#include "fundbasket/query/tz_qryposinfo.h"
#include "fundbasket/workers/settings/oemsetmanager.h"
#include "platform/portfoliostore/PositionManagerCalls.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/tradehub/TradeTypes.h"
#include "platform/tradehub/simulation/tests/DemoAccountLogin.h"
#include "spreadbook/common/TZ_QListView.h"
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTimerEvent>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using tradeworkertest::ScriptedBoxes;

namespace {

// A position of the module opened on the simulated broker through the position manager, as a
// basket order in task mode opens it, and the bottom area following it.
class PositionTabLiveTest : public fundbaskettest::ModuleWorld
{
protected:
    void SetUp() override
    {
        ModuleWorld::SetUp();
        logInNormalAccount();
        // The key is the same for the whole process, so positions left under it by an earlier test
        // are removed before the area is built.
        key = OemSetManager::etfTransactionId();
        TZ_COMPOS_DeleteAllArbPosByType(key, 0);
        area = std::make_unique<BottomQueryArea>();
        area->resize(1100, 395);
        area->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The area goes first, so that it never follows positions that are being deleted.
        area.reset();
        TZ_COMPOS_DeleteAllArbPosByType(key, 0);
        ModuleWorld::TearDown();
    }

    // Events run after every 5 ms slice, so replies are handled close to the moment they arise. A
    // time that is no multiple of 5 is rounded up: advance(12) steps 15 ms.
    void advance(int ms)
    {
        for (int done = 0; done < ms; done += 5) {
            sim::SimExchange::instance().step(5);
            testkit::processEvents();
        }
    }
    bool advanceUntil(const std::function<bool()>& condition, int maxMs = 10000)
    {
        return StepUntil([this](int ms) { advance(ms); }, condition, maxMs);
    }
    // The area's 2-second update and the tab's own 1-second refresh, as their timers run them.
    void tickTimers()
    {
        // Looked up on each call, because the area may have closed the tab in between. The events
        // are sent directly and handled before sendEvent returns, so no real second has to pass.
        if (TZ_QryPosInfo* view = area->positionTab(5)) {
            QTimerEvent refresh(view->refreshTimerId());
            QCoreApplication::sendEvent(view, &refresh);
        }
        QTimerEvent update(area->positionTimerId());
        QCoreApplication::sendEvent(area.get(), &update);
    }
    QString title() const
    {
        // Empty when the tab is not open, so a comparison with an expected title simply fails.
        TZ_QryPosInfo* view = area->positionTab(5);
        return view ? area->queryTabs()->tabText(area->queryTabs()->indexOf(view)) : QString();
    }

    // 200 shares that trade at once and 300 that rest below the market: 40 % opened.
    std::string openPosition()
    {
        login = LoginDemoNormalAccount([this](const std::function<bool()>& c) { return advanceUntil(c); });
        entry.serverId = login.serverId;
        entry.accountType = TZDCTRADE_NORMAL;
        // Points into the login member, which therefore has to stay in place as long as the entry
        // is used.
        entry.account = &login.account;
        entry.accountCount = 1;
        EXPECT_TRUE(sim::SimExchange::instance().holdPrice("600000", 1, true));
        EXPECT_TRUE(sim::SimExchange::instance().holdPrice("601318", 1, true));
        // Filled in by the create calls. The order is fixed by these ids: the position first, then
        // the combination inside it, then the combination's account and settings, and the order
        // last.
        std::string id;
        std::string comId;
        EXPECT_TRUE(TZ_COMPOS_CreateArbPos(key, 0, id, std::string()));
        EXPECT_TRUE(TZ_COMPOS_SetArbPosName(key, id, "510050"));
        EXPECT_TRUE(TZ_COMPOS_CreateCom(key, id, 1, comId, std::string()));
        EXPECT_TRUE(TZ_COMPOS_SetComAccount(key, id, comId, &entry));
        EXPECT_TRUE(TZ_COMPOS_SetComUseStore(key, id, comId, false));
        EXPECT_TRUE(TZ_COMPOS_SetComLimitUpDown(key, id, comId, false, false));
        std::vector<ComEntrustItem> items(2);
        // Zeroes the plain structs, so fields not set below are 0 and the copied codes end in a
        // null character.
        std::memset(items.data(), 0, items.size() * sizeof(ComEntrustItem));
        std::strcpy(items[0].code, "600000");
        items[0].market = 1;
        items[0].direction = 1;
        items[0].quantity = 200;
        items[0].priceType = PRICETYPE_LIMITUP;
        std::strcpy(items[1].code, "601318");
        items[1].market = 1;
        items[1].direction = 1;
        items[1].quantity = 300;
        items[1].priceType = 16;    // the fifth bid ...
        items[1].floatType = -5;    // ... five ticks lower: it rests
        EXPECT_TRUE(TZ_COMPOS_ComEntrustOpen(key, id, comId, items));
        return id;
    }
    // Both components bought at the limit-up price: they trade at once.
    std::string openFilledPosition(std::string& comId)
    {
        // Same steps as openPosition, but the combination id goes back to the caller, who needs it
        // for closing.
        login = LoginDemoNormalAccount([this](const std::function<bool()>& c) { return advanceUntil(c); });
        entry.serverId = login.serverId;
        entry.accountType = TZDCTRADE_NORMAL;
        entry.account = &login.account;
        entry.accountCount = 1;
        std::string id;
        EXPECT_TRUE(TZ_COMPOS_CreateArbPos(key, 0, id, std::string()));
        EXPECT_TRUE(TZ_COMPOS_SetArbPosName(key, id, "510050"));
        EXPECT_TRUE(TZ_COMPOS_CreateCom(key, id, 1, comId, std::string()));
        EXPECT_TRUE(TZ_COMPOS_SetComAccount(key, id, comId, &entry));
        EXPECT_TRUE(TZ_COMPOS_SetComUseStore(key, id, comId, false));
        EXPECT_TRUE(TZ_COMPOS_SetComLimitUpDown(key, id, comId, false, false));
        std::vector<ComEntrustItem> items = componentItems(1, false);
        // The helper sets the limit-down price, which suits a sale; a purchase needs limit-up to
        // trade at once.
        for (ComEntrustItem& item : items)
            item.priceType = PRICETYPE_LIMITUP;
        items[0].quantity = 200;
        items[1].quantity = 300;
        EXPECT_TRUE(TZ_COMPOS_ComEntrustOpen(key, id, comId, items));
        return id;
    }
    // The two components "600000" and "601318" as order items; only the first is traded
    // when firstOnly.
    static std::vector<ComEntrustItem> componentItems(int direction, bool firstOnly)
    {
        // Direction 1 buys and 2 closes by selling. Quantities stay 0 here; an opening caller
        // fills them in.
        std::vector<ComEntrustItem> items(2);
        std::memset(items.data(), 0, items.size() * sizeof(ComEntrustItem));
        std::strcpy(items[0].code, "600000");
        std::strcpy(items[1].code, "601318");
        for (ComEntrustItem& item : items) {
            item.market = 1;
            item.direction = direction;
            item.priceType = PRICETYPE_LIMITDOWN;
        }
        items[1].notTraded = firstOnly ? 1 : 0;
        return items;
    }
    // The broker's orders of the demo account for a code, in order.
    std::vector<sim::Order> ordersOf(const std::string& code) const
    {
        std::vector<sim::Order> found;
        for (const sim::Order& order : sim::SimExchange::instance().accountOrders(login.account.fundAccount))
            if (order.code == code)
                found.push_back(order);
        return found;
    }
    std::int64_t filled(const std::string& code, int tradeType) const
    {
        // Adds up what was filled, not what was ordered, so cancelled remainders do not count and
        // several orders for one code are summed.
        std::int64_t quantity = 0;
        for (const sim::Order& order : ordersOf(code))
            quantity += order.tradeType == tradeType ? order.filledQty : 0;
        return quantity;
    }
    double progressOf(const std::string& id) const
    {
        // The manager fills the record through a plain character buffer. -1 marks a position that
        // was not found, apart from a progress of 0.
        ArbPositionRecord record;
        std::memset(&record, 0, sizeof record);
        return TZ_COMPOS_GetArbPosInfoByIdentify(key, id, reinterpret_cast<char*>(&record)) ? record.openProgress : -1;
    }

    std::string key;
    DemoAccountLogin login;
    CTZTradeAccountEntry entry{};
    std::unique_ptr<BottomQueryArea> area;
};

TEST_F(PositionTabLiveTest, TheTabFollowsTheFillsAndClosesWhenThePositionIsComplete)
{
    const std::string id = openPosition();
    ASSERT_FALSE(id.empty());
    BasketBuySell label{};
    // This name becomes the front of the tab's title, followed by the progress.
    std::strcpy(label.name, "买510050×1");
    area->basketLocalTradeSlot(QString::fromStdString(id), label);
    // A guarded pointer, because the tab is expected to be deleted during the test.
    QPointer<TZ_QryPosInfo> view = area->positionTab(5);
    ASSERT_TRUE(view);
    // The tab is given the position's id but works with its first combination, whose id adds
    // "-01".
    EXPECT_STREQ(view->combinationId(), (id + "-01").c_str());

    // The timer events are part of the condition, so every check sees a fresh title. 200 of 500
    // shares are filled, which gives 40.00%.
    ASSERT_TRUE(advanceUntil([&] {
        tickTimers();
        return title() == QStringLiteral("买510050×1-40.00%");
    })) << title().toStdString() << " at " << progressOf(id);
    EXPECT_EQ(view->model()->rowCount(), 2);

    // the resting component cancelled and entered again at the limit-up price
    int resting = -1;
    // Column 2 holds the code. The row is searched for, as the order of the rows is not assumed;
    // -1 remains if the code is absent.
    for (int row = 0; row < view->model()->rowCount(); ++row)
        resting = view->model()->index(row, 2).data().toString() == "601318" ? row : resting;
    ASSERT_GE(resting, 0);
    view->model()->checkRow(resting, true);
    view->findChild<QComboBox*>("cmbPriceType")->setCurrentIndex(2);   // "涨停价"
    {
        // The scripted answer covers this one call and records its text, so a second or different
        // question would fail the comparison.
        ScriptedBoxes boxes;
        view->cancelAndRepair();
        EXPECT_EQ(boxes.texts, QStringList{"请确认进行撤+补操作！"});
    }
    // The tab has to close by itself. The longer limit leaves time for the cancel, the new order
    // and its fill.
    ASSERT_TRUE(advanceUntil([&] {
        tickTimers();
        return !area->positionTab(5);
    }, 20000)) << title().toStdString() << " at " << progressOf(id);
    EXPECT_EQ(progressOf(id), 100.0);
    EXPECT_EQ(area->queryTabs()->count(), 5);
    // Another round of events lets a delayed deletion happen before the pointer is checked.
    testkit::processEvents();
    EXPECT_TRUE(view.isNull());
}

// Nothing of the module closes a position, but its tab must take the closing phase: after one
// component was closed through the manager, the tab's repair of the other one sells what it
// bought, against the way it entered.
TEST_F(PositionTabLiveTest, ARepairInTheClosingPhaseSellsWhatTheComponentBought)
{
    std::string comId;
    const std::string id = openFilledPosition(comId);
    ASSERT_FALSE(id.empty());
    // Both purchases must be filled at the exchange before the close, so that each component has
    // something to sell.
    ASSERT_TRUE(advanceUntil([&] { return filled("600000", sim::kTradeBuy) == 200 && filled("601318", sim::kTradeBuy) == 300; }));

    // A view without the bottom area, so nothing closes it when the position is complete, and only
    // its own refresh has to be triggered.
    TZ_QryPosInfo view;
    view.setPosition(id.c_str());
    view.show();
    auto refresh = [&] {
        QTimerEvent tick(view.refreshTimerId());
        QCoreApplication::sendEvent(&view, &tick);
    };
    // the first component closed as a close of the combination module sends it
    ASSERT_TRUE(TZ_COMPOS_ComEntrustClose(key, id, comId, componentItems(2, true)));
    // The closing items carry quantity 0, yet 200 shares must be sold: the amount comes from what
    // the position holds.
    ASSERT_TRUE(advanceUntil([&] { return filled("600000", sim::kTradeSell) == 200; }));
    // The view has to read the position again here, or its repair would still start from the state
    // before the close.
    refresh();
    ASSERT_EQ(view.model()->rowCount(), 2);
    int other = -1;
    for (int row = 0; row < view.model()->rowCount(); ++row)
        other = view.model()->index(row, 2).data().toString() == "601318" ? row : other;
    ASSERT_GE(other, 0);

    // Only the second component is ticked, so the repair must leave the closed one alone.
    view.model()->checkRow(other, true);
    {
        ScriptedBoxes boxes;
        view.repairComponents();
        EXPECT_EQ(boxes.texts, QStringList{"请确认进行补单操作！"});
    }
    // The component was entered with a buy of 300, so in the closing phase its repair has to be a
    // sale of the same 300.
    ASSERT_TRUE(advanceUntil([&] { return filled("601318", sim::kTradeSell) == 300; }))
        << ordersOf("601318").size() << " orders of 601318";
    // Looks at each order's size as well, since an oversized order that was filled only in part
    // could still reach the right total.
    for (const sim::Order& order : ordersOf("601318"))
        EXPECT_LE(order.quantity, 300) << "nothing beyond what was bought";
    // A repair in the opening direction would raise this to 600.
    EXPECT_EQ(filled("601318", sim::kTradeBuy), 300) << "no second buy";
    EXPECT_EQ(filled("600000", sim::kTradeSell), 200) << "the closed one is not sold again";
}

} // namespace
