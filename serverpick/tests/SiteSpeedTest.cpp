/*
 * Tests the dialog that shows the delay of each market and trade site and lets the user choose one
 * of each. The trade side is measured against the simulated exchange, while FakeMarketCalls
 * records the market requests and supplies the records of their answer. That answer is posted to
 * the site manager window, which passes it on to the speed dialog. The tests then read the table
 * models for texts and colours, and ask the dialog for the chosen indexes.
 */
#include "FakeMarketCalls.h"
#include "SiteTestSupport.h"

#include "include/WindowMessageIds.h"
#include "platform/win32/WindowMessages.h"
#include "serverpick/CDlgSiteManager.h"
#include "serverpick/CDlgSiteSpeed.h"
#include "serverpick/TZSiteSetApi.h"

#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A copy of what one table row shows. The state colour comes from the state cell, the background
// from the first cell, where a green one marks the chosen site.
struct Row
{
    QString name;
    QString address;
    QString port;
    QString delay;
    QString state;
    QColor stateColour;
    QColor background;
};

// Reads the items directly, so the table must use a QStandardItemModel and the row must exist; for
// a row such as -1 there is no item to read.
Row rowOf(QTableView* table, int row)
{
    auto* model = static_cast<QStandardItemModel*>(table->model());
    Row r;
    r.name = model->item(row, 0)->text();
    r.address = model->item(row, 1)->text();
    r.port = model->item(row, 2)->text();
    r.delay = model->item(row, 3)->text();
    r.state = model->item(row, 4)->text();
    r.stateColour = model->item(row, 4)->foreground().color();
    r.background = model->item(row, 0)->background().color();
    return r;
}

// Finds a site by the port it shows, so the tests need not assume an order of rows. Gives the
// first match, or -1 if there is none.
int rowOfPort(QTableView* table, int port)
{
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        if (table->model()->index(row, 2).data().toString() == QString::number(port))
            return row;
    }
    return -1;
}

class SiteSpeed : public sitetest::SiteDialogTest
{
protected:
    void SetUp() override
    {
        SiteDialogTest::SetUp();
        // The vector forms only copy what the store has cached, so the base class has to be set up
        // before them.
        TZ_GetMarketSiteInfo(marketSites);
        TZ_GetTradeSiteInfo(tradeSites, 0);
        // The fake must be in place before the manager, which already asks for a measurement when
        // it opens.
        market = std::make_unique<FakeMarketCalls>();
        manager = std::make_unique<CDlgSiteManager>(10111, nullptr);
        manager->show();
    }
    void TearDown() override
    {
        // Taken down in reverse order: the speed dialog was built on the manager, and the fake
        // stays until both dialogs are gone.
        speed.reset();
        manager.reset();
        market.reset();
        SiteDialogTest::TearDown();
    }
    // Replaces any dialog opened earlier. The two numbers are the rows to mark as chosen in each
    // list.
    void openSpeed(int marketCurrent, int tradeCurrent)
    {
        speed = std::make_unique<CDlgSiteSpeed>(10111, manager.get());
        speed->SetMarketSites(marketSites, marketCurrent);
        speed->SetTradeSites(tradeSites, tradeCurrent);
        speed->show();
        testkit::processEvents();
        // The tables belong to the dialog, so these pointers are good only until the next
        // openSpeed, which looks them up again.
        marketTable = speed->findChild<QTableView*>("tV_MSite");
        tradeTable = speed->findChild<QTableView*>("tV_TSite");
    }
    void postMarketAnswer()
    {
        // The message carries only the address of the answer, so the head and its records must
        // stay alive until the events below are processed.
        PostMessage(win32::handleOf(manager.get()), WM_MARKET_SPEED_RESULT,
                    reinterpret_cast<WPARAM>(marketSpeedHead()), 0);
        testkit::processEvents();
        testkit::processEvents();
    }

    std::vector<TZ_MarketInfo> marketSites;
    std::vector<TZ_TradeInfo> tradeSites;
    std::unique_ptr<FakeMarketCalls> market;
    std::unique_ptr<CDlgSiteManager> manager;
    std::unique_ptr<CDlgSiteSpeed> speed;
    QTableView* marketTable = nullptr;
    QTableView* tradeTable = nullptr;
};

