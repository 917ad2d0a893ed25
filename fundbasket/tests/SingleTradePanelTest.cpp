#include "DemoTradingFixture.h"
#include "FundbasketTestSupport.h"
#include "TradeWorkerSupport.h"
#include "quotefeed/MarketLog.h"
#include "platform/tracelib/Log4zManager.h"
#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/common/clocktimer.h"
#include "fundbasket/dialogs/entrustdialog.h"
#include "fundbasket/dialogs/selfbusinessdialog.h"
#include "fundbasket/main/fundbasket.h"
#include "fundbasket/panes/topbasketlistarea.h"
#include "fundbasket/panes/bottomqueryarea.h"
#include "fundbasket/panes/rightboardarea.h"
#include "fundbasket/panes/singletradepanel.h"
#include "fundbasket/panes/stockmarketboard.h"
#include "fundbasket/panes/stockmarketdisplay.h"
#include "fundbasket/widgets/clickablelabel.h"
#include "fundbasket/widgets/completelineedit.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/operatehelper.h"
#include "fundbasket/workers/singleordersender.h"
#include "fundbasket/workers/tradeoperate.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/uidatamanager.h"
#include "platform/log/CTZLogBook.h"
#include "platform/quotewire/simulation/SubscriptionService.h"
#include "platform/tradehub/simulation/tests/DemoAccountLogin.h"
#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/tests/SnapshotFixture.h"
#include "platform/win32/ThreadOrder.h"
#include <QCheckBox>
#include <QRegularExpression>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTabWidget>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QTimer>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

using namespace fundbaskettest;

namespace {

// The request keys of the order results as this thread receives them: the helper emits in the
// worker thread, where a QSignalSpy would record them unordered with this thread's reads.
class SentKeys : public QObject
{
public:
    explicit SentKeys(OperateHelper* helper)
    {
        connect(helper, &OperateHelper::entrustOrderResult4, this, [this](qlonglong key) { m_keys.append(key); },
                Qt::QueuedConnection);
    }
    int count() const { return m_keys.size(); }
    bool isEmpty() const { return m_keys.isEmpty(); }
    qlonglong at(int i) const { return m_keys.at(i); }
    qlonglong last() const { return m_keys.last(); }

private:
    QList<qlonglong> m_keys;
};

struct GroupCase
{
    const char* text;
    const char* grouped;
};
const GroupCase groupCases[] = {
    {"", ""},           {"1", "1"},           {"123", "123"},         {"1234", "1,234"},
    {"123456", "123,456"}, {"1234567", "1,234,567"}, {"-123", "-123"}, {"-1234", "-1,234"},
    {"-123456", "-123,456"},
};

struct FundCase
{
    double available;
    const char* text;
};
const FundCase fundCases[] = {
    {0, "可用资金：0"},
    {9999999.99, "可用资金：9,999,999"},
    {10000000, "可用资金：1,000万"},
    {123456789, "可用资金：12,345万"},
};

} // namespace

TEST(SingleTradePanelTexts, DigitsAreGroupedByThreeAndTheMinusSignStaysInFront)
{
    for (const GroupCase& c : groupCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SingleTradePanel::groupThousands(QString::fromUtf8(c.text)), QString::fromUtf8(c.grouped));
    }
    const QString longText(101, '1');
    EXPECT_EQ(SingleTradePanel::groupThousands(longText), longText);
}

TEST(SingleTradePanelTexts, AvailableFundsBelowTenMillionInYuanAboveInTenThousands)
{
    for (const FundCase& c : fundCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SingleTradePanel::availableFundText(c.available), QString::fromUtf8(c.text));
    }
}

TEST(SingleTradePanelForm, FormObjectsCastsAndTheOneBoxRule)
{
    SingleTradePanel panel;
    EXPECT_EQ(panel.objectName(), QStringLiteral("SingleTradePanel"));
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("SingleTradePanel"));
    EXPECT_EQ(panel.qt_metacast("SingleTradePanel"), static_cast<void*>(&panel));
    EXPECT_EQ(panel.qt_metacast("CTZTradeNormal"), static_cast<void*>(static_cast<CTZTradeNormal*>(&panel)));
    EXPECT_EQ(panel.qt_metacast("CTZMarketHKStock"), static_cast<void*>(static_cast<CTZMarketHKStock*>(&panel)));
    EXPECT_TRUE(panel.styleSheet().startsWith('\n'));
    EXPECT_TRUE(panel.styleSheet().contains(QStringLiteral("QPushButton#btnSell{ background-color: #0BBF9B; }")));
    for (const char* name : {"label1_2", "label1_3", "label1_4", "label1_5", "labelBuyable", "labelSellable",
                             "labelPossessHold", "labelLack", "labelHold", "label500w", "label10w"})
        EXPECT_TRUE(panel.findChild<ClickableLabel*>(name)) << name;
    EXPECT_EQ(panel.findChild<QComboBox*>("comboBoxLimitPriceType")->currentIndex(), 1);
    EXPECT_EQ(panel.hkPriceKind(), SingleTradePanel::HkPriceEnhancedLimit);
    panel.findChild<QComboBox*>("comboBoxLimitPriceType")->setCurrentIndex(0);
    EXPECT_EQ(panel.hkPriceKind(), SingleTradePanel::HkPriceAuctionLimit);
    panel.findChild<QComboBox*>("comboBoxLimitPriceType")->setCurrentIndex(2);
    EXPECT_EQ(panel.hkPriceKind(), SingleTradePanel::HkPriceOddLotLimit);
    EXPECT_TRUE(panel.findChild<QRadioButton*>("radioButtonHS")->isChecked());
    EXPECT_TRUE(panel.findChild<QPushButton*>("btnApply")->isHidden());
    EXPECT_TRUE(panel.findChild<QPushButton*>("btnRedeem")->isHidden());

    // the sell-only panel shows its one button and the fractions; the both-sides one both
    // buttons and no fractions
    panel.setTradeType(2);
    EXPECT_TRUE(panel.findChild<QPushButton*>("btnBuy")->isHidden());
    EXPECT_FALSE(panel.findChild<QPushButton*>("btnSell")->isHidden());
    EXPECT_FALSE(panel.findChild<ClickableLabel*>("label1_3")->isHidden());
    panel.setTradeType(0);
    EXPECT_TRUE(panel.findChild<ClickableLabel*>("label1_3")->isHidden());

    // a second box while one is open is answered with Cancel and not shown
    BoxAnswerer boxes;
    int nested = 0;
    boxes.duringBox = [&] { nested = SingleTradePanel::showPanelMessage(&panel, QStringLiteral("second"), 0x400); };
    EXPECT_EQ(SingleTradePanel::showPanelMessage(&panel, QStringLiteral("first"), 0x400 | 0x400000), 0x400);
    EXPECT_EQ(nested, 0x400000);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("first")});
}

