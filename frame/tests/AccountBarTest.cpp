/*
 * Drives NavigationMainTab and its four holdings tabs against FakeHoldingsCalls. The fixture logs
 * in a normal account (type 10111, server 3) and a futures account (type 10113, server 4) and
 * gives each one fund record. The tests start the bar, change the fake's data and send timer
 * events by hand, so that no test waits for a real timer, then read the labels by object name. Two
 * tests stand outside the fixture: one sets up its own logins for each case, the other checks that
 * simulated fund records have the sizes and offsets the tabs' layouts use.
 */
#include "frame/window/NavigationMainTab.h"
#include "frame/status/TZ_QTabHoldCredit.h"
#include "frame/status/TZ_QTabHoldFuture.h"
#include "frame/status/TZ_QTabHoldOption.h"
#include "frame/status/TZ_QTabHoldStock.h"
#include "frame/tests/FakeHoldingsCalls.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/testkit/PaintCounter.h"
#include "platform/tradehub/simulation/CSimFundFunctions.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimerEvent>
#include <gtest/gtest.h>
#include <memory>

class AccountBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        calls.login(3, "310000001", 10111);
        calls.login(4, "810000001", 10113);
        calls.addFund(110301, stockFunds('0', 12345.6, 1000.0, 11345.6, 800.25));
        calls.addFund(130301, futureFunds(500000.0, 420000.5, -1250.0));
    }
    void TearDown() override
    {
        // The bar is destroyed before the count is read, so blocks it releases on the way out are
        // included.
        bar.reset();
        EXPECT_EQ(calls.openBlocks, 0);   // every block handed out went back
    }
    void tick(HoldingsTab* tab)
    {
        // sendEvent delivers the event before it returns, so the labels can be checked right after
        // a tick.
        QTimerEvent event(tab->timerId());
        QApplication::sendEvent(tab, &event);
    }
    void tickAll()
    {
        tick(bar->stockTab());
        tick(bar->creditTab());
        tick(bar->futureTab());
        tick(bar->optionTab());
    }
    QString text(const char* name) { return bar->findChild<QLabel*>(name)->text(); }
    QStringList titles()
    {
        return {text("labelAssetGross"), text("labelAvbFund"), text("labelStockBalance"), text("labelDrawFund")};
    }
    QStringList figures()
    {
        return {text("labelAssetGrossText"), text("labelAvbFundText"), text("labelStockBalanceText"),
                text("labelDrawFundText")};
    }

    // Declared before the bar, so the fake is built first and is still there when the bar is
    // destroyed.
    FakeHoldingsCalls calls;
    std::unique_ptr<NavigationMainTab> bar = std::make_unique<NavigationMainTab>();
};

TEST_F(AccountBarTest, ListsANormalAndAFuturesLoginAndShowsTheLastFound)
{
    EXPECT_EQ(bar->accountType(), -1);   // before start
    EXPECT_EQ(NavigationMainTab::instance(), bar.get());
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("总资产："), QStringLiteral("可用资金："), QStringLiteral("市值："),
                                     QStringLiteral("可取资金：")}));
    EXPECT_EQ(figures(), (QStringList{"-", "-", "-", "-"}));

    bar->start();
    QComboBox* list = bar->accountList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), "310000001");
    EXPECT_EQ(list->itemText(1), "810000001");
    EXPECT_EQ(list->currentText(), "810000001");
    EXPECT_EQ(bar->accountType(), 10113);
    // Every tab is told the selected type, even one that has found no account. All four write to
    // the same labels, so after tickAll only the futures texts may stand there.
    for (HoldingsTab* tab : std::initializer_list<HoldingsTab*>{bar->stockTab(), bar->creditTab(), bar->futureTab(),
                                                                bar->optionTab()})
        EXPECT_EQ(tab->selectedType(), 10113);
    EXPECT_EQ(bar->stockTab()->serverId(), 3);
    EXPECT_EQ(bar->futureTab()->serverId(), 4);
    EXPECT_EQ(bar->creditTab()->serverId(), -1);   // still searching

    tickAll();
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("当前权益:"), QStringLiteral("可用保证金:"),
                                     QStringLiteral("平仓盈亏:"), QString()}));
    EXPECT_EQ(figures(), (QStringList{"500000.00", "420000.50", "-1250.00", QString()}));

    // a second account of a listed type is not added
    calls.login(5, "310000002", 10111);
    tickAll();
    EXPECT_EQ(list->count(), 2);
}

