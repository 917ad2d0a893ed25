#include "BasketAdjustWorld.h"
#include "WorkbookFixtures.h"
#include "platform/listkeeper/CBasketManagerDlg.h"
#include "spreadbook/common/CombMessages.h"
#include "spreadbook/common/TZ_QListView.h"
#include "spreadbook/positions/TZStk_PosScan.h"
#include <QPixmap>
#include <QTableWidget>
#include <QtTest/QTest>
#include <map>

using namespace comb;
using namespace combtest;

namespace {

// The module with the demo account really logged in: the orders reach the simulated broker.
class BasketAdjustLiveTest : public BasketAdjustWorld
{
protected:
    BasketAdjustLiveTest() { realLogin = true; }
    void SetUp() override
    {
        BasketAdjustWorld::SetUp();
        openModule();
    }
    QStringList summaryCodes()
    {
        QStringList codes;
        TZ_QListView* model = summaryTab()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            ComTradeInfoRecord component;
            std::memcpy(&component, model->getItemData(row), sizeof component);
            codes << QString::fromLatin1(component.code);
        }
        codes.sort();
        return codes;
    }
};

} // namespace

TEST_F(BasketAdjustLiveTest, ABasketAdjustedIntoAnOpenPositionShowsItsNewComponentsInTheSummary)
{
    // a position opened from an ETF's list in the basket trade tab
    typeEtf("510050");
    {
        LibraryBoxAnswerer answerer;
        trade->findChild<QPushButton*>("btnTrade")->click();
        // the list's suspended 600606 is told at once as not sent
        ASSERT_EQ(answerer.texts.size(), 2) << answerer.texts.join('|').toStdString();
        EXPECT_EQ(answerer.texts[1], "以下成分股未委托：<br>600606 买入 7800 未委托：停牌");
    }
    const std::vector<ArbPositionRecord> made = positions();
    ASSERT_EQ(made.size(), 1u);
    const std::string id(made[0].id);
    const QStringList opened = codesOf(trade->items());
    ASSERT_TRUE(pumpUntil([] { return !sim::SimExchange::instance().accountFills("880001").empty(); }, 20000, 50));
    const std::size_t ordersBefore = sim::SimExchange::instance().accountOrders("880001").size();

    // the batch-adjust tab, the position double-clicked in the position list
    window->lowerArea()->tradeArea()->tabWidget()->setCurrentIndex(1);
    adjust = static_cast<TZ_BasketAdjust*>(window->lowerArea()->tradeArea()->tab(1));
    trade = adjust;
    testkit::processEvents();
    ArbPositionRecord record = positionRecord(id);
    ASSERT_LT(record.status, 4);
    send(WM_COMB_POS_ACTIVATED, reinterpret_cast<WPARAM>(&record));
    testkit::processEvents();
    ASSERT_EQ(positionBox()->currentText().toStdString(), id);

    chooseBasket(QStringLiteral("沪深样本三十"));
    ASSERT_TRUE(pumpUntil([this] { return label("labelEntrustPosValue") != "-"; }));
    const QStringList added = codesOf(adjust->items());
    {
        LibraryBoxAnswerer answerer;
        child<QPushButton>("btnTrade")->click();
        ASSERT_EQ(answerer.texts.size(), 1) << answerer.texts.join('|').toStdString();
        EXPECT_TRUE(answerer.texts[0].contains("<br>批量调整：沪深样本三十"));
    }
    // the position keeps its name and its one combination; its components are both baskets'
    EXPECT_EQ(win32::fromGbk(positionRecord(id).name), "510050");
    EXPECT_EQ(combinations(id).size(), 1u);
    QStringList expected = opened + added;
    expected.removeDuplicates();
    expected.sort();
    QStringList stored = componentCodes(components(id));
    stored.sort();
    EXPECT_EQ(stored, expected);

    // the summary tab came to the front with the position and lists the new components
    EXPECT_EQ(frontQueryTab(), 1);
    EXPECT_STREQ(summaryTab()->positionId(), id.c_str());
    pump(1000);
    EXPECT_EQ(summaryCodes(), expected);
    EXPECT_TRUE(pumpUntil([&] { return sim::SimExchange::instance().accountOrders("880001").size() > ordersBefore; },
                          20000, 50));

    // a picture of the module after the adjustment, when one is asked for (under a real screen)
    const QString shots = qEnvironmentVariable("TERMINAL_SHOT_DIR");
    if (!shots.isEmpty()) {
        window->positionList()->refresh();
        window->lowerArea()->queryArea()->refreshCurrentTab();
        pump(1000);
        EXPECT_TRUE(window->grab().save(shots + "/spreadbook-batch-adjust.png"));
    }
}