// The module's window with its three order panels and the right pane, over the market-data
// library's stock and Hong Kong servers and the demo trade account on the simulated exchange
// in deterministic mode. The market worker's cycle timer is off: the test runs its steps.
class SingleTradePanelTest : public DemoTradingFixture<SnapshotFixture>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DemoTradingFixture::SetUp());
        CTZLogBook::instance().clear();
        savedUnits = ConfigManager::instance()->etfUnits();
        MarketOperate::setTimersEnabled(false);
        stock = LoggedIn(TZDCMARKET_STOCK);
        hk = LoggedIn(TZDCMARKET_HKSTOCK);
        ASSERT_TRUE(stock && hk);
        demoLogin = loginDemoAccount();
    }

    void TearDown() override
    {
        window.reset();
        MarketOperate::setTimersEnabled(true);
        ConfigManager::instance()->setEtfUnits(savedUnits);
        DemoTradingFixture::TearDown();
    }

    void openWindow()
    {
        window = std::make_unique<fundbasket>();
        window->resize(1400, 800);
        window->show();
        market = window->dataManager().marketOperate();
        ASSERT_TRUE(testkit::processEventsUntil([&] { return market->initAttempts() > 0; }));
        // the code tables as the worker's retries would load them
        ASSERT_NO_FATAL_FAILURE(runOnWorker([this] { market->initMarket(); }));
        BottomQueryArea* area = window->bottomArea();
        panels[0] = area->orderPanel1();
        panels[1] = area->orderPanel2();
        panels[2] = area->orderPanel3();
        panelTabs = area->panelTabs();
        ASSERT_TRUE(panelTabs);
        pump(0);
        // the first refresh made the list's first ETF the module's current one, which the
        // panels took; the cases start from empty panels, so that a price in a box is always
        // the one of the code typed
        for (SingleTradePanel* panel : panels)
            code(panel)->clear();
        testkit::processEvents();
    }

    // Runs a call in the market worker behind what it was given before. The window's first
    // refresh of the ETF list waits 300 and 200 ms of the terminal's clock in the worker, so the
    // clock moves on in small steps until the worker got through (each step gives it a moment
    // of real time to notice on its own thread).
    void runOnWorker(const std::function<void()>& call)
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        win32::invokeAcross(market, [call, done] {
            call();
            done->store(true);
        });
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done->load() && std::chrono::steady_clock::now() < giveUp) {
            Step(10);
            testkit::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(done->load());
        testkit::processEvents();
    }

    // Moves the exchange and the clock on; the servers, the worker and the windows hear of it.
    void pump(int ms)
    {
        Step(ms);
        for (CTZ_DCMarketServer* server : {stock, hk})
            server->OnFastTimer();
        ASSERT_TRUE(quotewire::testing::settle());
        testkit::processEvents();
        // not a blocking call: the worker may be waiting for a box that this thread shows
        settleWorker();
        ClockTimer::fireDue();
        testkit::processEvents();
    }

    // Ticks the market worker's cycle until the condition holds.
    bool cycleUntil(const std::function<bool()>& condition, int maxTicks = 200)
    {
        for (int i = 0; i < maxTicks && !condition(); ++i) {
            win32::invokeAcross(market, [this] { market->cycleTick(); }, Qt::BlockingQueuedConnection);
            pump(200);
        }
        return condition();
    }

    // Puts a code into a panel's box and moves on until the panel shows a price.
    void showCode(SingleTradePanel* panel, const QString& text)
    {
        code(panel)->setText(text);
        for (int i = 0; i < 8 && box(panel, "boxStockPrice")->value() == 0; ++i)
            pump(100);
    }

    // Types the text into a panel's code box as a user would.
    static void type(SingleTradePanel* panel, const QString& text)
    {
        code(panel)->clear();
        QTest::keyClicks(code(panel), text);
    }

    static CompleteLineEdit* code(SingleTradePanel* panel) { return panel->findChild<CompleteLineEdit*>("editStockCode"); }
    static QString text(SingleTradePanel* panel, const char* label) { return panel->findChild<QLabel*>(label)->text(); }
    static QDoubleSpinBox* box(SingleTradePanel* panel, const char* name)
    {
        return panel->findChild<QDoubleSpinBox*>(name);
    }
    static void click(SingleTradePanel* panel, const char* label)
    {
        QTest::mousePress(panel->findChild<QLabel*>(label), Qt::LeftButton);
    }

    // Figures of a test in place of the demo account's.
    static void useFigures(SingleTradePanel* panel, double available, std::vector<CTZStockAnsFun0302> holdings)
    {
        SingleTradePanel::AccountSource source;
        source.findRmbFund = [available](CTZStockAnsFun0301* out) {
            std::memset(out, 0, sizeof *out);
            out->currency = '0';
            out->available = available;
            return true;
        };
        source.findHolding = [holdings](const char* c, CTZStockAnsFun0302* out) {
            for (const CTZStockAnsFun0302& h : holdings) {
                if (std::strcmp(h.code, c) == 0) {
                    *out = h;
                    return true;
                }
            }
            return false;
        };
        panel->setAccountSource(source);
    }

    static CTZStockAnsFun0302 holdingOf(const char* c, std::int64_t sellable, std::int64_t costPrice = 0)
    {
        CTZStockAnsFun0302 h;
        std::memset(&h, 0, sizeof h);
        std::strcpy(h.code, c);
        h.sellable = sellable;
        h.redeemable = sellable;
        h.holding = sellable;
        h.costPrice = costPrice;
        return h;
    }

    bool logged(const QString& line) const
    {
        for (const TZ_struLog& entry : CTZLogBook::instance().newest(0))
            if (win32::fromGbk(entry.message, sizeof entry.message) == line)
                return true;
        return false;
    }

    bool subscribedAtHk(const char* c) const
    {
        for (std::int64_t identity : Subscriptions(hk))
            for (const std::string& key : SubscribedKeys(hk, identity))
                if (key.find(c) != std::string::npos)
                    return true;
        return false;
    }

    // Turns a setting of the window's functions on or off for one test.
    struct SwitchSetting
    {
        SwitchSetting(unsigned index, bool on)
            : index(index), saved(ConfigManager::instance()->functionSwitch(index))
        {
            ConfigManager::instance()->setFunctionSwitch(index, on);
        }
        ~SwitchSetting() { ConfigManager::instance()->setFunctionSwitch(index, saved); }
        void set(bool on) { ConfigManager::instance()->setFunctionSwitch(index, on); }
        unsigned index;
        bool saved;
    };
    static constexpr unsigned AnswerPromptSwitch = 3;

    // Lets the worker run what was queued so far and the GUI thread take its results, without
    // blocking the GUI thread (a confirmation may be waiting for it).
    void settleWorker()
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        win32::invokeAcross(market, [done] { done->store(true); });
        ASSERT_TRUE(testkit::processEventsUntil([&] { return done->load(); }));
        testkit::processEvents();
    }

    // Fills a panel and presses its button: side 1 buy, 2 sell.
    void order(SingleTradePanel* panel, double price, double amount, int side, bool unconfirmed = true)
    {
        panel->findChild<QCheckBox*>("boxOrderUnconfirm")->setChecked(unconfirmed);
        box(panel, "boxStockPrice")->setValue(price);
        box(panel, "boxEntrustAmount")->setValue(amount);
        panel->onSendClicked(side);
        settleWorker();
    }

    // The operation-log lines of the window's sent orders, oldest first.
    QStringList sentLines() const
    {
        QStringList lines;
        for (const TradeLogRecord& r : window->dataManager().tradeOperate()->logRecords())
            if (QString::fromUtf8(r.text).startsWith(QStringLiteral("证券发送委托")))
                lines.prepend(QString::fromUtf8(r.text));
        return lines;
    }

    static QString dialogLabel(QWidget* dialog)
    {
        auto* label = dialog->findChild<QLabel*>("label");
        return label ? label->text() : QString();
    }

    static void press(QWidget* dialog, const char* caption)
    {
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QString::fromUtf8(caption))
                return button->click();
        ADD_FAILURE() << caption;
    }

    DemoAccountLogin demoLogin;
    std::vector<std::int32_t> savedUnits;
    CTZ_DCMarketServer* stock = nullptr;
    CTZ_DCMarketServer* hk = nullptr;
    std::unique_ptr<fundbasket> window;
    MarketOperate* market = nullptr;
    SingleTradePanel* panels[3] = {};
    QTabWidget* panelTabs = nullptr;
};

