/*
 * Drives the order confirmation and self-trade warning dialogs across two threads. A trade worker
 * in its own thread is asked by a queued call and waits; the dialog appears on the GUI thread,
 * where a scripted handler reads it and presses a button, and the result reaches the test through
 * an atomic. The GUI thread must therefore keep processing events while the worker waits. The
 * later tests nest two confirmations and destroy the window during a wait, to check that each wait
 * still ends with its own result.
 */
#include "TradeWorkerSupport.h"
#include "fundbasket/dialogs/entrustdialog.h"
#include "fundbasket/dialogs/selfbusinessdialog.h"
#include "fundbasket/workers/uidatamanager.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/ThreadOrder.h"
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QWidget>
#include <gtest/gtest.h>

using namespace tradeworkertest;

namespace {

using EntrustDialogs = ScriptedWindows<EntrustDialog>;
using WarningDialogs = ScriptedWindows<SelfBusinessDialog>;

// Compares the whole caption and returns the first match, or null when there is none.
QPushButton* buttonWithText(QWidget* dialog, const QString& text)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Captions are UTF-8 literals. A missing button fails the test but leaves only this helper, so the
// dialog then stays unanswered.
void pressCaption(QWidget* dialog, const char* caption)
{
    QPushButton* button = buttonWithText(dialog, QString::fromUtf8(caption));
    ASSERT_NE(button, nullptr) << caption;
    button->click();
}

void pressClose(QWidget* dialog)
{
    // Found by object name, unlike the captioned buttons.
    auto* close = dialog->findChild<QPushButton*>("btnClose");
    ASSERT_NE(close, nullptr);
    close->click();
}

// What an order confirmation showed.
struct Shown
{
    // Copied while the dialog is open, because the checks run after it has been answered.
    QString title;
    QString label;
};

// The order's values as the order paths pass them.
struct Order
{
    // Kinds 0 to 7 are known. The basket kinds 4 and 5 are the ones that show kindCount: kind 4
    // with 37 and quantity 2 gives "买入品种数：37" and "交易单位：2份".
    int kind;
    qint64 kindCount;
    qint64 quantity;
    double amount;
    // A null array is handed to the worker as a null pointer, as the basket orders need, which
    // have no single code or name.
    QByteArray code;   // GBK
    QByteArray name;   // GBK
    double cashRatio;
    double requiredFunds;
};

} // namespace

// The confirmations are asked by a trade worker that runs in its own thread; the dialogs show
// on the GUI thread, where the test reads and answers them.
class OrderConfirmationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Made before the worker, which is given it and shows its dialogs as children of it.
        mainWidget = new QWidget;
        window = std::make_unique<WorkerInThread<FixtureTradeOperate>>(mainWidget, &store);
    }

    void TearDown() override
    {
        // The worker and its thread end before the widget they were given is deleted.
        window.reset();
        delete mainWidget;
    }

    // Asks the worker for the confirmation and runs the GUI thread until the worker has its
    // answer: 1 confirmed, 0 not.
    int confirm(const Order& order, FixtureTradeOperate* worker = nullptr)
    {
        // Tests may name a worker of their own; by default the fixture's worker is asked.
        FixtureTradeOperate* target = worker ? worker : window->worker;
        // -1 means no answer yet, which neither 0 nor 1 can be mistaken for. It is atomic because
        // the worker thread writes it while the GUI thread polls.
        std::atomic<int> answer{-1};
        // The order is captured by value, so the code and name pointers passed on point into the
        // lambda's own copy for the whole of the wait.
        win32::invokeAcross(
            target,
            [&answer, target, order] {
                answer = target->confirmEntrust(order.kind, order.kindCount, order.quantity, order.amount,
                                                order.code.isNull() ? nullptr : order.code.constData(),
                                                order.name.isNull() ? nullptr : order.name.constData(),
                                                order.cashRatio, order.requiredFunds);
            },
            Qt::QueuedConnection);
        // Blocking here instead would stop the GUI thread on which the dialog has to appear, and
        // neither side could go on.
        EXPECT_TRUE(testkit::processEventsUntil([&] { return answer != -1; }));
        return answer;
    }

    QWidget* mainWidget = nullptr;
    UiDataManager store;
    std::unique_ptr<WorkerInThread<FixtureTradeOperate>> window;
};

