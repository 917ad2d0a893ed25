/*
 * Sends window messages to an open trade window and checks which tabs react, in what order and
 * with which return value. The recording tabs write the calls they receive as lines of text into
 * one shared log, and take() hands over the lines gathered so far and leaves the log empty. A test
 * therefore sends one message, takes the log and compares the whole list, so an extra or misplaced
 * call fails as surely as a lost one. The current query and trade tabs and the remembered position
 * carry over from one send to the next, which makes the order of the sends part of what is tested.
 */
#include "CombTestSupport.h"
#include "CombWorld.h"
#include "RecordingTabs.h"
#include "deskwidgets/MessageBoxFunctions.h"
#include "spreadbook/common/CombMessages.h"
#include "spreadbook/positions/TZStk_PosScan.h"
#include "spreadbook/shell/TZStk_TradeWnd.h"
#include "spreadbook/shell/TZWnd_BasketInfo.h"
#include <QTabWidget>
#include <cstring>
#include <vector>

using namespace comb;
using namespace combtest;

namespace {

// The record is zeroed first, so the id is the one field with content. strcpy does not check the
// length: the id and its terminator must fit the field.
ArbPositionRecord positionRecord(const char* id)
{
    ArbPositionRecord record;
    std::memset(&record, 0, sizeof record);
    std::strcpy(record.id, id);
    return record;
}

class ShellRoutingTest : public CombWorld
{
protected:
    // The base set-up has to run before the window opens. Whatever opening the window logged is
    // thrown away, so each test starts from an empty log.
    void SetUp() override
    {
        CombWorld::SetUp();
        open();
        tabs.log.take();
    }
    // Usable only once open() has made the window. The indices run 0 samples, 1 summary, 2 cancel,
    // 3 fills, 4 orders, 5 holdings, 6 log; the tests below switch tabs by these numbers.
    QTabWidget* queryTabs() { return window->lowerArea()->queryArea()->tabWidget(); }
    QTabWidget* tradeTabs() { return window->lowerArea()->tradeArea()->tabWidget(); }
    QString positionLabel() { return window->lowerArea()->accountBar()->positionText(); }

    RecordingTabs tabs;   // made before the window, so its areas take the recording tabs
};

// Expected log lines when one position is handed to the query tabs, in calling order. The samples
// tab is left out because it does not follow the position. Passing "null" gives the lines of a
// clearing, beginning with summary.setPosition(null).
QStringList feed(const QString& id)
{
    QStringList calls;
    for (const char* tab : {"summary", "cancel", "fills", "orders", "holdings", "log"})
        calls << QString(tab) + ".setPosition(" + id + ")";
    return calls;
}

} // namespace

TEST_F(ShellRoutingTest, EachMessageReachesItsOperation)
{
    // The message carries the address of the vector itself, not of its first record, so the vector
    // must stay alive until send returns.
    std::vector<BasketItemRecord> samples(2);
    std::memset(samples.data(), 0, samples.size() * sizeof samples[0]);
    std::strcpy(samples[0].code, "600000");
    std::strcpy(samples[1].code, "000001");
    char id[] = "00000007";
    char code[] = "510300";
    struct Case
    {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        QStringList calls;
    } cases[] = {
        {"baskets changed", WM_COMB_BASKETS_CHANGED, 0, 0, {"basket.basketsChanged()", "adjust.basketsChanged()"}},
        {"samples", WM_COMB_SHOW_SAMPLES, WPARAM(&samples), 0, {"samples.setSamples(600000,000001)"}},
        {"no samples", WM_COMB_SHOW_SAMPLES, 0, 0, {"samples.setSamples()"}},
        {"selected", WM_COMB_POS_SELECTED, WPARAM(id), 0, feed("00000007")},
        {"refresh query", WM_COMB_REFRESH_QUERY, 0, 0, {"samples.refresh()"}},
        {"sample toggled", WM_COMB_SAMPLE_TOGGLED, WPARAM(code), 1, {"basket.toggled(510300,1)"}},
        {"sample toggled back", WM_COMB_SAMPLE_TOGGLED, WPARAM(code), 0, {"basket.toggled(510300,0)"}},
        {"all deleted", WM_COMB_POS_DELETED, 1, 0,
         {"summary.deleted(all)", "cancel.setPosition(null)", "fills.setPosition(null)", "orders.setPosition(null)",
          "holdings.setPosition(null)", "log.setPosition(null)", "holdings.deleted(all)", "adjust.deleted(all)",
          "single.deleted(all)"}},
        {"other deleted", WM_COMB_POS_DELETED, 0, LPARAM(id),
         {"summary.deleted(00000007)", "holdings.deleted(00000007)", "adjust.deleted(00000007)",
          "single.deleted(00000007)"}},
        {"list refresh", WM_COMB_REFRESH_POSLIST, 0, 0, {}},
    };
    // The rows depend on their order. Query tab 0 and trade tab 0 stay current, so the refresh
    // reaches the samples and the toggles reach the basket tab. "All deleted" makes the window
    // forget 00000007, which is why the next row can delete that same id without the position tabs
    // being cleared.
    for (const Case& c : cases) {
        // A result of 1 means the window took the message, even when no tab was called, as with
        // the list refresh.
        EXPECT_EQ(send(c.message, c.wParam, c.lParam), 1) << c.what;
        EXPECT_EQ(tabs.log.take(), c.calls) << c.what;
    }
    // The selection in the table had lParam 0, so it fed the tabs without changing the one in
    // front.
    EXPECT_EQ(queryTabs()->currentIndex(), 0);

    // lParam 1 of a selection brings the summary to the front
    send(WM_COMB_POS_SELECTED, WPARAM(id), 1);
    EXPECT_EQ(tabs.log.take(), feed("00000007"));
    EXPECT_EQ(queryTabs()->currentIndex(), 1);
    EXPECT_EQ(positionLabel(), "00000007");
    // the toggle goes to the current trade tab only
    tradeTabs()->setCurrentIndex(2);
    send(WM_COMB_SAMPLE_TOGGLED, WPARAM(code), 1);
    EXPECT_EQ(tabs.log.take(), QStringList{"single.toggled(510300,1)"});
    // other numbers are not the module's
    EXPECT_EQ(send(3532, 0, 0), 0);
}

