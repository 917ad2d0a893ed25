#include "BasketAdjustWorld.h"
#include "deskwidgets/record/TcTableView.h"
#include "spreadbook/common/HeldBackNotes.h"
#include "spreadbook/common/TZ_QListView.h"
#include "spreadbook/positions/TZStk_PosScan.h"
#include "spreadbook/shell/TZWnd_BasketInfo.h"
#include <QCheckBox>

using namespace comb;
using namespace combtest;

namespace {

constexpr int kLimitUpIndex = 2;      // "涨停价" in the price boxes
constexpr int kLimitDownIndex = 24;   // "跌停价"

// The module's tabs on the real position manager, the demo account logged in for real: what
// the tabs ask for is checked as the simulated broker receives it.
class CombinationSeamTest : public BasketAdjustWorld
{
protected:
    CombinationSeamTest() { realLogin = true; }
    void SetUp() override
    {
        BasketAdjustWorld::SetUp();
        openModule();
    }

    // Chooses a basket of the manager of the given items ("code quantity" each), priced at
    // the given index of the price box, and waits for its pricing.
    void chooseItems(const QString& name, const QStringList& items, int priceIndex = kLimitUpIndex)
    {
        QString text = QStringLiteral("TZBASKET\t1\nBASKET\t1\t0\t%1\n").arg(name);
        for (const QString& item : items) {
            const QStringList parts = item.split(' ');
            text += QStringLiteral("ITEM\t%1\t1\t100\t%2\t-1\t%1\n").arg(parts[0], parts[1]);
        }
        writeBaskets(text + QStringLiteral("END\t1\t%1\n").arg(items.size()));
        child<QComboBox>("cmbEntrustPrice")->setCurrentIndex(priceIndex);
        child<QCheckBox>("checkSelfBasket")->setChecked(false);   // the list is read again when checked
        basketList()->setCurrentIndex(-1);
        chooseBasket(name);
        const QString count = QString::number(items.size());
        ASSERT_TRUE(pumpUntil([&] { return label("labelPosCountValue") == count; }));
    }
    QStringList pressTrade()
    {
        LibraryBoxAnswerer answerer;
        child<QPushButton>("btnTrade")->click();
        return answerer.texts;
    }
    std::string onlyPosition()
    {
        const std::vector<ArbPositionRecord> made = positions();
        EXPECT_EQ(made.size(), 1u);
        return made.empty() ? std::string() : std::string(made[0].id);
    }

    // The orders of the account at the broker, from the given count on.
    std::vector<sim::Order> brokerOrders(std::size_t from = 0)
    {
        std::vector<sim::Order> all = sim::SimExchange::instance().accountOrders("880001");
        return std::vector<sim::Order>(all.begin() + std::ptrdiff_t(std::min(from, all.size())), all.end());
    }
    static std::int64_t quantityOf(const std::vector<sim::Order>& orders, const char* code, int tradeType)
    {
        std::int64_t sum = 0;
        for (const sim::Order& o : orders)
            if (o.code == code && o.tradeType == tradeType)
                sum += o.quantity;
        return sum;
    }

    // The summary tab with only the given code ticked, at the given price index.
    void tickOnly(const char* code, int priceIndex)
    {
        TZ_QryPosInfo* tab = summaryTab();
        tab->refresh();
        for (int row = 0; row < tab->model()->rowCount(); ++row) {
            ComTradeInfoRecord record;
            std::memcpy(&record, tab->model()->getItemData(row), sizeof record);
            tab->model()->checkRow(row, std::strcmp(record.code, code) == 0);
        }
        tab->findChild<QComboBox*>("cmbPriceType")->setCurrentIndex(priceIndex);
    }
    QStringList pressSummary(const char* button)
    {
        LibraryBoxAnswerer answerer;
        summaryTab()->findChild<QPushButton*>(button)->click();
        return answerer.texts;
    }
    // A picture of the module at this step, when one is asked for (under a real screen).
    void shot(const char* name)
    {
        const QString folder = qEnvironmentVariable("TERMINAL_SHOT_DIR");
        if (folder.isEmpty())
            return;
        window->positionList()->refresh();
        summaryTab()->reloadKeepingTicks();
        testkit::processEvents();
        EXPECT_TRUE(window->grab().save(folder + "/" + name + ".png"));
    }
    static int cancellableOrders(const std::string& id)
    {
        char* records = nullptr;
        int count = 0;
        TZ_COMPOS_GetAllComTradeCancelInfo_1(ARB_POS_TYPE, id, &records, &count);
        TZ_COMPOS_ReleasePtr(&records, 1);
        return count;
    }
    ComTradeInfoRecord componentOf(const std::string& id, const char* code)
    {
        ComTradeInfoRecord found;
        std::memset(&found, 0, sizeof found);
        for (const ComTradeInfoRecord& c : components(id))
            if (std::strcmp(c.code, code) == 0)
                found = c;
        return found;
    }
};

} // namespace