TEST_F(AccountBarTest, ChoosingTheNormalAccountSwitchesTheFigures)
{
    bar->start();
    tickAll();
    bar->accountList()->setCurrentIndex(0);
    EXPECT_EQ(bar->accountType(), 10111);
    EXPECT_EQ(figures(), (QStringList{"-", "-", "-", "-"}));   // the futures figures go at once
    tickAll();
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("总资产："), QStringLiteral("可用资金："), QStringLiteral("市值："),
                                     QStringLiteral("可取资金：")}));
    EXPECT_EQ(figures(), (QStringList{"12345.60", "1000.00", "11345.60", "800.25"}));

    // Going back must also empty the fourth figure, where the normal account has left 800.25.
    bar->accountList()->setCurrentIndex(1);
    tickAll();
    EXPECT_EQ(figures(), (QStringList{"500000.00", "420000.50", "-1250.00", QString()}));
}

TEST_F(AccountBarTest, OnlyTheFirstRenminbiRecordCounts)
{
    // With only the normal login left, start selects it and shows its figures without a tick.
    calls.logins = {calls.logins[0]};
    calls.funds[110301] = {};
    // Currency '0' is renminbi. The leading '1' record is skipped, the next gives 2.00, and the
    // second renminbi record must neither replace it nor be added to it.
    calls.addFund(110301, stockFunds('1', 1, 1, 1, 1));
    calls.addFund(110301, stockFunds('0', 2, 2, 2, 2));
    calls.addFund(110301, stockFunds('0', 3, 3, 3, 3));
    bar->start();
    EXPECT_EQ(figures(), (QStringList{"2.00", "2.00", "2.00", "2.00"}));

    calls.funds[110301] = {};
    calls.addFund(110301, stockFunds('2', 9, 9, 9, 9));   // no renminbi record: nothing is shown
    // The 2.00 figures of the earlier answer must not survive an answer without a usable record.
    tick(bar->stockTab());
    EXPECT_EQ(figures(), (QStringList{"-", "-", "-", "-"}));
}

TEST_F(AccountBarTest, EveryTitleAndFigureHasItsOwnRoom)
{
    calls.login(5, "900000001", 10114);
    CTZOptionAnsFun0301 option{};
    option.currency = '0';
    option.equity = 2008240.0;
    option.usedMargin = 123456789.5;
    option.available = 99999999.99;
    option.positionValue = -1234567.25;
    calls.addFund(140301, option);
    calls.addFund(110301, stockFunds('0', 49859898.0, 10000000.0, 39859898.0, 10000000.0));
    bar->resize(1126, 25);
    bar->show();
    bar->start();
    QComboBox* list = bar->accountList();
    // The long option titles come first, then the same labels must fit the normal account's texts
    // again.
    for (const char* account : {"900000001", "310000001"}) {
        SCOPED_TRACE(account);
        list->setCurrentIndex(list->findText(account));
        // The tick sets the texts and processEvents lets the layout settle; widths read earlier
        // could belong to the previous account.
        tickAll();
        QApplication::processEvents();
        const char* pairs[4][2] = {{"labelAssetGross", "labelAssetGrossText"}, {"labelAvbFund", "labelAvbFundText"},
                                   {"labelStockBalance", "labelStockBalanceText"}, {"labelDrawFund", "labelDrawFundText"}};
        for (const auto& pair : pairs) {
            QLabel* title = bar->findChild<QLabel*>(pair[0]);
            QLabel* figure = bar->findChild<QLabel*>(pair[1]);
            SCOPED_TRACE(title->text().toStdString() + figure->text().toStdString());
            // A dash fits almost anywhere, so the width checks mean something only once real
            // figures are shown.
            EXPECT_NE(figure->text(), "-");
            EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text()));
            EXPECT_GE(figure->width(), figure->fontMetrics().horizontalAdvance(figure->text()));
            // the figure starts after its title ends, with a gap between them
            EXPECT_GE(figure->x(), title->x() + title->fontMetrics().horizontalAdvance(title->text()) + 4);
            EXPECT_LE(figure->geometry().right(), bar->width());
        }
    }
}