TEST_F(ShellRoutingTest, SelectingNoPositionClearsTheTabsWhereTheyAre)
{
    char id[] = "00000002";
    send(WM_COMB_POS_SELECTED, WPARAM(id), 1);
    // Tab 4 is neither the starting tab nor the summary that the selection brought forward, so an
    // unwanted switch would show.
    queryTabs()->setCurrentIndex(4);
    tabs.log.take();
    send(WM_COMB_POS_SELECTED, 0, 0);
    EXPECT_EQ(positionLabel(), "-");
    EXPECT_EQ(tabs.log.take(), feed("null"));
    EXPECT_EQ(queryTabs()->currentIndex(), 4);
}

// Activation passes a whole record where selection passes an id. It feeds the query tabs first,
// then the current trade tab, and brings the summary forward without needing an lParam.
TEST_F(ShellRoutingTest, ActivationFeedsTheTabsAndEmptiesTheSamplesUnderBasketTrade)
{
    ArbPositionRecord record = positionRecord("00000003");
    EXPECT_EQ(send(WM_COMB_POS_ACTIVATED, WPARAM(&record)), 1);
    QStringList expected = feed("00000003");
    expected << "basket.activate(00000003)" << "samples.setSamples()";
    EXPECT_EQ(tabs.log.take(), expected);
    EXPECT_EQ(queryTabs()->currentIndex(), 1);
    EXPECT_EQ(queryTabs()->tabText(1), QStringLiteral("头寸汇总"));
    EXPECT_EQ(positionLabel(), "00000003");
    EXPECT_STREQ(window->lowerArea()->queryArea()->currentPositionId(), "00000003");

    // with batch adjust current the samples stay
    tradeTabs()->setCurrentIndex(1);
    ArbPositionRecord other = positionRecord("00000004");
    send(WM_COMB_POS_ACTIVATED, WPARAM(&other));
    expected = feed("00000004");
    expected << "adjust.activate(00000004)";
    EXPECT_EQ(tabs.log.take(), expected);

    // an empty id is not the module's business
    ArbPositionRecord empty = positionRecord("");
    // The refusal must also leave the earlier state alone: nothing is logged and 00000004 stays on
    // the label.
    EXPECT_EQ(send(WM_COMB_POS_ACTIVATED, WPARAM(&empty)), 0);
    EXPECT_TRUE(tabs.log.take().isEmpty());
    EXPECT_EQ(positionLabel(), "00000004");

    // deleting the remembered position empties the position tabs; the label follows the id
    char remembered[] = "00000004";
    // wParam 0 deletes the one position named in lParam. Since it is the remembered one, the five
    // tabs after the summary are cleared as well, while the summary only gets its deleted call.
    send(WM_COMB_POS_DELETED, 0, LPARAM(remembered));
    EXPECT_EQ(tabs.log.take(),
              (QStringList{"summary.deleted(00000004)", "cancel.setPosition(null)", "fills.setPosition(null)",
                           "orders.setPosition(null)", "holdings.setPosition(null)", "log.setPosition(null)",
                           "holdings.deleted(00000004)", "adjust.deleted(00000004)", "single.deleted(00000004)"}));
    EXPECT_EQ(positionLabel(), "-");
}