// "按可交易数百分比交易" at 30 %: each item goes out at 30 % of its quantity, in whole lots.
TEST_F(CombinationSeamTest, APercentageOfTheBasketOrdersThatShareOfEachItem)
{
    chooseItems(QStringLiteral("三成"), {"601318 1000", "600036 2500"});
    child<QCheckBox>("checkEntrustCondition")->setChecked(true);
    child<QComboBox>("cmbEntrustPercent")->setEditText("30");
    const std::size_t before = brokerOrders().size();
    const QStringList boxes = pressTrade();
    ASSERT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
    EXPECT_TRUE(boxes[0].contains("<br>百分比交易：30%"));
    ASSERT_TRUE(pumpUntil([&] { return brokerOrders(before).size() >= 2; }));
    const std::vector<sim::Order> sent = brokerOrders(before);
    EXPECT_EQ(quantityOf(sent, "601318", sim::kTradeBuy), 300);
    EXPECT_EQ(quantityOf(sent, "600036", sim::kTradeBuy), 700) << "750 down to whole lots";
}

// Closing one component, then the other, then that one again after its close was cancelled:
// every close reaches the broker as a sell of what the component opened.
TEST_F(CombinationSeamTest, ComponentsCloseOneAfterAnotherAndAgainAfterACancel)
{
    chooseItems(QStringLiteral("两只"), {"601318 100", "600036 100"});
    ASSERT_EQ(pressTrade().size(), 1);
    const std::string id = onlyPosition();
    ASSERT_TRUE(pumpUntil([&] { return positionRecord(id).status == ARBPOS_OPENED; }));
    std::size_t before = brokerOrders().size();
    shot("spreadbook-1-opened");

    tickOnly("601318", kLimitDownIndex);
    EXPECT_EQ(pressSummary("btnPosClose"), QStringList{"确认进行平仓操作？"});
    ASSERT_TRUE(pumpUntil([&] { return componentOf(id, "601318").closed == 100; }));
    EXPECT_EQ(quantityOf(brokerOrders(before), "601318", sim::kTradeSell), 100);
    EXPECT_EQ(quantityOf(brokerOrders(before), "600036", sim::kTradeSell), 0);
    shot("spreadbook-2-first-closed");

    // the second component, while the position is closing, at a price that rests
    before = brokerOrders().size();
    tickOnly("600036", kLimitUpIndex);
    EXPECT_EQ(pressSummary("btnPosClose"), QStringList{"确认进行平仓操作？"});
    ASSERT_TRUE(pumpUntil([&] { return quantityOf(brokerOrders(before), "600036", sim::kTradeSell) == 100; }));
    ASSERT_TRUE(pumpUntil([&] { return cancellableOrders(id) == 1; })) << "answered by the broker";
    shot("spreadbook-3-second-resting");

    // cancelled, then closed again at a price that fills
    tickOnly("600036", kLimitDownIndex);
    EXPECT_EQ(pressSummary("btnCancel"), QStringList{"确定对选择的成分股进行撤单操作？"});
    ASSERT_TRUE(pumpUntil([&] { return componentOf(id, "600036").pending == 0; }));
    shot("spreadbook-4-cancelled");
    before = brokerOrders().size();
    EXPECT_EQ(pressSummary("btnPosClose"), QStringList{"确认进行平仓操作？"});
    ASSERT_TRUE(pumpUntil([&] { return positionRecord(id).status == ARBPOS_CLOSED; }));
    EXPECT_EQ(quantityOf(brokerOrders(before), "600036", sim::kTradeSell), 100);
    EXPECT_EQ(+positionRecord(id).closeProgress, 100.0);
    shot("spreadbook-5-closed-again");
}

