#include "TradeWorkerSupport.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/uidatamanager.h"
#include "platform/win32/ThreadOrder.h"
#include <QPointer>
#include <QWidget>
#include <cstring>
#include <gtest/gtest.h>

using namespace tradeworkertest;

namespace {

const QString TradeDown = QStringLiteral("交易服务器尚未连接,不允许进行交易！");
const QString MarketDown = QStringLiteral("现货行情服务器尚未连接,是否继续委托下单？");
const QString NoEtf = QStringLiteral("请选择需要操作的ETF！");
const QString NoUnits = QStringLiteral("请选择正确的ETF委托份数！");
const QString Notice = QStringLiteral("【买+申】，【赎+卖】默认使用界面设置委托方式！\n\r若想单独设置委托方式，请在“设置”界面中更改默认设置！\n\r\n\r是否继续？");
const QString AuctionWarning = QStringLiteral("上海交易所在早盘9:25-9:30阶段不接受申赎委托，\n\r该时间段发出的申赎委托以废单处理！\n\r\n\r是否继续？");

constexpr unsigned SwitchAuctionWarning = 16;
constexpr unsigned SwitchNoticeShown = 18;

struct Button
{
    int tradeType;
    const char* name;
};

const Button AllButtons[] = {{1, "btnBuyBasket"},  {2, "btnSellBasket"},   {1, "btnBuyAndPurchaseBasket"},
                             {3, "btnApplyEtf"},   {4, "btnRedeemBasket"}, {4, "btnRansomAndSellBasket"}};

QStringList times(int count, const QString& text)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << text;
    return out;
}

OrderPathCall basketCall(int tradeType, bool create)
{
    return {true, tradeType, false, create};
}

OrderPathCall creationCall(int tradeType, bool redeemSell)
{
    return {false, tradeType, false, redeemSell};
}

} // namespace

// The six trade buttons reach a trade worker that runs in its own thread; its boxes show on
// the GUI thread, where the test answers them.
class TradeButtonsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings = ConfigManager::instance();
        savedAuction = settings->functionSwitch(SwitchAuctionWarning);
        savedNotice = settings->functionSwitch(SwitchNoticeShown);
        settings->setFunctionSwitch(SwitchAuctionWarning, true);
        settings->setFunctionSwitch(SwitchNoticeShown, true);
        mainWidget = new QWidget;
        setEtf("159919", 0);
        UiBasketSet basket;
        basket.units = 2;
        store.setBasketSet(basket, true);
        window = std::make_unique<WorkerInThread<FixtureTradeOperate>>(mainWidget, &store);
    }

    void TearDown() override
    {
        window.reset();
        delete mainWidget;
        settings->setFunctionSwitch(SwitchAuctionWarning, savedAuction);
        settings->setFunctionSwitch(SwitchNoticeShown, savedNotice);
        EXPECT_FALSE(TradeOperate::isBoxOpen());
    }

    void setEtf(const char* code, int market)
    {
        EtfFullInfo info;
        std::strncpy(info.head.code, code, sizeof info.head.code - 1);
        info.head.market = market;
        store.setCurrentEtfInfo(info, false);
    }

    void setUnits(int units)
    {
        UiBasketSet basket = store.basketSet();
        basket.units = units;
        store.setBasketSet(basket, true);
    }

    // One click, handled to its end while the GUI thread answers the boxes.
    void click(const Button& button, FixtureTradeOperate* worker = nullptr)
    {
        FixtureTradeOperate* target = worker ? worker : window->worker;
        const int before = target->dispatched;
        target->click(button.tradeType, QString::fromLatin1(button.name));
        ASSERT_TRUE(testkit::processEventsUntil([&] { return target->dispatched > before; }));
    }

    ConfigManager* settings = nullptr;
    bool savedAuction = false;
    bool savedNotice = false;
    QWidget* mainWidget = nullptr;
    UiDataManager store;
    std::unique_ptr<WorkerInThread<FixtureTradeOperate>> window;
};