TEST_F(OrderConfirmationTest, EachKindShowsItsTitleColourAndLines)
{
    const QByteArray hs300 = win32::toGbk(QStringLiteral("沪深300ETF"));
    const QByteArray bank = win32::toGbk(QStringLiteral("浦发银行"));
    struct Case
    {
        Order order;
        const char* title;
        const char* colour;
        QStringList lines;
    };
    // Buys are red and sells green, whether share, ETF or basket, while subscription and
    // redemption share one blue. Amounts are rounded to two decimals: 12345.678 shows as 12345.68
    // and 0.004 as 0.00. The cash ratio is already a percentage, so 12.5 becomes "12.50%" without
    // scaling.
    const Case cases[] = {
        {{0, 0, 1200, 12345.678, "600000", bank, 0, 0}, "股票买入", "#a11715",
         {"买入股票代码：600000", "买入股票品种：浦发银行", "委托金额：12345.68", "买入数量：1200"}},
        {{1, 0, 300, 3000, "600000", bank, 0, 0}, "股票卖出", "#6bc136",
         {"卖出股票代码：600000", "卖出股票品种：浦发银行", "委托金额：3000.00", "卖出数量：300"}},
        {{2, 0, 10000, 40000.5, "159919", hs300, 0, 0}, "ETF买入", "#a11715",
         {"买入ETF代码：159919", "买入ETF品种：沪深300ETF", "委托金额：40000.50", "买入数量：10000"}},
        {{3, 0, 10000, 0.004, "159919", hs300, 0, 0}, "ETF卖出", "#6bc136",
         {"卖出ETF代码：159919", "卖出ETF品种：沪深300ETF", "委托金额：0.00", "卖出数量：10000"}},
        {{4, 37, 2, 1234567.891, {}, {}, 0, 0}, "篮子买入", "#a11715",
         {"买入品种数：37", "委托金额：1234567.89", "交易单位：2份"}},
        {{5, 300, 1, 998.5, {}, {}, 0, 0}, "篮子卖出", "#6bc136",
         {"卖出品种数：300", "委托金额：998.50", "交易单位：1份"}},
        {{6, 0, 900000, 0, "159919", hs300, 12.5, 0}, "ETF申购", "#14446a",
         {"申购代码：159919", "申购品种：沪深300ETF", "基金份额数量：900000", "现金替代比例：12.50%",
          "申购所需资金：0.00", "（申购委托不能撤单）"}},
        {{7, 0, 900000, 0, "159919", hs300, 0, 0}, "ETF赎回", "#14446a",
         {"赎回代码：159919", "赎回品种：沪深300ETF", "基金份额：900000", "（赎回委托不能撤单）"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Shown shown;
        // Runs while the dialog is open and must end by answering it, or the worker goes on
        // waiting. A missing label leaves the text empty, which the checks below then report.
        EntrustDialogs dialogs([&](EntrustDialog* dialog) {
            shown.title = dialog->windowTitle();
            if (auto* label = dialog->findChild<QLabel*>("label"))
                shown.label = label->text();
            EXPECT_EQ(dialog->parentWidget(), mainWidget);
            pressCaption(dialog, "下单");
        });
        EXPECT_EQ(confirm(c.order), 1);
        EXPECT_EQ(dialogs.seen(), 1);
        EXPECT_EQ(shown.title, QString::fromUtf8(c.title));
        // The colour is looked for anywhere in the text, but the lines must be its exact end, so
        // an additional, missing or reordered line fails.
        EXPECT_TRUE(shown.label.contains(QStringLiteral("color:%1;").arg(QLatin1String(c.colour)))) << shown.label.toStdString();
        EXPECT_TRUE(shown.label.endsWith(QStringLiteral("<p style='color:black;line-height:120%'>")
                                         + c.lines.join(QStringLiteral("<br>")) + QStringLiteral("<br></p>")))
            << shown.label.toStdString();
        // Has effect for redemption only, which must not mention an amount anywhere, not even
        // ahead of the compared lines.
        EXPECT_FALSE(c.order.kind == 7 && shown.label.contains(QStringLiteral("金额")));
    }
}

TEST_F(OrderConfirmationTest, OnlyPlaceOrderConfirms)
{
    struct Case
    {
        const char* what;
        std::function<void(EntrustDialog*)> answer;
        int confirmed;
    };
    // Three different ways of leaving the dialog without placing the order must all come back as
    // 0, not just the cancel button.
    const Case cases[] = {
        {"下单", [](EntrustDialog* d) { pressCaption(d, "下单"); }, 1},
        {"取消", [](EntrustDialog* d) { pressCaption(d, "取消"); }, 0},
        {"close button", [](EntrustDialog* d) { pressClose(d); }, 0},
        {"escape", [](EntrustDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, 0},
    };
    // The same order in each case, so the answer given is the only thing that differs.
    const Order basketBuy{4, 37, 2, 1234567.891, {}, {}, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EntrustDialogs dialogs(c.answer);
        EXPECT_EQ(confirm(basketBuy), c.confirmed);
        EXPECT_EQ(dialogs.seen(), 1);
    }
}

TEST_F(OrderConfirmationTest, UnknownKindIsNotConfirmedAndShowsNothing)
{
    // The script would confirm, so a dialog shown by mistake would turn the answer into 1 as well
    // as raise the count.
    EntrustDialogs dialogs([](EntrustDialog* d) { pressCaption(d, "下单"); });
    for (const int kind : {-1, 8, 100}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(confirm({kind, 1, 1, 1, "600000", "x", 0, 0}), 0);
    }
    // Gives a dialog that was queued but not yet shown the chance to appear before the count is
    // read.
    testkit::processEvents();
    EXPECT_EQ(dialogs.seen(), 0);
}

// The worker keeps handling its other events while it waits; a second confirmation asked
// meanwhile opens its own dialog (confirmations have no one-at-a-time rule), and each answer
// reaches its own caller.
TEST_F(OrderConfirmationTest, WorkerRunsOnWhileTheDialogIsOpen)
{
    FixtureTradeOperate& worker = *window->worker;
    std::atomic<int> outer{-1};
    std::atomic<int> inner{-1};
    bool outerWaitedForInner = false;
    QPointer<EntrustDialog> outerDialog;
    QTimer closeOuter;
    // The two scripts added below take the first and second dialog; this handler stands for one
    // beyond them.
    EntrustDialogs dialogs([](EntrustDialog*) { ADD_FAILURE() << "a third dialog"; });
    // The outer dialog is left unanswered. The second request is queued to the same worker thread,
    // so it can run only if the waiting worker still handles events.
    dialogs.act([&](EntrustDialog* d) {
        outerDialog = d;
        win32::invokeAcross(&worker, [&] { inner = worker.confirmEntrust(5, 3, 1, 10, nullptr, nullptr, 0, 0); },
                                  Qt::QueuedConnection);
    });
    dialogs.act([&](EntrustDialog* d) {
        pressCaption(d, "下单");
        // the outer dialog stays open until the inner answer has reached its caller
        QObject::connect(&closeOuter, &QTimer::timeout, [&] {
            // Polled from a timer, because the script of the inner dialog has to return before the
            // worker can take that answer. Until then, or if the outer dialog has gone, the tick
            // does nothing.
            if (inner == -1 || outerDialog.isNull())
                return;
            // Stopped before the click, so that no further tick presses the button again.
            closeOuter.stop();
            // Noted before the cancel: the outer caller must still be waiting although the inner
            // one already has its answer.
            outerWaitedForInner = outer == -1;
            pressCaption(outerDialog, "取消");
        });
        closeOuter.start(3);
    });
    win32::invokeAcross(&worker, [&] { outer = worker.confirmEntrust(4, 37, 2, 100, nullptr, nullptr, 0, 0); },
                              Qt::QueuedConnection);
    ASSERT_TRUE(testkit::processEventsUntil([&] { return outer != -1; }));
    // The two answers differ on purpose: had they been mixed up, inner would be 0 and outer 1.
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 0);
    EXPECT_TRUE(outerWaitedForInner);
    EXPECT_EQ(dialogs.seen(), 2);
}

// The window goes while a confirmation is open: the wait ends as not confirmed, the dialog goes
// with its window, and nothing writes into a finished wait (checked by the sanitizers).
TEST_F(OrderConfirmationTest, WindowClosingWhileTheDialogIsOpenIsNotConfirmed)
{
    for (const bool threadFirst : {true, false}) {
        SCOPED_TRACE(threadFirst ? "thread stopped first" : "main widget deleted first");
        // A window of its own, because the test destroys it; the fixture's widget and worker stay
        // whole for TearDown.
        auto* closingMain = new QWidget;
        auto closing = std::make_unique<WorkerInThread<FixtureTradeOperate>>(closingMain, &store);
        FixtureTradeOperate* worker = closing->worker;
        std::atomic<int> answer{-1};
        QPointer<EntrustDialog> shown;
        bool closed = false;
        EntrustDialogs dialogs([&](EntrustDialog* dialog) {
            shown = dialog;
            if (threadFirst) {
                // as the main widget's destructor does: the bridge stops the thread first
                closing->thread.quit();
                // Blocks the GUI thread until the worker thread has ended. That thread is still
                // inside confirmEntrust, so quitting has to end the wait there without help from
                // GUI events, or this line would not return.
                closing->thread.wait();
            }
            // Deletes the parent of the dialog whose script is running, so the dialog must not be
            // touched after this.
            delete closingMain;
            closed = true;
        });
        win32::invokeAcross(
            worker, [&answer, worker] { answer = worker->confirmEntrust(6, 0, 900000, 0, "159919", "", 12.5, 0); },
            Qt::QueuedConnection);
        // Both are needed: the answer alone could arrive while the script is still busy deleting
        // the widget.
        ASSERT_TRUE(testkit::processEventsUntil([&] { return closed && answer != -1; }));
        EXPECT_EQ(answer, 0);
        EXPECT_TRUE(shown.isNull()) << "the dialog went with its window";
        closing.reset();
        testkit::processEvents();
    }
}

TEST_F(OrderConfirmationTest, SelfTradeWarningShowsFromTheWorkerAndEndsItsWait)
{
    struct Case
    {
        const char* what;
        std::function<void(SelfBusinessDialog*)> close;
    };
    // The warning has no yes or no, so both ways of closing it need only end the wait.
    const Case cases[] = {
        {"确定", [](SelfBusinessDialog* d) { pressCaption(d, "确定"); }},
        {"close button", [](SelfBusinessDialog* d) { pressClose(d); }},
    };
    FixtureTradeOperate& worker = *window->worker;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString title;
        QString text;
        WarningDialogs dialogs([&](SelfBusinessDialog* dialog) {
            title = dialog->windowTitle();
            if (auto* browser = dialog->findChild<QTextBrowser*>("textBrowser"))
                text = browser->toPlainText();
            EXPECT_EQ(dialog->parentWidget(), mainWidget);
            c.close(dialog);
        });
        std::atomic<bool> returned{false};
        // Covers two rules at once: the empty entry is left out, so three entries give two lines,
        // and the tags appear as typed because text from outside is not read as markup.
        const QStringList lines{QStringLiteral("600000 浦发银行"), QString(), QStringLiteral("000001 <b>平安</b>")};
        win32::invokeAcross(&worker, [&] {
            worker.showSelfTradeWarning(lines);
            returned = true;
        }, Qt::QueuedConnection);
        // The lambda holds references to locals of this loop pass, so the pass must not end before
        // the worker has returned.
        ASSERT_TRUE(testkit::processEventsUntil([&] { return returned.load(); }));
        EXPECT_EQ(dialogs.seen(), 1);
        EXPECT_EQ(title, QStringLiteral("自成交风险提示"));
        EXPECT_EQ(text, QStringLiteral("600000 浦发银行\n000001 <b>平安</b>"));
    }
}

TEST_F(OrderConfirmationTest, SelfTradeWarningEndsItsWaitWhenTheWindowGoes)
{
    auto* closingMain = new QWidget;
    auto closing = std::make_unique<WorkerInThread<FixtureTradeOperate>>(closingMain, &store);
    FixtureTradeOperate* worker = closing->worker;
    std::atomic<bool> returned{false};
    // The warning is never answered; deleting its parent widget is what has to release the worker.
    WarningDialogs dialogs([&](SelfBusinessDialog*) { delete closingMain; });
    win32::invokeAcross(worker, [&returned, worker] {
        worker->showSelfTradeWarning({QStringLiteral("600000 浦发银行")});
        returned = true;
    }, Qt::QueuedConnection);
    ASSERT_TRUE(testkit::processEventsUntil([&] { return returned.load(); }));
    EXPECT_EQ(dialogs.seen(), 1);
    // Unlike the thread-first case above, nothing has asked the thread to stop here, so losing the
    // dialog must end just the wait.
    EXPECT_TRUE(closing->thread.isRunning()) << "the worker goes on after its window's dialog went";
    closing.reset();
}