// A placement that sends nothing fails, with the reason; one that holds back some items
// names them. Both at the time, through the tab's own box.
TEST_F(CombinationSeamTest, WhatTheManagerHeldBackIsToldAtOnce)
{
    struct Case
    {
        const char* name;
        QStringList items;
        QString told;
    } cases[] = {
        {"停牌一只", {"600606 100"}, QStringLiteral("开仓失败！<br>600606 买入 100 未委托：停牌")},
        {"停牌其一", {"600606 100", "601318 100"}, QStringLiteral("以下成分股未委托：<br>600606 买入 100 未委托：停牌")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = brokerOrders().size();
        chooseItems(QString::fromUtf8(c.name), c.items);
        const QStringList boxes = pressTrade();
        ASSERT_EQ(boxes.size(), 2) << boxes.join('|').toStdString();
        EXPECT_EQ(boxes[1], c.told);
        pump(500);
        EXPECT_EQ(quantityOf(brokerOrders(before), "600606", sim::kTradeBuy), 0);
    }
}

// Shares bought today cannot be sold: the close says so when it is pressed, sends nothing
// and leaves the position in its opening phase.
TEST_F(CombinationSeamTest, AComponentThatCannotBeSoldIsToldWhenClosing)
{
    // the demo account holds no 600004
    chooseItems(QStringLiteral("今买"), {"600004 100"});
    ASSERT_EQ(pressTrade().size(), 1);
    const std::string id = onlyPosition();
    ASSERT_TRUE(pumpUntil([&] { return positionRecord(id).status == ARBPOS_OPENED; }));
    const std::size_t before = brokerOrders().size();
    tickOnly("600004", kLimitDownIndex);
    const QStringList boxes = pressSummary("btnPosClose");
    ASSERT_EQ(boxes.size(), 2) << boxes.join('|').toStdString();
    EXPECT_EQ(boxes[1], "平仓失败！<br>600004 卖出 100 未委托：可用股份不足（可卖 0）");
    pump(500);
    EXPECT_TRUE(brokerOrders(before).empty());
    EXPECT_EQ(+positionRecord(id).status, ARBPOS_OPENED);
}

// The fund bar's asset line follows the account's fills.
TEST_F(CombinationSeamTest, TheFundBarFollowsTheFills)
{
    TZWnd_BasketInfo* bar = window->lowerArea()->accountBar();
    ASSERT_TRUE(pumpUntil([&] { return !bar->assetText().contains(QStringLiteral("可用资金：-")); }));
    const QString first = bar->assetText();
    chooseItems(QStringLiteral("买入"), {"600000 1000"});
    ASSERT_EQ(pressTrade().size(), 1);
    const std::string id = onlyPosition();
    ASSERT_TRUE(pumpUntil([&] { return positionRecord(id).status == ARBPOS_OPENED; }));
    QTimerEvent poll(bar->fundTimerId());
    QApplication::sendEvent(bar, &poll);
    EXPECT_TRUE(pumpUntil([&] { return bar->assetText() != first; })) << first.toStdString();
}

// Deleting a position forgets it, not its orders: with orders still resting at the broker the
// question says so first, and a declined question keeps the position and its orders.
TEST_F(CombinationSeamTest, DeletingAPositionWithRestingOrdersSaysSoFirst)
{
    chooseItems(QStringLiteral("挂单"), {"601318 100"}, kLimitDownIndex);   // a buy at limit-down rests
    ASSERT_EQ(pressTrade().size(), 1);
    const std::string id = onlyPosition();
    ASSERT_TRUE(pumpUntil([&] { return cancellableOrders(id) == 1; }));
    TZStk_PosScan* list = window->positionList();
    list->refresh();
    list->tableView()->setCurrentIndex(list->tableView()->model()->index(0, 1));
    {
        LibraryBoxAnswerer declining(false);
        list->deleteSelected();
        ASSERT_EQ(declining.texts.size(), 1);
        EXPECT_EQ(declining.texts[0], QStringLiteral("尚有1笔委托未完成，删除后这些委托仍在柜台，不再随头寸跟踪。<br>是否删除头寸: %1？")
                                          .arg(QString::fromStdString(id)));
    }
    EXPECT_EQ(positions().size(), 1u);
    LibraryBoxAnswerer accepting;
    list->deleteSelected();
    EXPECT_TRUE(positions().empty());
    pump(500);
    bool resting = false;
    for (const sim::Order& o : brokerOrders())
        resting = resting || (o.code == "601318" && o.status == sim::kOrderReported);
    EXPECT_TRUE(resting) << "the order goes on at the broker";
}

// After a first close, another component's opening buy still rests at the broker: the tab
// counts it as pending and "撤单" cancels it there.
TEST_F(CombinationSeamTest, AnotherComponentsRestingBuyStaysPendingAndCancellableAfterAFirstClose)
{
    chooseItems(QStringLiteral("一平一挂"), {"601318 100", "600036 100"}, kLimitDownIndex);   // both rest
    ASSERT_EQ(pressTrade().size(), 1);
    const std::string id = onlyPosition();
    ASSERT_TRUE(pumpUntil([&] { return cancellableOrders(id) == 2; }));
    // 601318 again at a price that fills, then closed
    tickOnly("601318", kLimitUpIndex);
    EXPECT_EQ(pressSummary("btnCancelAdd"), QStringList{"确认进行撤+补操作？"});
    ASSERT_TRUE(pumpUntil([&] { return componentOf(id, "601318").opened == 100; }));
    tickOnly("601318", kLimitDownIndex);
    EXPECT_EQ(pressSummary("btnPosClose"), QStringList{"确认进行平仓操作？"});
    ASSERT_TRUE(pumpUntil([&] { return componentOf(id, "601318").closed == 100; }));

    // the row of 600036 as the tab shows it
    tickOnly("600036", kLimitDownIndex);
    TZ_QryPosInfo* tab = summaryTab();
    int row = -1;
    for (int i = 0; i < tab->model()->rowCount(); ++i) {
        ComTradeInfoRecord record;
        std::memcpy(&record, tab->model()->getItemData(i), sizeof record);
        if (std::strcmp(record.code, "600036") == 0)
            row = i;
    }
    ASSERT_GE(row, 0);
    EXPECT_EQ(tab->model()->data(tab->model()->index(row, 12)).toString(), "100") << "挂单量";
    const std::size_t before = brokerOrders().size();
    EXPECT_EQ(pressSummary("btnCancel"), QStringList{"确定对选择的成分股进行撤单操作？"});
    ASSERT_TRUE(pumpUntil([&] { return componentOf(id, "600036").pending == 0; }));
    bool cancelled = false;
    for (const sim::Order& o : brokerOrders())
        cancelled = cancelled || (o.code == "600036" && o.tradeType == sim::kTradeBuy && o.status == sim::kOrderCancelled);
    EXPECT_TRUE(cancelled) << "the buy was cancelled at the broker";
    EXPECT_TRUE(brokerOrders(before).empty()) << "a cancel sends no order";
}

// A basket at 30 % orders 30 %; a batch adjustment of the same position afterwards orders what
// its basket says.
TEST_F(CombinationSeamTest, AnAdjustmentAfterABasketAtAPercentageSendsItsWholeQuantity)
{
    chooseItems(QStringLiteral("三成"), {"601318 1000"});
    child<QCheckBox>("checkEntrustCondition")->setChecked(true);
    child<QComboBox>("cmbEntrustPercent")->setEditText("30");
    std::size_t before = brokerOrders().size();
    ASSERT_EQ(pressTrade().size(), 1);
    const std::string id = onlyPosition();
    ASSERT_TRUE(pumpUntil([&] { return brokerOrders(before).size() == 1; }));
    EXPECT_EQ(quantityOf(brokerOrders(before), "601318", sim::kTradeBuy), 300);

    window->lowerArea()->tradeArea()->tabWidget()->setCurrentIndex(1);
    adjust = static_cast<TZ_BasketAdjust*>(window->lowerArea()->tradeArea()->tab(1));
    trade = adjust;
    testkit::processEvents();
    choosePosition(id);
    chooseItems(QStringLiteral("调整"), {"601318 1000"});
    before = brokerOrders().size();
    const QStringList boxes = pressAdjust();
    ASSERT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("<br>调入头寸：%1").arg(QString::fromStdString(id))));
    ASSERT_TRUE(pumpUntil([&] { return !brokerOrders(before).empty(); }));
    pump(500);
    EXPECT_EQ(quantityOf(brokerOrders(before), "601318", sim::kTradeBuy), 1000);
}