TEST_F(AccountBarTest, FailedQueryClearsTheFigures)
{
    calls.logins = {calls.logins[0]};
    bar->start();
    EXPECT_EQ(figures()[0], "12345.60");
    // The record stays in the fake and only the result changes, so the dashes come from the
    // failure and not from missing data.
    calls.funds[110301].result = -1;
    tick(bar->stockTab());
    EXPECT_EQ(figures(), (QStringList{"-", "-", "-", "-"}));
}

TEST_F(AccountBarTest, ItemsWithoutAccountRecordAreNeverTaken)
{
    // One login has a null account with a 1 beside it, the other an account with a 0; either is
    // enough to be passed over.
    calls.logins = {{3, 10111, nullptr, 1}, {4, 10111, FakeHoldingsCalls::account("310000009", 10111), 0}};
    bar->start();
    EXPECT_EQ(bar->accountList()->count(), 0);
    EXPECT_EQ(bar->stockTab()->serverId(), -1);
    calls.login(6, "310000003", 10111);
    // The tab still has server id -1 and goes on searching, so this tick picks up the complete
    // login.
    tick(bar->stockTab());
    EXPECT_EQ(bar->accountList()->currentText(), "310000003");
}

TEST_F(AccountBarTest, TextsOfNoCurrentAccountKeepTheSelectedType)
{
    bar->start();
    bar->accountList()->addItem("999999999", QString());
    // Index 2 is the text added by hand. No login stands behind it, so the type stays that of the
    // futures account.
    bar->accountList()->setCurrentIndex(2);
    EXPECT_EQ(bar->accountType(), 10113);
}

TEST_F(AccountBarTest, AddButtonRunsTheLoginAndClearedBarStopsTheTabs)
{
    bar->start();
    bar->addAccountButton()->click();
    EXPECT_EQ(calls.loginRuns, 1);
    const int before = calls.fundQueries;
    // The bar object still exists after this call, so the ticks below do reach the tabs and the
    // unchanged count shows that they no longer query.
    NavigationMainTab::ClearInstance();
    tickAll();
    EXPECT_EQ(calls.fundQueries, before);
}

// A credit account logged in at start-up; a second account logged in later: a module's login
// of its own type is listed beside the credit account, which stays shown; a login from the
// bar's own button (the frame's login, which the window registry keeps) is shown.
TEST(AccountBarLogins, ALaterLoginIsListedAndShownOnlyWhenTheFrameLoggedItIn)
{
    // frameLogin is the account registered as the frame's own after the second login; shown and
    // type are the selection expected then.
    struct LaterCase { const char* name; const char* frameLogin; const char* shown; int type; };
    const LaterCase cases[] = {
        {"a module logs the normal account in", "880002", "880002", 10112},
        {"the add-account button logs the normal account in", "880001", "880001", 10111},
    };
    for (const LaterCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHoldingsCalls calls;
        calls.login(2, "880002", 10112);
        ASSERT_EQ(TZ_OnSetLoginAccInfo("880002"), 0);
        NavigationMainTab bar;
        bar.start();
        EXPECT_EQ(bar.accountList()->currentText(), "880002");
        EXPECT_EQ(bar.accountType(), 10112);

        calls.login(1, "880001", 10111);
        // In the first case the registry still names 880002, so 880001 is only listed. In the
        // second it names 880001 and the selection moves there.
        ASSERT_EQ(TZ_OnSetLoginAccInfo(c.frameLogin), 0);
        // Ticking the stock tab is enough, because it is the one that looks for type 10111.
        QTimerEvent tick(bar.stockTab()->timerId());
        QApplication::sendEvent(bar.stockTab(), &tick);
        QComboBox* list = bar.accountList();
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->itemText(0), "880002");
        EXPECT_EQ(list->itemText(1), "880001");
        EXPECT_EQ(list->currentText(), c.shown);
        EXPECT_EQ(bar.accountType(), c.type);
        EXPECT_EQ(bar.stockTab()->serverId(), 1);
    }
    TZ_OnSetLoginAccInfo("");
}