TEST_F(ShellRoutingTest, DeletingAnotherPositionKeepsTheLabel)
{
    char shown[] = "00000005";
    char other[] = "00000006";
    send(WM_COMB_POS_SELECTED, WPARAM(shown), 0);
    send(WM_COMB_POS_DELETED, 0, LPARAM(other));
    EXPECT_EQ(positionLabel(), "00000005");
    // A null id with wParam 0 still empties the label, although no position was named.
    send(WM_COMB_POS_DELETED, 0, 0);
    EXPECT_EQ(positionLabel(), "-");
}

// While hidden, the window still answers 1 but passes no refresh on. Once shown, the refresh goes
// to the current query tab alone; the exact list also proves that showing the window and switching
// tabs log nothing.
TEST_F(ShellRoutingTest, HiddenModuleRefreshesNothing)
{
    window->hide();
    EXPECT_EQ(send(WM_COMB_REFRESH_QUERY), 1);
    EXPECT_TRUE(tabs.log.take().isEmpty());
    window->show();
    queryTabs()->setCurrentIndex(6);
    send(WM_COMB_REFRESH_QUERY);
    EXPECT_EQ(tabs.log.take(), QStringList{"log.refresh()"});
}

TEST_F(ShellRoutingTest, LockScreenHidesAndShowsAnOpenBox)
{
    LibraryBoxAnswerer answerer;
    bool hidden = false;
    bool shownAgain = false;
    // Runs while the box is open, because the call that shows the box does not return until it is
    // answered. The results are kept in flags and checked afterwards.
    answerer.duringBox = [&] {
        // Fetched before the lock message, since a hidden dialog no longer counts as the active
        // modal widget.
        QWidget* box = QApplication::activeModalWidget();
        send(WM_LOCKSCREEN_STATE, 0);
        hidden = box->isHidden();
        send(WM_LOCKSCREEN_STATE, 1);
        shownAgain = box->isVisible();
    };
    // A true result shows that hiding the box did not end it as a refusal.
    EXPECT_TRUE(OnMessageBoxWnd(window.get(), QStringLiteral("提示"), QStringLiteral("锁屏"), QSize(250, 150),
                                QRect(25, 0, 25, 0), QColor(240, 240, 240)));
    EXPECT_EQ(answerer.texts, QStringList{QStringLiteral("锁屏")});
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(shownAgain);
}

TEST_F(ShellRoutingTest, LayoutNamesAndTexts)
{
    EXPECT_EQ(window->objectName(), "spreadbook");
    EXPECT_EQ(window->positionList()->objectName(), "wndPosScan");
    EXPECT_EQ(window->lowerArea()->height(), 400);
    EXPECT_EQ(window->lowerArea()->tradeArea()->size(), QSize(300, 400));
    EXPECT_EQ(window->lowerArea()->queryArea()->height(), 370);
    QStringList queryTexts, queryNames, tradeTexts, tradeNames;
    for (int i = 0; i < queryTabs()->count(); ++i) {
        queryTexts << queryTabs()->tabText(i);
        queryNames << queryTabs()->widget(i)->objectName();
    }
    for (int i = 0; i < tradeTabs()->count(); ++i) {
        tradeTexts << tradeTabs()->tabText(i);
        tradeNames << tradeTabs()->widget(i)->objectName();
    }
    // Texts and names were gathered by index, so this fixes the tab order too, on which the
    // numbers used with setCurrentIndex and tab() depend.
    EXPECT_EQ(queryTexts, (QStringList{"样本信息", "头寸汇总", "可撤单", "成交", "委托", "持仓", "日志"}));
    EXPECT_EQ(queryNames, (QStringList{"tabBasketInfo", "tabPosInfo", "tabCancelQry", "tabBusinessQry", "tabEntrustQry",
                                       "tabHoldQry", "tabLogQry"}));
    EXPECT_EQ(tradeTexts, (QStringList{"篮子交易", "批量调整", "个股调整"}));
    EXPECT_EQ(tradeNames, (QStringList{"tabBasketTrade", "tabBasketAdjust", "tabSingleAdjust"}));
    // The style rule finds the position list by its object name, so renaming the widget without
    // changing the rule would lose the border.
    EXPECT_TRUE(window->styleSheet().contains("#wndPosScan{border:1px solid rgb(160,160,160);}"));
}