// A suspended component of the basket is never bought: it stays in the target with what it
// still wants, and the position does not read opened while it is missing.
TEST_F(CombinationSeamTest, ASuspendedComponentKeepsThePositionFromReadingOpened)
{
    chooseItems(QStringLiteral("停牌其一"), {"600606 100", "601318 100"});
    const QStringList boxes = pressTrade();
    ASSERT_EQ(boxes.size(), 2) << boxes.join('|').toStdString();
    const std::string id = onlyPosition();
    ASSERT_TRUE(pumpUntil([&] { return componentOf(id, "601318").opened == 100; }));
    pump(500);
    const ArbPositionRecord position = positionRecord(id);
    EXPECT_EQ(+position.status, ARBPOS_OPENING);
    EXPECT_LT(+position.openProgress, 100.0);
    const ComTradeInfoRecord waiting = componentOf(id, "600606");
    EXPECT_EQ(+waiting.toOpen, 100) << "待开量";
    EXPECT_EQ(+waiting.targetQty, 100);
    // the position list shows it as still opening
    TZStk_PosScan* list = window->positionList();
    list->refresh();
    ASSERT_EQ(list->model()->rowCount(), 1);
    ArbPositionRecord shown;
    std::memcpy(&shown, list->model()->getItemData(0), sizeof shown);
    EXPECT_EQ(+shown.status, ARBPOS_OPENING);
}