namespace {

QStringList basketNamesOf(const QTableWidget* table)
{
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row)
        names << table->item(row, 0)->text();
    return names;
}

QStringList storedBasketNames()
{
    BasketEntry* list = nullptr;
    int count = 0;
    TZMGR_GetBasketList(list, count);
    QStringList names;
    for (int i = 0; list && i < count; ++i)
        names << win32::fromGbk(list[i].name, int(sizeof list[i].name));
    TZMGR_ReleasePtr(list, true);
    return names;
}

} // namespace

// A basket imported in the basket trade tab is offered for the rest of the run beside the
// stored ones: in the batch-adjust tab's basket box, where it is traded into a position, and in
// the basket manager, which never writes it to the basket file.
TEST_F(BasketAdjustLiveTest, ABasketImportedInThisRunIsOfferedByTheBatchAdjustAndTheBasketManager)
{
    testkit::TempFolder files;
    const QString path = files.file(QStringLiteral("调仓篮子.xlsx"));
    ASSERT_TRUE(workbook::writeXlsx(path, {{"证券代码", "数量", "金额", "方向"},
                                           {"600000", "#200", "#0", "买入"},
                                           {"600036", "#300", "#0", "买入"}}));
    ASSERT_EQ(importFile(path), QStringList{"导入成功！"});

    window->lowerArea()->tradeArea()->tabWidget()->setCurrentIndex(1);
    adjust = static_cast<TZ_BasketAdjust*>(window->lowerArea()->tradeArea()->tab(1));
    trade = adjust;
    testkit::processEvents();
    child<QCheckBox>("checkSelfBasket")->setChecked(true);
    // a press on the basket box lists the stored baskets and the imported one
    QTest::mouseClick(basketList(), Qt::LeftButton);
    basketList()->hidePopup();
    testkit::processEvents();
    QStringList offered;
    for (int i = 0; i < basketList()->count(); ++i)
        offered << basketList()->itemText(i);
    EXPECT_TRUE(offered.contains(QStringLiteral("沪深样本三十"))) << offered.join('|').toStdString();
    ASSERT_EQ(offered.count(QStringLiteral("调仓篮子")), 1) << offered.join('|').toStdString();

    basketList()->setCurrentIndex(offered.indexOf(QStringLiteral("调仓篮子")));
    ASSERT_EQ(codesOf(adjust->items()), (QStringList{"600000", "600036"}));
    ASSERT_TRUE(pumpUntil([this] { return label("labelEntrustPosValue") == "2"; }));
    child<QPushButton>("btnNewPos")->click();
    testkit::processEvents();
    const std::string id = positionBox()->currentText().toStdString();
    ASSERT_FALSE(id.empty());
    const std::size_t before = sim::SimExchange::instance().accountOrders("880001").size();
    const QStringList boxes = pressAdjust();
    ASSERT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
    EXPECT_TRUE(boxes[0].contains("<br>批量调整：调仓篮子")) << boxes[0].toStdString();
    QStringList made = componentCodes(components(id));
    made.sort();
    EXPECT_EQ(made, (QStringList{"600000", "600036"}));

    // both orders reach the broker as the basket says
    std::map<std::string, std::int64_t> sent;
    ASSERT_TRUE(pumpUntil(
        [&] {
            const auto orders = sim::SimExchange::instance().accountOrders("880001");
            sent.clear();
            for (std::size_t i = before; i < orders.size(); ++i)
                sent[orders[i].code] += orders[i].quantity;
            return sent.size() == 2;
        },
        20000, 50));
    EXPECT_EQ(sent, (std::map<std::string, std::int64_t>{{"600000", 200}, {"600036", 300}}));

    // the basket manager lists it after the stored baskets; a save keeps it out of the file
    window->findChild<QPushButton*>("btnBasketMgr")->click();
    CBasketManagerDlg* manager = CBasketManagerDlg::OpenManager();
    ASSERT_NE(manager, nullptr);
    const QStringList managed = basketNamesOf(manager->findChild<QTableWidget*>("tableBaskets"));
    EXPECT_EQ(managed.size(), 6) << managed.join('|').toStdString();
    EXPECT_EQ(managed.value(5), QStringLiteral("调仓篮子"));
    manager->findChild<QPushButton*>("btnSave")->click();
    QFile file(baskets.file(CBasketKeeper::FILE_NAME));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = win32::fromGbk(file.readAll());
    EXPECT_TRUE(written.contains(QStringLiteral("沪深样本三十")));
    EXPECT_FALSE(written.contains(QStringLiteral("调仓篮子")));
    EXPECT_EQ(storedBasketNames(), managed);
    delete manager;
}
