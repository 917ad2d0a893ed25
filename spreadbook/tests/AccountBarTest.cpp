/*
 * Checks the account bar of the module window: its fund account, asset line, position label and
 * two buttons. The fixture logs the account in, opens the module and takes the bar from the
 * window's lower area, so each fixture test works on the bar in its real place. Broker answers and
 * posted messages arrive while events are pumped, so tests poll with a time limit before they
 * compare. The trade test follows one basket from the button through the position store to the
 * broker's orders, fills and funds, while one test builds a bar alone, without a login.
 */
#include "BasketTradeWorld.h"
#include "include/AnswerHead.h"
#include "platform/listkeeper/CBasketManagerDlg.h"
#include "spreadbook/common/CombMessages.h"
#include "spreadbook/common/TZ_QListView.h"
#include "spreadbook/positions/TZStk_PosScan.h"
#include "spreadbook/shell/TZWnd_BasketInfo.h"
#include <QPushButton>
#include <QTabWidget>
#include <QPixmap>
#include <QTimer>

using namespace comb;
using namespace combtest;

namespace {

// The module with the demo account really logged in: its funds come from the simulated broker.
class AccountBarTest : public BasketTradeWorld
{
protected:
    // GoogleTest constructs the fixture before it calls SetUp, so the flag is already set when the
    // base SetUp and openModule run.
    AccountBarTest() { realLogin = true; }
    void SetUp() override
    {
        BasketTradeWorld::SetUp();
        openModule();
        bar = window->lowerArea()->accountBar();
    }
    // Two fixed decimals, so 1234.5 gives "1234.50"; the asset line is searched for exactly this
    // text.
    static QString money(double value) { return QString::number(value, 'f', 2); }
    TZWnd_BasketInfo* bar = nullptr;
};

AnswerHead answerOf(int functionId, int result)
{
    AnswerHead head;
    // Fields not set below are zero, so the handler is never given indeterminate bytes.
    std::memset(&head, 0, sizeof head);
    head.size = ANSWER_HEAD_SIZE;
    head.id = functionId;
    head.result = result;
    return head;
}

} // namespace

TEST_F(AccountBarTest, TheFundAccountShowsAtOnceAndTheAssetLineAfterTheAnswer)
{
    EXPECT_EQ(bar->accountText(), "880001");
    EXPECT_FALSE(bar->retryTimer()->isActive());
    // A label followed directly by a dash means a value has not arrived; the line counts as
    // answered once no such pair is left.
    ASSERT_TRUE(pumpUntil([this] { return !bar->assetText().contains("：-"); })) << bar->assetText().toStdString();
    sim::Funds funds;
    ASSERT_TRUE(sim::SimExchange::instance().accountFunds("880001", funds));
    const QString line = bar->assetText();
    EXPECT_TRUE(line.startsWith("总资产：")) << line.toStdString();
    EXPECT_EQ(line.split("    ").size(), 4) << line.toStdString();
    // The separators on both sides make the whole amount match, not just its leading digits, and
    // place the field between two others.
    EXPECT_TRUE(line.contains("    可用资金：" + money(funds.available) + "    ")) << line.toStdString();

    // an answer of another function, or a failed one, leaves the line and is still taken
    for (const AnswerHead& head : {answerOf(110304, 0), answerOf(110301, -1)}) {
        // SendMessage returns only after the message was handled, so the pointer to the loop's
        // head stays valid for the handler and the text can be compared at once.
        EXPECT_EQ(SendMessage(win32::handleOf(bar), WM_TRADE_ANSWER, reinterpret_cast<WPARAM>(&head), 0), 0);
        EXPECT_EQ(bar->assetText(), line);
    }
}

TEST_F(AccountBarTest, TheLabelFollowsSelectionAndDeletion)
{
    char id[] = "00000003";
    char other[] = "00000004";
    send(WM_COMB_POS_SELECTED, WPARAM(id), 0);
    EXPECT_EQ(bar->positionText(), "00000003");
    // The deletion message carries the id in its second parameter, unlike the selection, which
    // uses the first. An id other than the shown one leaves the label alone.
    send(WM_COMB_POS_DELETED, 0, LPARAM(other));
    EXPECT_EQ(bar->positionText(), "00000003");
    send(WM_COMB_POS_DELETED, 0, LPARAM(id));
    EXPECT_EQ(bar->positionText(), "-");
    send(WM_COMB_POS_SELECTED, WPARAM(id), 0);
    // With 1 as the first parameter no id is needed: the label is cleared whatever position it
    // shows.
    send(WM_COMB_POS_DELETED, 1, 0);
    EXPECT_EQ(bar->positionText(), "-");
}