TEST_F(SingleTradePanelTest, ACodeTypedIntoAllShowsItsNameFiguresQuotesAndCompletion)
{
    ASSERT_NO_FATAL_FAILURE(openWindow());
    SingleTradePanel* all = panels[0];
    EXPECT_EQ(panelTabs->tabText(0), QStringLiteral("全部"));
    EXPECT_EQ(panelTabs->tabText(1), QStringLiteral("买入(F1)"));
    EXPECT_EQ(panelTabs->tabText(2), QStringLiteral("卖出(F2)"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(panels[i]->tradeType(), i);

    QSignalSpy codes(all, &SingleTradePanel::stockCodeChanged);
    type(all, QStringLiteral("600000"));
    ASSERT_EQ(codes.count(), 1);
    EXPECT_EQ(codes.at(0).at(0).toByteArray(), QByteArray("600000"));
    EXPECT_EQ(codes.at(0).at(1).toInt(), 1);
    EXPECT_FALSE(codes.at(0).at(2).toBool());
    EXPECT_EQ(text(all, "labelStockName"), win32::fromGbk(GbkName("600000", 1).c_str()));
    // the snapshot message brings the price; the figures follow the demo account
    for (int i = 0; i < 8 && box(all, "boxStockPrice")->value() == 0; ++i)
        pump(100);
    sim::Snapshot quote;
    ASSERT_TRUE(sim::SimExchange::instance().snapshot("600000", 1, quote));
    EXPECT_GT(box(all, "boxStockPrice")->value(), 0);
    EXPECT_EQ(box(all, "boxStockPrice")->decimals(), 2);
    ASSERT_TRUE(advanceUntil([&] {
        all->refreshAccountInfo();
        return text(all, "labelAvailableFund") != QStringLiteral("可用资金：0");
    }));
    sim::Funds funds;
    ASSERT_TRUE(sim::SimExchange::instance().accountFunds("880001", funds));
    EXPECT_EQ(text(all, "labelAvailableFund"), SingleTradePanel::availableFundText(funds.available));
    EXPECT_TRUE(text(all, "labelAvailableFund").endsWith(QStringLiteral("万")));
    const std::int64_t buyable = std::int64_t(funds.available * 10000 / std::int64_t(box(all, "boxStockPrice")->value() * 10000)) / 100 * 100;
    EXPECT_EQ(all->buyable(), buyable);
    EXPECT_EQ(text(all, "labelBuyable"), QStringLiteral("可买：") + SingleTradePanel::groupThousands(QString::number(buyable)));

    // a held code shows its sellable quantity
    type(all, QStringLiteral("600036"));
    sim::Position position;
    ASSERT_TRUE(sim::SimExchange::instance().accountPosition("880001", "600036", 1, position));
    ASSERT_TRUE(advanceUntil([&] {
        all->refreshAccountInfo();
        return all->sellable() == position.available;
    }));
    EXPECT_EQ(text(all, "labelSellable"), QStringLiteral("可卖：") + SingleTradePanel::groupThousands(QString::number(position.available)));

    // the right pane shows the code's levels
    for (int i = 0; i < 10; ++i)
        pump(100);
    EXPECT_EQ(window->rightArea()->marketDisplay()->stockCode(), QByteArray("600036"));

    // the two other panels follow; the completion list offers code and name
    EXPECT_EQ(code(panels[1])->text(), QStringLiteral("600036"));
    EXPECT_EQ(code(panels[2])->text(), QStringLiteral("600036"));
    pump(2000);
    pump(0);
    type(all, QStringLiteral("60003"));
    const QStringList offered = static_cast<QStringListModel*>(code(all)->popup()->model())->stringList();
    EXPECT_TRUE(offered.contains(QStringLiteral("600036  ") + win32::fromGbk(GbkName("600036", 1).c_str()))) << offered.join('|').toStdString();
}

TEST_F(SingleTradePanelTest, UnknownCodesAndTheSwitchBetweenHongKongAndStockMode)
{
    ASSERT_NO_FATAL_FAILURE(openWindow());
    SingleTradePanel* all = panels[0];
    QApplication::setActiveWindow(window.get());
    QSignalSpy sent(all, &SingleTradePanel::sendStockCode);
    QSignalSpy changed(all, &SingleTradePanel::stockCodeChanged);

    {
        BoxAnswerer boxes;
        type(all, QStringLiteral("999999"));
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("请输入正确的股票代码！")});
        EXPECT_TRUE(code(all)->text().isEmpty());
        EXPECT_TRUE(text(all, "labelStockName").isEmpty());
        EXPECT_EQ(window->focusWidget(), code(all));
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_EQ(sent.last().at(0).toByteArray(), QByteArray());
        ASSERT_FALSE(changed.isEmpty());
        EXPECT_EQ(changed.last().at(1).toInt(), -1);

        // an unknown five-digit code changes nothing and says nothing
        type(all, QStringLiteral("600000"));
        const QString name = text(all, "labelStockName");
        const int changes = changed.count();
        code(all)->setText(QStringLiteral("99999"));
        EXPECT_EQ(changed.count(), changes);
        EXPECT_FALSE(all->isHkMode());
        EXPECT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(code(all)->isVisible());
        EXPECT_EQ(text(all, "labelStockName"), name);
    }

    // a known five-digit code: Hong Kong mode, its snapshot subscribed, one lot in the amount
    type(all, QStringLiteral("00700"));
    EXPECT_TRUE(all->isHkMode());
    EXPECT_TRUE(all->findChild<QRadioButton*>("radioButtonHS")->isVisible());
    EXPECT_TRUE(all->findChild<QComboBox*>("comboBoxLimitPriceType")->isVisible());
    EXPECT_FALSE(all->findChild<QLabel*>("labelForecastEarn")->isVisible());
    EXPECT_EQ(all->hkUnit(), 100);
    EXPECT_EQ(box(all, "boxEntrustAmount")->value(), 100);
    EXPECT_EQ(text(all, "labelStockName"), QStringLiteral("腾讯控股"));
    EXPECT_TRUE(changed.last().at(2).toBool());
    pump(100);
    EXPECT_TRUE(subscribedAtHk("00700"));

    // five digits of a Hong Kong code, then the sixth digit of a Shenzhen share
    code(all)->clear();
    QTest::keyClicks(code(all), QStringLiteral("00016"));
    EXPECT_TRUE(all->isHkMode());
    EXPECT_EQ(box(all, "boxEntrustAmount")->value(), 500);
    QTest::keyClicks(code(all), QStringLiteral("6"));
    EXPECT_FALSE(all->isHkMode());
    EXPECT_EQ(text(all, "labelStockName"), win32::fromGbk(GbkName("000166", 0).c_str()));
    EXPECT_TRUE(all->findChild<QLabel*>("labelForecastEarn")->isVisible());
    EXPECT_FALSE(all->findChild<QRadioButton*>("radioButtonHS")->isVisible());
    EXPECT_EQ(text(all, "labelHold").left(5), QStringLiteral("折价持仓："));
}

TEST_F(SingleTradePanelTest, TheConnectOfAHongKongCodeFollowsItsFlagsAndTheCheckedButton)
{
    ASSERT_NO_FATAL_FAILURE(openWindow());
    SingleTradePanel* all = panels[0];
    struct ConnectCase
    {
        const char* code;   // its connects in the exchange's reference data
        bool shanghaiChecked;
        int exchange;
    };
    const ConnectCase cases[] = {
        {"00700", true, 13},  {"00700", false, 14},   // both
        {"09988", false, 14}, {"09988", true, -1},    // Shenzhen only
        {"01299", true, 13},  {"01299", false, -1},   // Shanghai only
        {"09618", true, -1},                          // none
    };
    for (const ConnectCase& c : cases) {
        SCOPED_TRACE(c.code);
        SCOPED_TRACE(c.shanghaiChecked);
        (c.shanghaiChecked ? all->findChild<QRadioButton*>("radioButtonHS")
                           : all->findChild<QRadioButton*>("radioButtonHZ"))->setChecked(true);
        code(all)->clear();
        code(all)->setText(QString::fromLatin1(c.code));
        EXPECT_EQ(all->hkExchange(), c.exchange);
    }
    // no shareholder of no connect: the line names the code and an empty market
    EXPECT_TRUE(logged(QStringLiteral("错误日志:代码[09618],市场[]获取操作股东失败!")));
}