// A repair of a component that is opened, or a close of one that is closed, has nothing left
// to send: the tab says so instead of a failure, and nothing reaches the broker.
TEST_F(CombinationSeamTest, NothingLeftToSendIsToldAsSuch)
{
    chooseItems(QStringLiteral("已开"), {"601318 100"});
    ASSERT_EQ(pressTrade().size(), 1);
    const std::string id = onlyPosition();
    ASSERT_TRUE(pumpUntil([&] { return positionRecord(id).status == ARBPOS_OPENED; }));
    const struct
    {
        const char* button;
        QStringList told;
    } steps[] = {
        {"btnAdd", {QStringLiteral("确认进行补单操作？"), QStringLiteral("无需补单")}},
        {"btnPosClose", {QStringLiteral("确认进行平仓操作？")}},
        {"btnPosClose", {QStringLiteral("确认进行平仓操作？"), QStringLiteral("无需平仓")}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.button);
        tickOnly("601318", kLimitDownIndex);
        const std::size_t before = brokerOrders().size();
        EXPECT_EQ(pressSummary(step.button), step.told);
        pump(500);
        if (step.told.size() == 2) {
            EXPECT_TRUE(brokerOrders(before).empty());
        } else {
            ASSERT_TRUE(pumpUntil([&] { return componentOf(id, "601318").closed == 100; }));
        }
    }
}

// The notes of a call are the lines that call wrote: a re-entry that the broker's confirmed
// cancel starts meanwhile, and that could not be sent, is not told as held back by the call.
TEST_F(CombinationSeamTest, AReEntryHeldBackMeanwhileIsNoNoteOfAnotherCall)
{
    chooseItems(QStringLiteral("重新委托"), {"600036 100"}, kLimitDownIndex);   // rests
    ASSERT_EQ(pressTrade().size(), 1);
    const std::string id = onlyPosition();
    ASSERT_TRUE(pumpUntil([&] { return cancellableOrders(id) == 1; }));
    char* coms = nullptr;
    int comCount = 0;
    ASSERT_TRUE(TZ_COMPOS_GetAllComInfoByIdentify_1(ARB_POS_TYPE, id, &coms, &comCount));
    ASSERT_GT(comCount, 0);
    const std::string comId(coms);
    TZ_COMPOS_ReleasePtr(&coms, 1);

    // cancelled and entered again at a price kind that gives no price: held back once the cancel is seen
    ComCancelItem item;
    std::memset(&item, 0, sizeof item);
    std::strcpy(item.code, "600036");
    item.market = 1;
    ComReEntrustParams params;
    std::memset(&params, 0, sizeof params);
    params.priceType = 99;
    params.reserved20 = 1;
    ASSERT_TRUE(TZ_COMPOS_ComReEntrust(ARB_POS_TYPE, id, comId, {item}, params));
    const HeldBackNotes notes(ARB_POS_TYPE, id);
    const auto reEntryHeldBack = [&] {
        char* records = nullptr;
        int count = 0;
        bool found = false;
        if (TZ_COMPOS_GetAllComTradeLogInfo_1(ARB_POS_TYPE, id, &records, &count) && records) {
            for (int i = 0; i < count; ++i) {
                ComTradeLogRecord line;
                std::memcpy(&line, records + std::size_t(i) * sizeof line, sizeof line);
                found = found || win32::fromGbk(line.text).contains(QStringLiteral("600036 买入 100"));
            }
        }
        TZ_COMPOS_ReleasePtr(&records, 1);
        return found;
    };
    ASSERT_TRUE(pumpUntil(reEntryHeldBack));
    EXPECT_TRUE(notes.lines().isEmpty()) << notes.lines().join('|').toStdString();
}