TEST(FundAnswers, RecordsOfTheFourAccountTypes)
{
    sim::Funds f;
    f.currency = '0';
    f.totalAssets = 1000;
    f.available = 400;
    f.marketValue = 600;
    f.withdrawable = 300;
    f.closeProfit = 12.5;
    f.margin = 50;
    f.frozenMargin = 5;
    f.frozen = 1;
    f.riskRatio = 0.25;
    CTZTradeAccount account{};
    std::strcpy(account.fundAccount, "1");
    // The offsets repeat those of the tabs' kLayout tables, so a change to either side has to be
    // made in both.
    struct FundCase { int functionId; int size; int offsets[4]; double values[4]; };
    // The option row expects 56 for the used margin: margin 50, frozenMargin 5 and frozen 1.
    // Futures have three figures, so their fourth entry reads offset 82 again and expects the same
    // 1000.
    const FundCase cases[] = {
        {110301, 156, {132, 92, 116, 100}, {1000, 400, 600, 300}},
        {120302, 369, {81, 41, 65, 49}, {1000, 400, 600, 300}},
        {130301, 154, {82, 42, 106, 82}, {1000, 400, 12.5, 1000}},
        {140301, 146, {82, 42, 106, 66}, {1000, 56, 400, 600}},
    };
    for (const FundCase& c : cases) {
        SCOPED_TRACE(c.functionId);
        const TradeAnswer answer = CSimFundFunctions::answerOf(c.functionId, account, {f});
        // Stops here if part 0 is missing, since at(0) would throw.
        ASSERT_EQ(answer.parts.count(0), 1u);
        const TradeAnswer::Part& part = answer.parts.at(0);
        EXPECT_EQ(part.recordSize, c.size);
        ASSERT_EQ(part.count, 1);
        // The currency stands at byte 40 in all four record types.
        EXPECT_EQ(part.bytes[40], '0');
        for (int i = 0; i < 4; ++i) {
            double value = 0;
            // Offsets such as 81 are not aligned for a double, so the bytes are copied out instead
            // of being read through a cast pointer.
            std::memcpy(&value, part.bytes.data() + c.offsets[i], sizeof value);
            EXPECT_DOUBLE_EQ(value, c.values[i]);
        }
        EXPECT_STREQ(answer.account.fundAccount, "1");
    }
}

TEST_F(AccountBarTest, UnchangedFiguresDoNotRedrawTheBar)
{
    calls.logins = {calls.logins[0]};
    bar->start();
    bar->show();
    // The first paints after show must be over before the counter starts, or they would count as
    // redraws.
    QApplication::processEvents();
    testkit::PaintCounter counter;
    for (const char* name : {"labelAssetGrossText", "labelAvbFundText", "labelAssetGross"})
        counter.watch({bar->findChild<QLabel*>(name)});

    for (int i = 0; i < 3; ++i) {
        tick(bar->stockTab());
        QApplication::processEvents();
    }
    EXPECT_EQ(counter.paints, 0);   // the same answer three times: nothing to draw

    calls.funds[110301] = {};
    // Only the available amount differs, 999.0 instead of 1000.0, and its label is among those
    // watched.
    calls.addFund(110301, stockFunds('0', 12345.6, 999.0, 11345.6, 800.25));
    tick(bar->stockTab());
    QApplication::processEvents();
    EXPECT_EQ(figures()[1], "999.00");
    EXPECT_GT(counter.paints, 0);   // a changed figure is drawn
}