TEST_F(SingleTradePanelTest, FiguresFractionsAndQuickAmounts)
{
    ConfigManager::instance()->setEtfUnits({900, 700, 60, 5, 1});
    ASSERT_NO_FATAL_FAILURE(openWindow());
    SingleTradePanel* buy = panels[1];
    SingleTradePanel* sell = panels[2];

    // five configured amounts, then the defaults from the start
    const char* const names[12] = {"label500w", "label400w", "label300w", "label250w", "label200w", "label150w",
                                   "label100w", "label80w",  "label50w",  "label30w",  "label20w",  "label10w"};
    const char* const shown[12] = {"900万", "700万", "60万", "5万", "1万", "500万",
                                   "400万", "300万", "250万", "200万", "150万", "100万"};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(text(buy, names[i]), QString::fromUtf8(shown[i])) << names[i];
    panelTabs->setCurrentIndex(1);
    click(buy, "label250w");
    EXPECT_EQ(box(buy, "boxEntrustAmount")->value(), 50000);
    // a new list replaces the old labels and their clicks
    ConfigManager::instance()->setEtfUnits({12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
    EXPECT_EQ(text(buy, "label500w"), QStringLiteral("12万"));
    click(buy, "label500w");
    EXPECT_EQ(box(buy, "boxEntrustAmount")->value(), 120000);

    // a price of 0 without a snapshot of the code buys nothing
    useFigures(buy, 100000, {});
    code(buy)->setText(QStringLiteral("600000"));
    box(buy, "boxStockPrice")->setValue(0);
    buy->refreshAccountInfo();
    EXPECT_EQ(text(buy, "labelBuyable"), QStringLiteral("可买：0"));

    // 100,000 yuan at 10.00: 10,000 buyable; "1/3" gives 3,333 rounded down to 3,300
    box(buy, "boxStockPrice")->setValue(10);
    EXPECT_EQ(buy->buyable(), 10000);
    EXPECT_EQ(text(buy, "labelBuyable"), QStringLiteral("可买：10,000"));
    EXPECT_EQ(text(buy, "labelAvailableFund"), QStringLiteral("可用资金：100,000"));
    click(buy, "label1_3");
    EXPECT_EQ(box(buy, "boxEntrustAmount")->value(), 3300);
    click(buy, "labelBuyable");
    EXPECT_EQ(box(buy, "boxEntrustAmount")->value(), 10000);
    click(buy, "labelSellable");   // not held: "-" gives 0
    EXPECT_EQ(box(buy, "boxEntrustAmount")->value(), 0);

    // sells: an ETF keeps odd amounts, a share rounds to lots of 100
    panelTabs->setCurrentIndex(2);
    useFigures(sell, 100000, {holdingOf("510300", 999), holdingOf("600000", 999)});
    code(sell)->setText(QStringLiteral("510300"));
    EXPECT_EQ(text(sell, "labelSellable"), QStringLiteral("可卖：999"));
    EXPECT_EQ(text(sell, "labelHold"), QStringLiteral("折价持仓：999"));
    click(sell, "label1_3");
    EXPECT_EQ(box(sell, "boxEntrustAmount")->value(), 332);
    code(sell)->setText(QStringLiteral("600000"));
    click(sell, "label1_3");
    EXPECT_EQ(box(sell, "boxEntrustAmount")->value(), 300);
    click(sell, "label1_2");
    EXPECT_EQ(box(sell, "boxEntrustAmount")->value(), 400);

    // a Hong Kong cost price is stored x 10000 and shown as a price
    useFigures(sell, 100000, {holdingOf("00700", 300, 123456)});
    code(sell)->setText(QStringLiteral("00700"));
    box(sell, "boxStockPrice")->setDecimals(3);
    box(sell, "boxStockPrice")->setValue(box(sell, "boxStockPrice")->value() + 0.001);
    EXPECT_EQ(text(sell, "labelHold"), QStringLiteral("持仓成本价：12.346"));
}

TEST_F(SingleTradePanelTest, TheBuyableFigureIsInWholeLotsForSharesFundsAndEtfs)
{
    ASSERT_NO_FATAL_FAILURE(openWindow());
    panelTabs->setCurrentIndex(1);
    SingleTradePanel* buy = panels[1];
    struct LotCase
    {
        const char* code;
        double price;
        std::int64_t buyable;
        std::int64_t third;   // "1/3"
    };
    // 100,000 yuan at the price: 30,003 shares of an ETF are 30,000 in lots, as a share's are
    const LotCase cases[] = {{"510300", 3.333, 30000, 9900}, {"600000", 3.333, 30000, 9900}, {"510050", 7.0, 14200, 4700}};
    for (const LotCase& c : cases) {
        SCOPED_TRACE(c.code);
        useFigures(buy, 100000, {});
        code(buy)->setText(QString::fromLatin1(c.code));
        box(buy, "boxStockPrice")->setDecimals(3);
        box(buy, "boxStockPrice")->setValue(c.price);
        buy->refreshAccountInfo();
        EXPECT_EQ(buy->buyable(), c.buyable);
        EXPECT_EQ(text(buy, "labelBuyable"), QStringLiteral("可买：") + SingleTradePanel::groupThousands(QString::number(c.buyable)));
        click(buy, "label1_3");
        EXPECT_EQ(box(buy, "boxEntrustAmount")->value(), c.third);
    }
    // a Hong Kong stock buys in its own board lot
    useFigures(buy, 100000, {});
    code(buy)->setText(QStringLiteral("00700"));
    ASSERT_GT(buy->hkUnit(), 0);
    box(buy, "boxStockPrice")->setValue(1);
    buy->refreshAccountInfo();
    EXPECT_EQ(buy->buyable() % buy->hkUnit(), 0) << buy->buyable();
}

TEST_F(SingleTradePanelTest, AnEmptiedCodeResetsAtOnceAlsoOnAHiddenPanel)
{
    ASSERT_NO_FATAL_FAILURE(openWindow());
    SingleTradePanel* all = panels[0];
    SingleTradePanel* hidden = panels[1];
    useFigures(all, 100000, {holdingOf("600000", 500)});
    const QString hiddenName = text(hidden, "labelStockName");
    type(all, QStringLiteral("600000"));
    box(all, "boxStockPrice")->setValue(10);
    box(all, "boxEntrustAmount")->setValue(700);
    EXPECT_EQ(text(all, "labelSellable"), QStringLiteral("可卖：500"));
    all->findChild<QLabel*>("labelForecastEarn")->setText(QStringLiteral("12.50"));

    // the hidden panel got the code but looks it up only when shown
    EXPECT_EQ(code(hidden)->text(), QStringLiteral("600000"));
    EXPECT_EQ(text(hidden, "labelStockName"), hiddenName);
    EXPECT_NE(text(hidden, "labelStockName"), win32::fromGbk(GbkName("600000", 1).c_str()));
    box(hidden, "boxEntrustAmount")->setValue(900);

    code(all)->clear();
    hidden->setStockCodeText(QByteArray());
    for (SingleTradePanel* panel : {all, hidden}) {
        SCOPED_TRACE(panel->tradeType());
        EXPECT_EQ(box(panel, "boxStockPrice")->value(), 0);
        EXPECT_EQ(box(panel, "boxEntrustAmount")->value(), 0);
        EXPECT_EQ(text(panel, "labelBuyable"), QStringLiteral("可买：-"));
        EXPECT_EQ(text(panel, "labelSellable"), QStringLiteral("可卖：-"));
        EXPECT_EQ(text(panel, "labelAvailableFund"), QStringLiteral("可用资金：-"));
        EXPECT_EQ(text(panel, "labelLack"), QStringLiteral("库存缺口：-"));
        EXPECT_EQ(text(panel, "labelHold"), QStringLiteral("折价持仓：-"));
        EXPECT_EQ(text(panel, "labelPossessHold"), QStringLiteral("持仓：-"));
        EXPECT_EQ(panel->buyable(), -1);
        EXPECT_EQ(panel->sellable(), -1);
    }
    EXPECT_EQ(text(all, "labelForecastEarn"), QStringLiteral("12.50"));

    // shown, the hidden panel applies the code it was given
    code(all)->setText(QStringLiteral("600036"));
    EXPECT_TRUE(text(hidden, "labelStockName").isEmpty());
    panelTabs->setCurrentIndex(1);
    EXPECT_EQ(text(hidden, "labelStockName"), win32::fromGbk(GbkName("600036", 1).c_str()));
    EXPECT_EQ(market->panelIndexOf(win32::handleOf(hidden)), 1);
}

TEST_F(SingleTradePanelTest, TheBoardPriceIsTakenOnlyFromARecordOfTheShownCodeAndMode)
{
    ASSERT_NO_FATAL_FAILURE(openWindow());
    SingleTradePanel* all = panels[0];
    code(all)->setText(QStringLiteral("600000"));
    StockMarketBoard* board = window->rightArea()->marketBoard();
    for (int i = 0; i < 20 && board->currentSnapshot().last == 0; ++i)
        pump(100);
    const CTZDCM_struStockMarketData quote = board->currentSnapshot();
    ASSERT_STREQ(quote.code, "600000");
    ASSERT_GT(quote.last, 0u);
    const QByteArray shareRecord(reinterpret_cast<const char*>(&quote), sizeof quote);
    box(all, "boxStockPrice")->setValue(1);
    box(panels[1], "boxStockPrice")->setValue(1);

    CTZDCM_struHKStockMarketData hkQuote{};
    std::strcpy(hkQuote.code, "600000");
    hkQuote.last = 99990;
    all->setPriceFromBoard(QByteArray(reinterpret_cast<const char*>(&hkQuote), sizeof hkQuote), 26);
    EXPECT_EQ(box(all, "boxStockPrice")->value(), 1);   // a Hong Kong record in stock mode
    CTZDCM_struStockMarketData other = quote;
    std::strcpy(other.code, "600036");
    all->setPriceFromBoard(QByteArray(reinterpret_cast<const char*>(&other), sizeof other), 26);
    EXPECT_EQ(box(all, "boxStockPrice")->value(), 1);
    all->setPriceFromBoard(shareRecord.left(400), 26);
    EXPECT_EQ(box(all, "boxStockPrice")->value(), 1);

    // a click on the board reaches the three panels; the visible one of the code takes it
    emit board->stockPriceClicked(shareRecord, 26);
    EXPECT_DOUBLE_EQ(box(all, "boxStockPrice")->value(), quote.last / 10000.0);
    EXPECT_EQ(box(panels[1], "boxStockPrice")->value(), 1);
}

TEST_F(SingleTradePanelTest, TheModulesCurrentEtfFillsCodeNameAndA64BitAmount)
{
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_TRUE(cycleUntil([&] { return market->isEtfCode("510300"); }));
    SingleTradePanel* all = panels[0];
    UiDataManager* store = window->dataManager().uiDataManager();
    UiBasketSet set;
    set.units = 3000;   // 3000 x 900000 = 2,700,000,000, beyond 32 bits
    store->setBasketSet(set, false);
    win32::invokeAcross(market, [this] { market->loadBasket(QByteArray("510300") + QByteArray(18, '\0'), false); },
                              Qt::BlockingQueuedConnection);
    pump(100);
    EXPECT_EQ(code(all)->text(), QStringLiteral("510300"));
    EXPECT_EQ(text(all, "labelStockName"), win32::fromGbk(GbkName("510300", 1).c_str()));
    EXPECT_EQ(box(all, "boxEntrustAmount")->value(), 2700000000.0);

    set.units = 2;
    store->setBasketSet(set, false);
    testkit::processEvents();
    EXPECT_EQ(box(all, "boxEntrustAmount")->value(), 1800000.0);
    // another code in the box: the count of the basket leaves it alone
    code(all)->setText(QStringLiteral("600000"));
    box(all, "boxEntrustAmount")->setValue(100);
    set.units = 4;
    store->setBasketSet(set, false);
    testkit::processEvents();
    EXPECT_EQ(box(all, "boxEntrustAmount")->value(), 100);
}

// The basket footer shows the basket's ETF whatever the order panels show, after an import of
// its basket and in a maximised window.
TEST_F(SingleTradePanelTest, TheBasketFooterKeepsTheFiguresOfTheShownEtf)
{
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_TRUE(cycleUntil([&] { return market->isEtfCode("510050"); }));
    TopBasketListArea* basket = window->topArea();
    const auto footer = [&](const char* name) { return basket->findChild<QLabel*>(QLatin1String(name))->text(); };
    const auto etfPrice = [&] {
        CTZDCM_struStockMarketData snapshot{};
        win32::invokeAcross(market, [&] { market->findSnapshot("510050", &snapshot); }, Qt::BlockingQueuedConnection);
        return snapshot.code == std::string("510050") ? snapshot.last : 0;
    };
    const auto shown = [&] {
        return footer("footerCurrentPrice") != QStringLiteral("-") && footer("footerCurrentPrice").toDouble() > 0
               && footer("footerIOPV").toDouble() > 0
               && footer("footerBuy1Price") != QStringLiteral("ETF买一价：0.000");
    };
    basket->setEtfCode(QByteArray("510050") + QByteArray(18, '\0'));
    ASSERT_TRUE(cycleUntil(shown)) << footer("footerCurrentPrice").toStdString();

    QTemporaryDir folder;
    const QString document = folder.filePath(QStringLiteral("basket.csv"));
    {
        QFile file(document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray text = "code,quantity\n";
        for (const auto& item : window->dataManager().uiDataManager()->currentEtfInfo().components)
            text += QByteArray(item.code) + ',' + QByteArray::number(qint64(item.quantity)) + '\n';
        file.write(text);
    }
    BoxAnswerer boxes;
    struct Case
    {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a code typed into the order panel", [&] { code(panels[0])->setText(QStringLiteral("600000")); }},
        {"an import of its basket", [&] {
             // the worker asks and says how it went: this thread answers before it cycles again
             std::atomic<bool> imported{false};
             win32::invokeAcross(market, [&] {
                 market->updateImportBasket({document});
                 imported = true;
             }, Qt::QueuedConnection);
             ASSERT_TRUE(testkit::processEventsUntil([&] { return imported.load(); }, std::chrono::seconds(60)));
         }},
        {"a maximised window", [&] { window->showMaximized(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        // several cycles, each fetching the panel's stock and the basket's figures
        int ticks = 0;
        ASSERT_TRUE(cycleUntil([&] { return ++ticks > 4; }));
        EXPECT_TRUE(shown()) << footer("footerCurrentPrice").toStdString() << " " << footer("footerIOPV").toStdString()
                             << " " << footer("footerBuy1Price").toStdString() << " " << boxes.texts().join('|').toStdString();
        EXPECT_GT(etfPrice(), 0);
    }
    EXPECT_TRUE(boxes.texts().contains(QStringLiteral("导入成功！"))) << boxes.texts().join('|').toStdString();
}

// A window whose buy-then-create waits for its fills asks before it closes; declined it stays,
// confirmed it closes and the operation log names what was dropped.
TEST_F(SingleTradePanelTest, ClosingAWindowWithAnArmedBuyThenCreateAsksAndLogsWhatItDrops)
{
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_TRUE(cycleUntil([&] { return market->isEtfCode("510050"); }));
    TopBasketListArea* basket = window->topArea();
    TradeOperate* trade = window->dataManager().tradeOperate();
    basket->setEtfCode(QByteArray("510050") + QByteArray(18, '\0'));
    ASSERT_TRUE(cycleUntil([&] { return market->basketMissingPrices().empty() && !window->dataManager().uiDataManager()->currentEtfInfo().components.empty(); }));
    {
        BoxAnswerer boxes;
        tradeworkertest::ScriptedWindows<EntrustDialog> dialogs([&](EntrustDialog* d) { press(d, "下单"); });
        QTest::mouseClick(basket->findChild<QPushButton*>(QStringLiteral("btnBuyAndPurchaseBasket")), Qt::LeftButton);
        ASSERT_TRUE(testkit::processEventsUntil([&] { return !trade->autoPurchaseBaskets().empty(); }))
            << boxes.texts().join('|').toStdString();
    }
    // the answer to the close question, by its button's text
    QString answer;
    QStringList asked;
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked << box->text();
        for (QAbstractButton* button : box->buttons())
            if (button->text() == answer)
                return button->click();
    });
    answering.start(5);
    const auto dropped = [&] {
        int lines = 0;
        for (const TradeLogRecord& r : trade->logRecords())
            lines += QString::fromUtf8(r.text).contains(QStringLiteral("关闭窗口，终止未完成的买+申 510050")) ? 1 : 0;
        return lines;
    };

    answer = QStringLiteral("取消");
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("买+申 510050"))) << asked[0].toStdString();
    EXPECT_EQ(dropped(), 0);

    answer = QStringLiteral("确认");
    EXPECT_TRUE(window->close());
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(dropped(), 1);
}

// The market-data library's diagnostic log, written into a folder of the test's own while a
// test reads it; each reader sees the lines written since it was made.
class MarketLogFile
{
public:
    MarketLogFile() : m_start(all().size()) { zsummer::log4z::ILog4zManager::getRef().start(); }
    ~MarketLogFile() { zsummer::log4z::ILog4zManager::getRef().stop(); }
    QString text() const { return all().mid(m_start); }
    int count(const QString& part) const { return text().count(part); }

private:
    static QString all()
    {
        static QTemporaryDir folder;
        static const bool placed = zsummer::log4z::ILog4zManager::getRef().setLoggerPath(
            MarketLog::Id(), (folder.path() + QLatin1Char('/')).toLocal8Bit().constData());
        (void)placed;
        zsummer::log4z::ILog4zManager::getRef().flush();
        QString text;
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }
    int m_start;
};

// The Hong Kong constituents of 159920 are asked of the Hong Kong server alone, a fetch that
// finds nothing is not repeated until Hong Kong data comes, and once another ETF is shown its
// constituents are no longer asked for: the market-data log stays quiet about them.
TEST_F(SingleTradePanelTest, HongKongConstituentsAreAskedOnlyOfTheirServerAndOnlyWhileShown)
{
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_TRUE(cycleUntil([&] { return market->isEtfCode("159920"); }));
    TopBasketListArea* basket = window->topArea();
    BoxAnswerer boxes;
    MarketLogFile log;
    const QString stockRefused = QStringLiteral("订阅现货行情快照数据订阅失败");
    const QString requestFailed = QStringLiteral("请求行情失败");
    const QString fetchFailed = QStringLiteral("获取行情失败");
    basket->setEtfCode(QByteArray("159920") + QByteArray(18, '\0'));
    int ticks = 0;
    ASSERT_TRUE(cycleUntil([&] { return ++ticks > 10; }));
    EXPECT_EQ(log.count(stockRefused), 0) << "no Hong Kong code goes to the stock server";
    EXPECT_EQ(log.count(requestFailed), 0);
    const int whileShown = log.count(fetchFailed);
    ASSERT_TRUE(market->basketMissingPrices().empty()) << "the Hong Kong prices came";

    basket->setEtfCode(QByteArray("510050") + QByteArray(18, '\0'));
    // what was under way for 159920 when it went may still end; from then on nothing comes
    ticks = 0;
    ASSERT_TRUE(cycleUntil([&] { return ++ticks > 3; }));
    const int afterTheSwitch = log.count(fetchFailed);
    EXPECT_LE(afterTheSwitch - whileShown, 10) << "at most one last look per constituent";
    ticks = 0;
    ASSERT_TRUE(cycleUntil([&] { return ++ticks > 10; }));
    EXPECT_EQ(log.count(fetchFailed), afterTheSwitch) << "159920's constituents are no longer fetched";
    EXPECT_EQ(log.count(stockRefused), 0);
    for (const STTZ_SecurityCode& code : market->componentCodeList())
        EXPECT_NE(std::string(code.code).size(), 5u) << code.code;
}

TEST(SingleOrderFigures, InventoryGapRoundsUpToWholeLots)
{
    struct GapCase
    {
        std::int64_t needed, held, gap;
    };
    const GapCase cases[] = {
        {900000, 900000, 0},   {900000, 2000000, 0},        {2000000, 999950, 1000100},
        {900000, 899999, 100}, {2700000000, 0, 2700000000}, {0, 0, 0},
    };
    for (const GapCase& c : cases) {
        SCOPED_TRACE(c.needed);
        SCOPED_TRACE(c.held);
        EXPECT_EQ(SingleOrderSender::inventoryGap(c.needed, c.held), c.gap);
    }
}

TEST(SingleOrderFigures, TheSelfTradeLogLinePrintsTheWholeAmountAndFourDecimals)
{
    CTZStockReqFun0200 request;
    std::memset(&request, 0, sizeof request);
    std::strcpy(request.code, "600036");
    request.price = 123456;
    request.quantity = 3000000000LL;
    EXPECT_EQ(win32::fromGbk(SingleOrderSender::selfTradeLogLine(request).constData()),
              QStringLiteral("自成交风险单, 不委托, 代码:600036, 委托价格:12.3456,委托数量:3000000000"));
}

TEST_F(SingleTradePanelTest, TheButtonsAndTheWorkerRefuseWhatCannotBeSent)
{
    SwitchSetting noAnswerPrompt(AnswerPromptSwitch, false);
    ASSERT_NO_FATAL_FAILURE(openWindow());
    QApplication::setActiveWindow(window.get());
    SingleTradePanel* all = panels[0];
    OperateHelper* helper = all->orderResults();
    SentKeys sent(helper);
    struct RefusalCase
    {
        const char* code;
        double price;
        double amount;
        int side;
        const char* message;   // nullptr: nothing said, the order is sent
        const char* focus;
    };
    const RefusalCase cases[] = {
        {"600000", 0, 100, 1, "委托价格[0]必须大于0", "boxStockPrice"},
        {"600000", 10, 150, 1, "买入下单数量[150]必须为100整数倍", "boxEntrustAmount"},
        {"600000", 10, 0, 1, "买入下单数量[0]必须为100整数倍", "boxEntrustAmount"},
        {"600000", 10, 0, 2, "请输入正确的委托数量！", "boxEntrustAmount"},
        {"600000", 10, 3000000000.0, 1, "请输入正确的委托数量！", "boxEntrustAmount"},
        {"600000", 10, 150, 2, nullptr, "boxEntrustAmount"},
        {"688981", 50, 199, 1, "买入下单数量[199]必须为100整数倍", "boxEntrustAmount"},
        {"688981", 50, 100, 1, "科创板买入下单数量[100]必须大于200", "boxEntrustAmount"},
        {"688981", 50, 200, 1, nullptr, "boxEntrustAmount"},
        {"00700", 300, 150, 1, "买入股数须为100的整数倍！", "boxEntrustAmount"},
        {"00700", 300, 0, 2, "请输入正确的委托数量！", "boxEntrustAmount"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.code);
        SCOPED_TRACE(c.amount);
        SCOPED_TRACE(c.side);
        if (code(all)->text() != QString::fromLatin1(c.code)) {
            code(all)->setText(QString::fromLatin1(c.code));
            // the market worker's snapshot of the code, which the checks read
            for (int i = 0; i < 20 && !all->isHkMode() && !market->findSnapshot(c.code, nullptr); ++i)
                pump(100);
            CTZDCM_struStockMarketData snapshot{};
            if (!all->isHkMode()) {
                ASSERT_TRUE(market->findSnapshot(c.code, &snapshot));
                // the engine's snapshot carries the code table's kind: 21 for the STAR board
                EXPECT_EQ(snapshot.kind == SingleOrderSender::StarBoardKind, std::strncmp(c.code, "688", 3) == 0);
            }
        }
        const int sends = sent.count();
        BoxAnswerer boxes;
        order(all, c.price, c.amount, c.side);
        if (c.message) {
            EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(sent.count(), sends);
        } else {
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
            ASSERT_EQ(sent.count(), sends + 1);
            EXPECT_GT(sent.last(), 0);
        }
        EXPECT_EQ(window->focusWidget(), all->findChild<QWidget*>(c.focus));
    }
    // a STAR-board buy sent before the worker has a snapshot of the code is held to the
    // board's minimum all the same
    {
        BoxAnswerer starBoxes;
        code(all)->setText(QStringLiteral("688001"));
        ASSERT_FALSE(market->findSnapshot("688001", nullptr));
        const int sends = sent.count();
        order(all, 5, 100, 1);
        EXPECT_EQ(starBoxes.texts(), QStringList{QStringLiteral("科创板买入下单数量[100]必须大于200")});
        EXPECT_EQ(sent.count(), sends);
    }
    // a Hong Kong sell off the trading unit is not held to it
    code(all)->setText(QStringLiteral("00700"));
    BoxAnswerer boxes;
    order(all, 300, 150, 2);
    for (const QString& text : boxes.texts())
        EXPECT_FALSE(text.startsWith(QStringLiteral("买入股数须为"))) << text.toStdString();
}

TEST_F(SingleTradePanelTest, PricesAndLargeAmountsGoOutFromTheWorkerAsTyped)
{
    SwitchSetting noAnswerPrompt(AnswerPromptSwitch, false);
    ASSERT_NO_FATAL_FAILURE(openWindow());
    SingleTradePanel* all = panels[0];
    TradeOperate* trade = window->dataManager().tradeOperate();
    showCode(all, QStringLiteral("600000"));
    QThread* sendingThread = nullptr;
    qlonglong key = 0;
    QObject::connect(all->orderResults(), &OperateHelper::entrustOrderResult4, trade,
                     [&](qlonglong k) {
                         sendingThread = QThread::currentThread();
                         key = k;
                     },
                     Qt::DirectConnection);
    struct PriceCase
    {
        int decimals;
        double price;
        const char* logged;
    };
    const PriceCase prices[] = {{3, 0.001, "价格:0.0010"}, {2, 1.23, "价格:1.2300"}, {2, 250000, "价格:250000.0000"}};
    for (const PriceCase& c : prices) {
        SCOPED_TRACE(c.price);
        BoxAnswerer boxes;
        box(all, "boxStockPrice")->setDecimals(c.decimals);
        order(all, c.price, 100, 1);
        ASSERT_FALSE(sentLines().isEmpty()) << boxes.texts().join('|').toStdString();
        const QString line = sentLines().last();
        EXPECT_TRUE(line.contains(QStringLiteral("代码:600000,"))) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QStringLiteral("数量:100,") + QString::fromUtf8(c.logged))) << line.toStdString();
    }

    // 2,500,000 shares: three requests in one send, from the worker thread, the key kept
    const int before = sentLines().size();
    order(all, 10, 2500000, 1);
    const QStringList lines = sentLines().mid(before);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("数量:1000000,")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("数量:1000000,")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("数量:500000,")));
    EXPECT_EQ(sendingThread, window->dataManager().workerThread());
    ASSERT_GT(key, 0);
    const std::vector<qint64> keys = trade->entrustRequestIds();
    EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end());

    // a key beyond 32 bits reads as a success
    BoxAnswerer boxes;
    auto* amount = box(all, "boxEntrustAmount");
    all->findChild<QCheckBox*>("boxOrderClear")->setChecked(true);
    amount->setValue(700);
    emit all->orderResults()->entrustOrderResult4((qlonglong(1) << 31) + 5);
    testkit::processEvents();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(amount->value(), 0);
    emit all->orderResults()->entrustOrderResult4(-1);
    testkit::processEvents();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("发送委托失败!")});
}