TEST_F(TradeButtonsTest, RefusalsComeBeforeAnyOrder)
{
    FixtureTradeOperate& worker = *window->worker;
    {
        // trade link down: the refusal alone, even with everything else missing too
        worker.tradeUp = false;
        worker.marketUp = false;
        worker.etfKnown = false;
        ScriptedBoxes boxes;
        for (const Button& button : AllButtons)
            click(button);
        EXPECT_EQ(boxes.texts, times(6, TradeDown));
        EXPECT_EQ(boxes.titles.first(), QStringLiteral("提示"));
        EXPECT_EQ(boxes.buttonTexts.first(), QStringList{QStringLiteral("确认")});
        worker.tradeUp = true;
    }
    {
        // market link down: the question; Cancel stops, Ok goes on to the next check
        ScriptedBoxes boxes;
        boxes.press(QMessageBox::Cancel);
        click(AllButtons[0]);
        boxes.press(QMessageBox::Ok);
        click(AllButtons[0]);
        EXPECT_EQ(boxes.texts, (QStringList{MarketDown, MarketDown, NoEtf}));
        EXPECT_EQ(boxes.buttonTexts.first(), (QStringList{QStringLiteral("确认"), QStringLiteral("取消")}));
        worker.marketUp = true;
    }
    {
        // no ETF chosen
        ScriptedBoxes boxes;
        for (const Button& button : AllButtons)
            click(button);
        EXPECT_EQ(boxes.texts, times(6, NoEtf));
        worker.etfKnown = true;
    }
    {
        // no units: every button, the combined ones included, before their questions
        settings->setFunctionSwitch(SwitchNoticeShown, false);
        setUnits(0);
        ScriptedBoxes boxes;
        for (const Button& button : AllButtons)
            click(button);
        EXPECT_EQ(boxes.texts, times(6, NoUnits));
        EXPECT_FALSE(settings->functionSwitch(SwitchNoticeShown));
    }
    EXPECT_TRUE(worker.calls().empty());
}

TEST_F(TradeButtonsTest, EachButtonReachesItsOrderPath)
{
    FixtureTradeOperate& worker = *window->worker;
    // a Shanghai ETF in the opening auction with the warning on: only the combined buttons ask
    setEtf("510300", 1);
    worker.etfPhase = 'O';
    setUnits(-3);   // any value but 0 passes the check
    ScriptedBoxes boxes;
    for (const Button& button : AllButtons)
        click(button);
    EXPECT_EQ(boxes.texts, (QStringList{AuctionWarning, AuctionWarning}));
    EXPECT_EQ(worker.calls(), (std::vector<OrderPathCall>{basketCall(1, false), basketCall(2, false),
                                                           basketCall(1, true), creationCall(3, false),
                                                           creationCall(4, false), creationCall(4, true)}));
    // names and types that belong to no button do nothing
    click({1, "btnApplyEtf"});
    click({3, "btnBuyBasket"});
    click({5, "btnRedeemBasket"});
    click({2, "other"});
    EXPECT_EQ(worker.calls().size(), 6u);
    EXPECT_EQ(boxes.texts.size(), 2);
}

TEST_F(TradeButtonsTest, ShanghaiWarningOnlyInTheOpeningAuctionWithTheSwitchOn)
{
    struct Case
    {
        int market;
        char phase;
        bool switchOn;
        bool warned;
    };
    const Case cases[] = {{0, 'O', true, false}, {1, 'O', true, true}, {1, 'T', true, false},
                          {1, 'O', false, false}, {1, 'S', true, false}};
    FixtureTradeOperate& worker = *window->worker;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "market " << c.market << " phase " << c.phase << " switch " << c.switchOn);
        setEtf(c.market == 1 ? "510300" : "159919", c.market);
        worker.etfPhase = c.phase;
        settings->setFunctionSwitch(SwitchAuctionWarning, c.switchOn);
        ScriptedBoxes boxes;
        boxes.press(QMessageBox::Cancel);
        const std::size_t before = worker.calls().size();
        click(AllButtons[5]);
        EXPECT_EQ(boxes.texts, c.warned ? QStringList{AuctionWarning} : QStringList());
        // Cancel on the warning stops the click; without a warning it goes on
        EXPECT_EQ(worker.calls().size(), before + (c.warned ? 0 : 1));
    }
    // confirmShanghaiAuction of no ETF goes on
    bool goesOn = false;
    window->run([&] { goesOn = worker.confirmShanghaiAuction(nullptr); });
    EXPECT_TRUE(goesOn);
}

TEST_F(TradeButtonsTest, NoticeOfTheCombinedButtonsComesOnce)
{
    FixtureTradeOperate& worker = *window->worker;
    settings->setFunctionSwitch(SwitchNoticeShown, false);
    ScriptedBoxes boxes;
    boxes.press(QMessageBox::Cancel);
    click(AllButtons[2]);
    EXPECT_EQ(boxes.texts, QStringList{Notice});
    EXPECT_TRUE(worker.calls().empty()) << "Cancel stops this click";
    EXPECT_TRUE(settings->functionSwitch(SwitchNoticeShown)) << "set whatever the answer";
    click(AllButtons[2]);
    click(AllButtons[5]);
    EXPECT_EQ(boxes.texts, QStringList{Notice}) << "never again";
    EXPECT_EQ(worker.calls(), (std::vector<OrderPathCall>{basketCall(1, true), creationCall(4, true)}));
}