// The texts expected for one port, as UTF-8. A delay of "-1" goes with a site that could not be
// reached.
struct Expected
{
    int port;
    const char* delay;
    const char* state;
    QColor colour;
};

// The trade side is measured for real on the simulated exchange's trade sites; the market
// side gets the answer that the market-data library's speed tester gives for its sites.
TEST_F(SiteSpeed, ShowsEverySimulatedSiteOnTheRowOfItsAddressAndPort)
{
    openSpeed(0, 0);
    // the site dialog measured the site it shows on opening; the button measures again
    const QStringList before = market->callsStartingWith("speed");
    QTest::mouseClick(speed->findChild<QPushButton*>("btn_Speed"), Qt::LeftButton);
    // Compared with the calls logged before the click, so the measurement made on opening does not
    // count. One request covers all five market sites.
    EXPECT_EQ(market->callsStartingWith("speed"), before + QStringList{"speed 5"});
    // The trade answers need time to arrive; the slowest site that answers takes 450 ms.
    advance(1400);
    market->speedRecords = simulatedMarketRecords(marketSites);
    postMarketAnswer();

    const Expected trade[] = {
        {7801, "5", "良好", QColor(0, 127, 0)},
        {7802, "30", "良好", QColor(0, 127, 0)},
        {7803, "450", "一般", QColor(255, 140, 0)},
        {7804, "-1", "连接失败", QColor(220, 20, 60)},
    };
    ASSERT_EQ(tradeTable->model()->rowCount(), 4);
    for (const auto& e : trade) {
        SCOPED_TRACE(e.port);
        const int row = rowOfPort(tradeTable, e.port);
        // Ends the test if the port is not shown, since rowOf cannot read row -1.
        ASSERT_GE(row, 0);
        const Row r = rowOf(tradeTable, row);
        EXPECT_EQ(r.address, "127.0.0.1");
        EXPECT_EQ(r.delay, e.delay);
        EXPECT_EQ(r.state, QString::fromUtf8(e.state));
        EXPECT_EQ(r.stateColour, e.colour);
    }

    const Expected quotes[] = {
        {7701, "5", "良好", QColor(0, 127, 0)},
        {7702, "30", "良好", QColor(0, 127, 0)},
        {7703, "450", "一般", QColor(255, 140, 0)},
        {7704, "-1", "连接失败", QColor(220, 20, 60)},
        {7705, "10", "良好", QColor(0, 127, 0)},
    };
    ASSERT_EQ(marketTable->model()->rowCount(), 5);
    for (const auto& e : quotes) {
        SCOPED_TRACE(e.port);
        const Row r = rowOf(marketTable, rowOfPort(marketTable, e.port));
        EXPECT_EQ(r.delay, e.delay);
        EXPECT_EQ(r.state, QString::fromUtf8(e.state));
        EXPECT_EQ(r.stateColour, e.colour);
    }
}

TEST_F(SiteSpeed, RowsWaitForTheirFirstAnswer)
{
    openSpeed(1, 0);
    EXPECT_TRUE(tradeTable->isVisibleTo(speed.get()));
    EXPECT_FALSE(marketTable->isVisibleTo(speed.get()));
    for (QTableView* table : {tradeTable, marketTable}) {
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            const Row r = rowOf(table, row);
            // The delay reads "-1" both before the first answer and after a failure. Only the
            // state text tells them apart: 未连接 here, 连接失败 for a site that failed.
            EXPECT_EQ(r.delay, "-1");
            EXPECT_EQ(r.state, QString::fromUtf8("未连接"));
        }
    }
    // The chosen rows are marked from the start, without waiting for an answer: row 1 for the
    // market and row 0 for trade, as passed to openSpeed.
    EXPECT_EQ(rowOf(marketTable, 1).background, QColor(0, 160, 0));
    EXPECT_EQ(rowOf(tradeTable, 0).background, QColor(0, 160, 0));
    const QStringList headers = {"主站名称", "站点地址", "端口", "延时(ms)", "连接状态"};
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(tradeTable->model()->headerData(column, Qt::Horizontal).toString(), headers[column]);

    speed->findChild<QRadioButton*>("rBtn_Market")->click();
    EXPECT_TRUE(marketTable->isVisibleTo(speed.get()));
    EXPECT_FALSE(tradeTable->isVisibleTo(speed.get()));
}