TEST_F(SingleTradePanelTest, TheFirstOrderAfterALoginWaitsForTheAccountsShareholders)
{
    SwitchSetting noAnswerPrompt(AnswerPromptSwitch, false);
    // the window opens logged out; the login comes afterwards, on a new trade server of which
    // nobody in the process knows the shareholders yet
    ASSERT_EQ(TZ_DCTradeEndServer(demoLogin.serverId), 0);
    ASSERT_NO_FATAL_FAILURE(openWindow());
    SingleTradePanel* all = panels[0];
    TradeOperate* trade = window->dataManager().tradeOperate();
    showCode(all, QStringLiteral("600000"));
    ASSERT_GT(box(all, "boxStockPrice")->value(), 0);
    // a trade server id comes again after the library's restart: what earlier cases of the
    // program learnt of it must not stand in for the broker's answer
    CTZTradeBase::forgetKnownHolders();
    const DemoAccountLogin fresh = LoginDemoNormalAccount([this](const std::function<bool()>& c) { return advanceUntil(c); });
    ASSERT_NE(fresh.serverId, demoLogin.serverId);
    // the trade worker's retry finds the account (and asks for its shareholders)
    Step(TradeOperate::RetryIntervalMs);
    win32::invokeAcross(trade, [] { ClockTimer::fireDue(); }, Qt::BlockingQueuedConnection);
    ASSERT_EQ(trade->tradeServerId(), fresh.serverId);
    CTZTradeNormal probe;
    ASSERT_TRUE(probe.GetTradeAccountInfo());
    ASSERT_EQ(probe.currentAccountEntry()->holderCount, 0);

    SentKeys sent(all->orderResults());
    BoxAnswerer boxes;
    all->findChild<QCheckBox*>("boxOrderUnconfirm")->setChecked(true);
    box(all, "boxEntrustAmount")->setValue(100);
    all->onSendClicked(1);
    // the broker has not answered yet (the exchange stands still): the order waits, unrefused
    EXPECT_FALSE(testkit::processEventsUntil([&] { return sent.count() > 0 || !boxes.texts().isEmpty(); },
                                             std::chrono::milliseconds(300)));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sent.isEmpty() && boxes.texts().isEmpty() && std::chrono::steady_clock::now() < giveUp) {
        Step(5);
        testkit::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
    ASSERT_EQ(sent.count(), 1);
    EXPECT_GT(sent.at(0), 0);
    ASSERT_FALSE(sentLines().isEmpty());
    EXPECT_TRUE(sentLines().last().contains(QStringLiteral("代码:600000,"))) << sentLines().last().toStdString();
}

