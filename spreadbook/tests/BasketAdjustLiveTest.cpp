#include "BasketAdjustWorld.h"
#include "spreadbook/common/CombMessages.h"
#include "spreadbook/common/TZ_QListView.h"
#include "spreadbook/positions/TZStk_PosScan.h"
#include <QPixmap>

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