TEST_F(SiteSpeed, AnswersOfAnotherKindOrAFailureChangeNothing)
{
    openSpeed(0, 0);
    market->speedRecords = simulatedMarketRecords(marketSites);
    // Both heads are copies of a good answer with a single field changed, so that field alone must
    // be the reason the rows stay as they are.
    AnswerHead failed = *marketSpeedHead();
    failed.result = -1;
    AnswerHead other = *marketSpeedHead();
    other.id = 1101;
    for (AnswerHead* head : {&failed, &other}) {
        PostMessage(win32::handleOf(manager.get()), WM_MARKET_SPEED_RESULT, reinterpret_cast<WPARAM>(head), 0);
        // Each head is a local variable whose address was posted, so its message has to be handled
        // before the test returns.
        testkit::processEvents();
        testkit::processEvents();
        EXPECT_EQ(rowOf(marketTable, 0).state, QString::fromUtf8("未连接"));
    }
}

// Only the trade sites of the account type, of every place and system.
TEST_F(SiteSpeed, ChoicesAreHandedBackOnReturnAndOnClose)
{
    openSpeed(0, 0);
    ASSERT_EQ(tradeTable->model()->rowCount(), 4);

    const QPoint third = tradeTable->visualRect(tradeTable->model()->index(2, 0)).center();
    // Covers both ways of choosing: a double click on the trade row, and for the market a current
    // row confirmed with btn_Select.
    QTest::mouseClick(tradeTable->viewport(), Qt::LeftButton, {}, third);
    QTest::mouseDClick(tradeTable->viewport(), Qt::LeftButton, {}, third);
    speed->findChild<QRadioButton*>("rBtn_Market")->click();
    marketTable->setCurrentIndex(marketTable->model()->index(3, 0));
    QTest::mouseClick(speed->findChild<QPushButton*>("btn_Select"), Qt::LeftButton);
    // The mark has to move, not spread: the row chosen before goes back to white.
    EXPECT_EQ(rowOf(tradeTable, 0).background, QColor(Qt::white));
    EXPECT_EQ(rowOf(tradeTable, 2).background, QColor(0, 160, 0));
    EXPECT_EQ(rowOf(marketTable, 0).background, QColor(Qt::white));
    EXPECT_EQ(rowOf(marketTable, 3).background, QColor(0, 160, 0));

    // Starts at a value that is neither a row nor the -1 for no choice, so an argument left unset
    // would show.
    int marketChoice = -9;
    int tradeChoice = -9;
    speed->GetSelectSite(marketChoice, tradeChoice);
    EXPECT_EQ(marketChoice, 3);
    EXPECT_EQ(tradeChoice, 2);   // index in the whole trade list: normal sites come first

    QTest::mouseClick(speed->findChild<QPushButton*>("btn_Cancel"), Qt::LeftButton);
    // Despite the button's name the dialog ends as accepted, and so does the title bar's close
    // button below. Only Escape rejects.
    EXPECT_EQ(speed->result(), QDialog::Accepted);

    openSpeed(0, 0);
    speed->findChild<QToolButton*>("siteCloseButton")->click();
    EXPECT_EQ(speed->result(), QDialog::Accepted);
    EXPECT_FALSE(speed->isVisible());

    openSpeed(0, 0);
    QTest::keyClick(speed.get(), Qt::Key_Escape);
    EXPECT_EQ(speed->result(), QDialog::Rejected);
}

TEST_F(SiteSpeed, AnEmptyListStillTakesTheAnswers)
{
    speed = std::make_unique<CDlgSiteSpeed>(10113, manager.get());
    speed->SetMarketSites({}, -1);
    speed->SetTradeSites({}, -1);
    speed->show();
    EXPECT_EQ(speed->findChild<QTableView*>("tV_TSite")->model()->rowCount(), 0);
    EXPECT_EQ(speed->findChild<QTableView*>("tV_MSite")->model()->rowCount(), 0);
    market->speedRecords = simulatedMarketRecords(marketSites);
    postMarketAnswer();   // passed on to the dialog, which has no row to show it on
    // Starts at 0, a valid row, so the -1 for no choice must come from the dialog.
    int m = 0, t = 0;
    speed->GetSelectSite(m, t);
    EXPECT_EQ(m, -1);
    EXPECT_EQ(t, -1);
}

} // namespace