TEST_F(SingleTradePanelTest, TheConfirmationShowsWhatIsSentAndADeclineSendsNothing)
{
    SwitchSetting noAnswerPrompt(AnswerPromptSwitch, false);
    ASSERT_NO_FATAL_FAILURE(openWindow());
    SingleTradePanel* all = panels[0];
    SentKeys sent(all->orderResults());
    sim::Position position;
    ASSERT_TRUE(sim::SimExchange::instance().accountPosition("880001", "600036", 1, position));
    ASSERT_GT(position.available, 0);
    showCode(all, QStringLiteral("600036"));
    all->findChild<QCheckBox*>("checkBoxSell")->setChecked(true);
    // an adaptive sell above the sellable quantity: the confirmation and the request show it
    QStringList shown;
    {
        BoxAnswerer unexpected;   // a refusal would otherwise hold the test
        tradeworkertest::ScriptedWindows<EntrustDialog> dialogs([&](EntrustDialog* d) {
            shown << dialogLabel(d);
            press(d, "下单");
        });
        all->findChild<QCheckBox*>("boxOrderUnconfirm")->setChecked(false);
        box(all, "boxStockPrice")->setValue(20);
        box(all, "boxEntrustAmount")->setValue(double(position.available + 1000));
        all->onSendClicked(2);
        ASSERT_TRUE(testkit::processEventsUntil([&] { return sent.count() == 1; }));
        EXPECT_TRUE(unexpected.texts().isEmpty()) << unexpected.texts().join('|').toStdString();
    }
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QString::number(position.available))) << shown[0].toStdString();
    EXPECT_FALSE(shown[0].contains(QString::number(position.available + 1000)));
    EXPECT_TRUE(sentLines().last().contains(QStringLiteral("数量:%1,").arg(position.available)));

    // declined: nothing sent, nothing said
    {
        BoxAnswerer boxes;
        tradeworkertest::ScriptedWindows<EntrustDialog> dialogs([&](EntrustDialog* d) { press(d, "取消"); });
        box(all, "boxEntrustAmount")->setValue(100);
        all->onSendClicked(1);
        ASSERT_TRUE(testkit::processEventsUntil([&] { return dialogs.seen() == 1; }));
        settleWorker();
        EXPECT_EQ(sent.count(), 1);
        EXPECT_TRUE(boxes.texts().isEmpty());
    }

    // "下单不确认": no dialog at all; an adaptive sell of a code not held is refused
    {
        BoxAnswerer boxes;
        tradeworkertest::ScriptedWindows<EntrustDialog> dialogs([&](EntrustDialog*) { ADD_FAILURE() << "a confirmation"; });
        code(all)->setText(QStringLiteral("600000"));
        pump(0);
        order(all, 10, 100, 1);
        EXPECT_EQ(sent.count(), 2);
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();

        sim::Position none;
        ASSERT_FALSE(sim::SimExchange::instance().accountPosition("880001", "600004", 1, none) && none.available > 0);
        code(all)->setText(QStringLiteral("600004"));
        pump(0);
        ASSERT_TRUE(all->findChild<QCheckBox*>("checkBoxSell")->isChecked());
        order(all, 10, 100, 2);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("请输入正确的委托数量！")});
        EXPECT_EQ(window->focusWidget(), all->findChild<QWidget*>("boxEntrustAmount"));
        EXPECT_EQ(sent.count(), 2);
    }
}