TEST_F(TradeButtonsTest, BoxOfAnotherWindowMakesTheCombinedButtonsCancel)
{
    QWidget otherMain;
    WorkerInThread<FixtureTradeOperate> other(&otherMain, &store);
    FixtureTradeOperate& worker = *window->worker;
    setEtf("510300", 1);
    worker.etfPhase = 'O';
    std::atomic<int> otherAnswer{0};
    ScriptedBoxes boxes;
    // while the other window's box is open, this window's combined buttons are clicked: once
    // with the notice due, once with only the warning due
    boxes.act([&](QMessageBox* box) {
        EXPECT_TRUE(TradeOperate::isBoxOpen());
        settings->setFunctionSwitch(SwitchNoticeShown, false);
        click(AllButtons[5]);
        click(AllButtons[2]);
        settings->setFunctionSwitch(SwitchNoticeShown, true);
        click(AllButtons[5]);
        box->button(QMessageBox::Ok)->click();
    });
    win32::invokeAcross(other.worker, [&] {
        otherAnswer = other.worker->messageBox(QStringLiteral("另一窗口"), QMessageBox::Ok);
    }, Qt::QueuedConnection);
    ASSERT_TRUE(testkit::processEventsUntil([&] { return otherAnswer != 0; }));
    EXPECT_EQ(otherAnswer, int(QMessageBox::Ok));
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("另一窗口")});
    EXPECT_TRUE(worker.calls().empty());
    // the notice that could not be shown comes with the next click
    settings->setFunctionSwitch(SwitchNoticeShown, false);
    worker.etfPhase = 'T';
    click(AllButtons[2]);
    EXPECT_EQ(boxes.texts, (QStringList{QStringLiteral("另一窗口"), Notice}));
    EXPECT_EQ(worker.calls(), std::vector<OrderPathCall>{basketCall(1, true)});
}

TEST_F(TradeButtonsTest, MessageBoxAnswersAndNestedQuestionsGetCancel)
{
    FixtureTradeOperate& worker = *window->worker;
    struct Case
    {
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton pressed;
    };
    const Case cases[] = {{QMessageBox::Ok, QMessageBox::Ok},
                          {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel},
                          {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok}};
    for (const Case& c : cases) {
        ScriptedBoxes boxes;
        int nested = 0;
        boxes.act([&](QMessageBox* box) {
            // a second question of the same worker meanwhile, run by its event loop
            window->run([&] { nested = worker.messageBox(QStringLiteral("再问"), QMessageBox::Ok); });
            box->button(c.pressed)->click();
        });
        std::atomic<int> answer{0};
        win32::invokeAcross(&worker, [&] { answer = worker.messageBox(QStringLiteral("问题"), c.buttons); },
                                  Qt::QueuedConnection);
        ASSERT_TRUE(testkit::processEventsUntil([&] { return answer != 0; }));
        EXPECT_EQ(answer, int(c.pressed));
        EXPECT_EQ(nested, int(QMessageBox::Cancel));
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("问题")});
        EXPECT_FALSE(TradeOperate::isBoxOpen());
    }
}

// The window goes while a question is open: the worker's wait ends with Cancel, the box goes
// with its parent, and nothing writes into a finished wait (checked by the sanitizers).
TEST_F(TradeButtonsTest, WindowClosingWhileAQuestionIsOpenEndsCleanly)
{
    for (const bool threadFirst : {true, false}) {
        SCOPED_TRACE(threadFirst ? "thread stopped first" : "main widget deleted first");
        auto* closingMain = new QWidget;
        auto closing = std::make_unique<WorkerInThread<FixtureTradeOperate>>(closingMain, &store);
        FixtureTradeOperate* worker = closing->worker;
        const int callsBefore = FixtureTradeOperate::allCalls;
        settings->setFunctionSwitch(SwitchNoticeShown, false);
        QPointer<QMessageBox> shown;
        bool closed = false;
        ScriptedBoxes boxes;
        boxes.act([&](QMessageBox* box) {
            shown = box;
            if (threadFirst) {
                // as the main widget's destructor does: the bridge stops the thread (the
                // worker is deleted as it ends), then the widget's children go
                closing->thread.quit();
                closing->thread.wait();
                EXPECT_FALSE(TradeOperate::isBoxOpen());
                delete closingMain;
            } else {
                delete closingMain;
            }
            closed = true;
        });
        worker->click(AllButtons[5].tradeType, QString::fromLatin1(AllButtons[5].name));
        ASSERT_TRUE(testkit::processEventsUntil([&] { return closed; }));
        if (!threadFirst) {
            // the worker's wait ended with the box: the click is over, the thread still runs
            ASSERT_TRUE(testkit::processEventsUntil([&] { return worker->dispatched > 0; }));
            EXPECT_TRUE(closing->thread.isRunning());
        }
        EXPECT_TRUE(shown.isNull()) << "the box went with its window";
        EXPECT_EQ(boxes.texts, QStringList{Notice});
        closing.reset();
        testkit::processEvents();
        EXPECT_EQ(FixtureTradeOperate::allCalls, callsBefore) << "Cancel: nothing started";
        EXPECT_FALSE(TradeOperate::isBoxOpen());
        EXPECT_FALSE(settings->functionSwitch(SwitchNoticeShown)) << "the notice was never answered";
    }
}