TEST_F(AccountBarTest, RefreshRefreshesTheCurrentQueryTabAndTheManagerOpens)
{
    auto* samples = static_cast<TZ_QryBasketInfo*>(window->lowerArea()->queryArea()->tab(0));
    // The samples come from the trade tab's own basket: the tab sends it again every 3 s while
    // shown, so samples set by hand could be replaced before the refresh arrives.
    typeEtf("510300");
    ASSERT_TRUE(testkit::processEventsUntil([&] { return samples->model()->rowCount() > 0; },
                                            std::chrono::seconds(60)));
    // The row count is kept before the model is emptied, because the refresh is judged by the same
    // number of rows coming back.
    const int shown = samples->model()->rowCount();
    samples->model()->clearModelData();
    ASSERT_EQ(samples->model()->rowCount(), 0);
    bar->findChild<QPushButton*>("btnRefresh")->click();
    // the refresh arrives as a posted message: on a loaded machine one pass may not bring it
    EXPECT_TRUE(testkit::processEventsUntil([&] { return samples->model()->rowCount() == shown; },
                                            std::chrono::seconds(60)))
        << samples->model()->rowCount() << " rows of " << shown;

    bar->findChild<QPushButton*>("btnBasketMgr")->click();
    testkit::processEvents();
    EXPECT_NE(CBasketManagerDlg::OpenManager(), nullptr);
    delete CBasketManagerDlg::OpenManager();
}

TEST(AccountBarWithoutAccount, AsksAgainEvery500MsUntilAnAccountIsLoggedIn)
{
    TZWnd_BasketInfo bar;
    EXPECT_TRUE(bar.retryTimer()->isActive());
    EXPECT_EQ(bar.retryTimer()->interval(), 500);
    EXPECT_EQ(bar.accountText(), "-");
    EXPECT_EQ(bar.positionText(), "-");
    // With no account to load, the attempt must leave the timer running, or the bar would stop
    // asking.
    bar.loadAccount(false);
    EXPECT_TRUE(bar.retryTimer()->isActive());
}

TEST_F(AccountBarTest, ATradedBasketOpensAPositionWhoseOrdersReachTheBroker)
{
    sim::Funds before;
    ASSERT_TRUE(sim::SimExchange::instance().accountFunds("880001", before));
    typeEtf("510300");
    {
        // The answerer lives only for this block and collects the box texts. Exactly one text
        // means that the trade raised no second box with a refusal or a notice.
        LibraryBoxAnswerer answerer;
        trade->findChild<QPushButton*>("btnTrade")->click();
        ASSERT_EQ(answerer.texts.size(), 1) << answerer.texts.join('|').toStdString();
    }
    char* records = nullptr;
    int count = 0;
    ASSERT_TRUE(TZ_COMPOS_GetAllArbPosInfoByType_1(ARB_POS_TYPE, 0, &records, &count));
    ASSERT_EQ(count, 1);
    ArbPositionRecord position;
    // The record is copied out before the store's memory is released, so position stays usable in
    // the checks below.
    std::memcpy(&position, records, sizeof position);
    TZ_COMPOS_ReleasePtr(&records, 1);
    EXPECT_EQ(bar->positionText(), QString::fromLatin1(position.id));
    EXPECT_EQ(window->lowerArea()->queryArea()->tabWidget()->currentIndex(), 1);
    // the position list shows it at its next load
    testkit::processEvents();
    EXPECT_EQ(window->positionList()->recordCount(), 1);

    EXPECT_TRUE(pumpUntil([] { return sim::SimExchange::instance().accountOrders("880001").size() >= 20; }, 20000, 50));
    EXPECT_TRUE(pumpUntil([] { return !sim::SimExchange::instance().accountFills("880001").empty(); }, 20000, 50));
    sim::Funds after;
    ASSERT_TRUE(sim::SimExchange::instance().accountFunds("880001", after));
    // The purchase has to lower the available funds, which is why they were read before the button
    // was pressed.
    EXPECT_LT(after.available, before.available);
    std::int64_t bought = 0;
    for (const sim::Position& holding : sim::SimExchange::instance().accountPositions("880001"))
        bought += holding.todayBought;
    EXPECT_GT(bought, 0);

    // a picture of the module after the trade, when one is asked for (run under a real screen)
    const QString shots = qEnvironmentVariable("TERMINAL_SHOT_DIR");
    if (!shots.isEmpty()) {
        window->positionList()->refresh();
        window->lowerArea()->queryArea()->refreshCurrentTab();
        pump(1000);
        EXPECT_TRUE(window->grab().save(shots + "/spreadbook-basket-trade.png"));
    }
}