TEST_F(SingleTradePanelTest, TheConfirmedAmountIsThePriceTimesTheQuantitySentInEveryMarket)
{
    SwitchSetting noAnswerPrompt(AnswerPromptSwitch, false);
    ASSERT_NO_FATAL_FAILURE(openWindow());
    SingleTradePanel* all = panels[0];
    const char* codes[] = {"510050", "159901", "600036", "000001"};
    for (const char* c : codes) {
        SCOPED_TRACE(c);
        showCode(all, QString::fromLatin1(c));
        const double price = box(all, "boxStockPrice")->value();
        ASSERT_GT(price, 0);
        QStringList shown;
        BoxAnswerer unexpected;
        tradeworkertest::ScriptedWindows<EntrustDialog> dialogs([&](EntrustDialog* d) {
            shown << dialogLabel(d);
            press(d, "下单");
        });
        const int before = sentLines().size();
        order(all, price, 1000, 1, false);
        ASSERT_TRUE(testkit::processEventsUntil([&] { return sentLines().size() > before; }))
            << unexpected.texts().join('|').toStdString();
        ASSERT_EQ(shown.size(), 1);
        static const QRegularExpression amountText(QStringLiteral("委托金额：([0-9.]+)"));
        static const QRegularExpression sentText(QStringLiteral("数量:([0-9]+),价格:([0-9.]+)"));
        const QRegularExpressionMatch confirmed = amountText.match(shown[0]);
        const QRegularExpressionMatch sentOrder = sentText.match(sentLines().last());
        ASSERT_TRUE(confirmed.hasMatch()) << shown[0].toStdString();
        ASSERT_TRUE(sentOrder.hasMatch()) << sentLines().last().toStdString();
        const double sentAmount = sentOrder.captured(1).toDouble() * sentOrder.captured(2).toDouble();
        EXPECT_EQ(sentOrder.captured(1), QStringLiteral("1000"));
        EXPECT_EQ(confirmed.captured(1).toStdString(), QString::number(sentAmount, 'f', 2).toStdString())
            << sentLines().last().toStdString();
    }
}

TEST_F(SingleTradePanelTest, TheSelfTradeGuardLogsWarnsAndSendsNothing)
{
    SwitchSetting noAnswerPrompt(AnswerPromptSwitch, false);
    ASSERT_NO_FATAL_FAILURE(openWindow());
    SingleTradePanel* all = panels[0];
    SentKeys sent(all->orderResults());
    SwitchSetting guard(SingleOrderSender::SelfTradeSwitch, false);
    showCode(all, QStringLiteral("600036"));
    const double price = box(all, "boxStockPrice")->value();
    ASSERT_GT(price, 0);
    // an own sell resting above the market, within the day's price limits; a buy above it
    const double sellAt = std::round(price * 105) / 100;
    const double buyAt = std::round(price * 106) / 100;
    ASSERT_GT(buyAt, sellAt);
    order(all, sellAt, 100, 2);
    ASSERT_EQ(sent.count(), 1);
    for (int i = 0; i < 5; ++i)
        pump(100);
    // the guard reads the latest answer of the account's cancellable orders: they are asked
    // for again, as the cancel tab's refresh does in the running terminal
    CTZTradeNormal probe;
    ASSERT_TRUE(probe.GetTradeAccountInfo());
    ASSERT_GE(probe.ReqCancelData(0, 0, '0'), 0);
    ASSERT_TRUE(advanceUntil([&] {
        testkit::processEvents();
        if (probe.GetCancelData() <= 0)
            return false;
        const CTZStockAnsFun0304* own = probe.GetAnsFun0304Ptr();
        return std::any_of(own, own + probe.GetAnsFun0304Num(), [](const CTZStockAnsFun0304& r) {
            return std::strcmp(r.code, "600036") == 0 && r.tradeType == 2;
        });
    }));

    guard.set(true);
    QStringList warned;
    {
        tradeworkertest::ScriptedWindows<SelfBusinessDialog> dialogs([&](SelfBusinessDialog* d) {
            if (auto* browser = d->findChild<QTextBrowser*>("textBrowser"))
                warned << browser->toPlainText();
            press(d, "确定");
        });
        CTZLogBook::instance().clear();
        order(all, buyAt, 1200000, 1);
        ASSERT_TRUE(testkit::processEventsUntil([&] { return dialogs.seen() == 1; }));
    }
    EXPECT_EQ(sent.count(), 1);
    const QString name = window->dataManager().marketOperate()->stockName("600036");
    ASSERT_EQ(warned.size(), 1);
    EXPECT_EQ(warned[0], QStringLiteral("600036 %1\n600036 %1").arg(name));
    const QString at = QString::number(buyAt, 'f', 4);
    EXPECT_TRUE(logged(QStringLiteral("自成交风险单, 不委托, 代码:600036, 委托价格:%1,委托数量:1000000").arg(at)));
    EXPECT_TRUE(logged(QStringLiteral("自成交风险单, 不委托, 代码:600036, 委托价格:%1,委托数量:200000").arg(at)));
}

TEST_F(SingleTradePanelTest, ForecastSnapshotMessagesAndAnswersAtThePanel)
{
    SwitchSetting answerPrompt(AnswerPromptSwitch, false);
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_TRUE(cycleUntil([&] { return market->isEtfCode("510300"); }));
    SingleTradePanel* all = panels[0];
    QApplication::setActiveWindow(window.get());
    OperateHelper* helper = all->orderResults();

    // the display rule of the forecast results, with no forecast of the worker coming between
    settleWorker();
    auto* earn = all->findChild<QLabel*>("labelForecastEarn");
    emit helper->showForcastEarnResult(false, 1.5, 0);
    testkit::processEvents();
    EXPECT_EQ(earn->text(), QStringLiteral("1.50"));
    EXPECT_EQ(text(all, "labelLack"), QStringLiteral("库存缺口：0"));
    emit helper->showForcastEarnResult(false, 0.0, 1000100);
    testkit::processEvents();
    EXPECT_EQ(earn->text(), QStringLiteral("1.50"));
    EXPECT_EQ(text(all, "labelLack"), QStringLiteral("库存缺口：1000100"));
    EXPECT_EQ(all->inventoryGap(), 1000100);
    emit helper->showForcastEarnResult(true, 0.0, -1);
    testkit::processEvents();
    EXPECT_EQ(text(all, "labelLack"), QStringLiteral("库存缺口：-"));
    // a basket the worker could not price: no estimate, the gap all the same
    emit helper->showForcastEarnResult(false, std::nan(""), 300);
    testkit::processEvents();
    EXPECT_EQ(earn->text(), QStringLiteral("-"));
    EXPECT_EQ(text(all, "labelLack"), QStringLiteral("库存缺口：300"));

    // the worker's forecast of an ETF: the gap of the basket's units beyond the holding
    UiDataManager* store = window->dataManager().uiDataManager();
    UiBasketSet set;
    set.units = 2;
    store->setBasketSet(set, false);
    code(all)->setText(QStringLiteral("510300"));
    pump(0);
    CTZMD_struETFRedemptionHead head{};
    std::vector<CTZMD_struETFRedemptionCodeList> components;
    ASSERT_TRUE(market->getEtfInfo("510300", &head, components));
    CTZStockAnsFun0302 holding{};
    const std::int64_t held = window->dataManager().tradeOperate()->findHolding("510300", &holding) ? holding.redeemable : 0;
    all->requestForecast();
    settleWorker();
    EXPECT_EQ(all->inventoryGap(), SingleOrderSender::inventoryGap(std::int64_t(2) * head.unit, held));
    EXPECT_EQ(text(all, "labelLack"), QStringLiteral("库存缺口：%1").arg(all->inventoryGap()));

    // the snapshot message: only a record of the code in the box sets the price, once
    code(all)->setText(QStringLiteral("600000"));
    box(all, "boxStockPrice")->setValue(1);
    CTZDCM_struStockMarketData record{};
    std::strcpy(record.code, "600036");
    record.last = 123400;
    record.decimals = 2;
    SendMessage(win32::handleOf(all), WM_STOCK_SNAPSHOT, reinterpret_cast<WPARAM>(&record), 0);
    EXPECT_EQ(box(all, "boxStockPrice")->value(), 1);
    std::strcpy(record.code, "600000");
    SendMessage(win32::handleOf(all), WM_STOCK_SNAPSHOT, reinterpret_cast<WPARAM>(&record), 0);
    EXPECT_DOUBLE_EQ(box(all, "boxStockPrice")->value(), 12.34);
    record.last = 555500;
    SendMessage(win32::handleOf(all), WM_STOCK_SNAPSHOT, reinterpret_cast<WPARAM>(&record), 0);
    EXPECT_DOUBLE_EQ(box(all, "boxStockPrice")->value(), 12.34);

    // the worker fetching again and again while the panel handles what it posted
    code(all)->setText(QStringLiteral("600036"));
    for (int i = 0; i < 20; ++i) {
        win32::invokeAcross(market, [this] { market->getStockMarketData(); });
        testkit::processEvents();
    }
    settleWorker();
    EXPECT_EQ(market->snapshotCopiesInUse(), 0);

    // a buy at the ask fills; with the answer prompt on, the panel says so
    answerPrompt.set(true);
    BoxAnswerer workerBoxes;   // the window's answer prompt of the fill
    sim::Snapshot quote;
    ASSERT_TRUE(sim::SimExchange::instance().snapshot("600036", 1, quote));
    sim::Position before;
    sim::SimExchange::instance().accountPosition("880001", "600036", 1, before);
    qlonglong key = 0;
    QObject::connect(helper, &OperateHelper::entrustOrderResult4, all, [&](qlonglong k) { key = k; });
    box(all, "boxStockPrice")->setDecimals(2);
    order(all, quote.askPrice[0] / 10000.0, 100, 1);
    ASSERT_GT(key, 0);
    sim::Position after;
    ASSERT_TRUE(advanceUntil([&] {
        return sim::SimExchange::instance().accountPosition("880001", "600036", 1, after) && after.quantity == before.quantity + 100;
    }));
    // the figures follow the latest holdings answer, asked for as the holdings tab's refresh does
    CTZTradeNormal probe;
    ASSERT_TRUE(probe.GetTradeAccountInfo());
    ASSERT_GE(probe.ReqHoldData(0), 0);
    ASSERT_TRUE(advanceUntil([&] {
        testkit::processEvents();
        all->refreshAccountInfo();
        return text(all, "labelPossessHold") == QStringLiteral("持仓：") + SingleTradePanel::groupThousands(QString::number(after.quantity));
    })) << text(all, "labelPossessHold").toStdString() << " " << after.quantity;
    ASSERT_TRUE(testkit::processEventsUntil([&] { return workerBoxes.texts().contains(QStringLiteral("股票委托成功！")); }));
    AnswerHead answer{};
    answer.size = sizeof answer;
    answer.id = SingleTradePanel::EntrustAnswerId;
    answer.requestKey = key;
    workerBoxes.clear();
    SendMessage(win32::handleOf(all), WM_TRADE_ANSWER, reinterpret_cast<WPARAM>(&answer), 0);
    EXPECT_EQ(workerBoxes.texts(), QStringList{QStringLiteral("股票委托成功！")});

    // a refused order: the broker's text after the failure head
    code(all)->setText(QStringLiteral("600000"));
    key = 0;
    order(all, 10, 100, 2);   // nothing of it held
    ASSERT_GT(key, 0);
    for (int i = 0; i < 5; ++i)
        pump(100);
    answer.requestKey = key;
    answer.result = -1;
    workerBoxes.clear();
    SendMessage(win32::handleOf(all), WM_TRADE_ANSWER, reinterpret_cast<WPARAM>(&answer), 0);
    ASSERT_EQ(workerBoxes.texts().size(), 1);
    EXPECT_TRUE(workerBoxes.texts()[0].startsWith(QStringLiteral("股票委托失败："))) << workerBoxes.texts()[0].toStdString();
    EXPECT_GT(workerBoxes.texts()[0].size(), 7);
}

// The worker's own 200 ms cycle runs on its thread while codes are typed: the constituent list
// and the current stock that its fetches read change only on that thread. (Run in the
// ThreadSanitizer build, where a change from the GUI thread is reported as a race.)
TEST_F(SingleTradePanelTest, TypingCodesWhileTheWorkerFetchesLeavesItsListsToItsThread)
{
    MarketOperate::setTimersEnabled(true);
    ASSERT_NO_FATAL_FAILURE(openWindow());
    SingleTradePanel* all = panels[0];
    QThread* workerThread = market->thread();
    ASSERT_NE(workerThread, QThread::currentThread());
    std::atomic<int> fetches{0};
    // ETFs of different lists (each grows the constituent list) between shares without a held
    // quote (each asks for the current stock)
    const QStringList typed = {"510050", "600016", "159919", "000002", "510300", "600519",
                               "512880", "601318", "159925", "000333", "512100", "600030"};
    for (int round = 0; round < 3; ++round) {
        for (const QString& one : typed) {
            // the worker fetches the constituents and the current stock while the code goes in
            win32::invokeAcross(market, [this, &fetches] {
                for (int i = 0; i < 100; ++i) {
                    market->getEtfMarketData();
                    market->getStockMarketData();
                }
                ++fetches;
            });
            type(all, one);
            pump(50);
        }
    }
    ASSERT_NO_FATAL_FAILURE(settleWorker());
    EXPECT_GE(fetches.load(), 3 * typed.size());
    // the changes arrived all the same: every constituent of the typed ETFs is in the list, and
    // the current stock is the last code typed
    std::set<std::string> listed;
    for (const STTZ_SecurityCode& entry : market->componentCodeList())
        listed.insert(codeOf(entry.code));
    for (const char* etf : {"510050", "159919", "510300", "512880", "159925", "512100"}) {
        CTZMD_struETFRedemptionHead head{};
        std::vector<CTZMD_struETFRedemptionCodeList> components;
        ASSERT_TRUE(market->getEtfInfo(etf, &head, components)) << etf;
        for (const auto& component : components)
            EXPECT_EQ(listed.count(codeOf(component.code)), 1u) << etf << " " << codeOf(component.code);
    }
    ASSERT_TRUE(advanceUntil([&] {
        pump(100);
        return box(all, "boxStockPrice")->value() > 0;
    }));
    CTZDCM_struStockMarketData snapshot;
    EXPECT_TRUE(market->findSnapshot("600030", &snapshot));
    EXPECT_EQ(market->thread(), workerThread);
}
