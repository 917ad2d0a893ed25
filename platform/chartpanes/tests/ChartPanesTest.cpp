/*
 * Tests the chart through its handle functions, as a host would use them, and looks at the widget
 * behind the handle for the results. The plain tests cover dead handles, placement, the bound key
 * and sizes without room. The fixture tests run against a simulated exchange, moving it on with
 * Step and handling answers with Deliver, and compare the drawn points with its minute bars. Small
 * helpers record what the functions do not return: messages sent, Qt warnings and replots.
 */
#include "platform/chartpanes/CMarketAnalysisChart.h"
#include "platform/chartpanes/ChartPanes.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/tests/SnapshotFixture.h"
#include "include/AnswerHead.h"
#include "include/MarketTypes.h"
#include "include/WindowMessageIds.h"
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <qcustomplot.h>

namespace {

// A window that counts the messages sent to it.
class CountingWindow : public QWidget
{
public:
    int received = 0;
    UINT lastMessage = 0;

protected:
    bool nativeEvent(const QByteArray& type, void* message, long* result) override
    {
        const MSG* msg = static_cast<const MSG*>(message);
        // Returning false leaves the event to Qt's normal handling and out of the count.
        if (type != "windows_generic_MSG" || !msg)
            return false;
        ++received;
        lastMessage = msg->message;
        return true;
    }
};

RECT rectOf(int left, int top, int width, int height)
{
    // Right and bottom are inclusive, so (5, 7, 300, 200) becomes right 304 and bottom 206.
    return RECT{left, top, left + width - 1, top + height - 1};
}

CMarketAnalysisChart* chartOf(void* handle)
{
    return qobject_cast<CMarketAnalysisChart*>(
        win32::objectOf(static_cast<HWND>(reinterpret_cast<std::uintptr_t>(handle))));
}

TEST(ChartPanes, EveryCallIsHarmlessWithANullOrDeadHandle)
{
    // Starts as a non-null value, so the null found after the failed call proves that the call
    // wrote it.
    void* chart = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateMarketAnslysis(chart, nullptr, "走势图", 0x56000000, rectOf(0, 0, 10, 10), 0, 2015), -1);
    EXPECT_EQ(chart, nullptr) << "no parent, no chart";
    EXPECT_EQ(SetMarketAnslysisSelfDefKey(nullptr, 0, 123, 6001), -1);
    EXPECT_EQ(SetMarketAnslysisSize(nullptr, rectOf(0, 0, 10, 10)), -1);
    EXPECT_EQ(SetMarketAnslysisStockCode(nullptr, 1, "600000"), -1);
    EXPECT_EQ(CloseMarketAnslysis(nullptr), -1);

    // Created on the heap so that it can be destroyed in the middle of the test while the chart
    // handle is still held.
    auto* parent = new QWidget;
    ASSERT_EQ(CreateMarketAnslysis(chart, nullptr, "走势图", 0x56000000, rectOf(0, 0, 10, 10),
                                   win32::handleOf(parent), 2015),
              0);
    delete parent;
    EXPECT_EQ(SetMarketAnslysisSize(chart, rectOf(0, 0, 20, 20)), -1) << "the chart went with its parent";
    EXPECT_EQ(SetMarketAnslysisStockCode(chart, 1, "600000"), -1);
    EXPECT_EQ(CloseMarketAnslysis(chart), -1);
}

TEST(ChartPanes, ChildOfTheParentAtItsRectAndTheBoundKeySendsTheMessage)
{
    QWidget parent;
    parent.resize(600, 400);
    CountingWindow target;
    void* chart = nullptr;
    ASSERT_EQ(CreateMarketAnslysis(chart, nullptr, "走势图", 0x56000000, rectOf(5, 7, 300, 200),
                                   win32::handleOf(&parent), 2015),
              0);
    CMarketAnalysisChart* widget = chartOf(chart);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), &parent);
    EXPECT_EQ(widget->geometry(), QRect(5, 7, 300, 200)) << "right and bottom are inclusive";
    EXPECT_EQ(widget->windowTitle(), QStringLiteral("走势图"));
    ASSERT_EQ(SetMarketAnslysisSize(chart, rectOf(0, 0, 500, 250)), 0);
    EXPECT_EQ(widget->geometry(), QRect(0, 0, 500, 250));

    QTest::keyClick(widget, Qt::Key_F12);
    EXPECT_EQ(target.received, 0) << "nothing bound yet";
    // 123 is the virtual key of F12, eleven after F1 at 112. The F11 press that follows shows that
    // a neighbouring key does not trigger the message.
    ASSERT_EQ(SetMarketAnslysisSelfDefKey(chart, win32::handleOf(&target), 123, 6001), 0);
    QTest::keyClick(widget, Qt::Key_F11);
    EXPECT_EQ(target.received, 0);
    QTest::keyClick(widget, Qt::Key_F12);
    EXPECT_EQ(target.received, 1);
    EXPECT_EQ(target.lastMessage, 6001u);

    EXPECT_EQ(CMarketAnalysisChart::qtKeyOf(112), int(Qt::Key_F1));
    EXPECT_EQ(CMarketAnalysisChart::qtKeyOf('A'), int(Qt::Key_A));
    EXPECT_EQ(CMarketAnalysisChart::qtKeyOf(0), 0);

    ASSERT_EQ(CloseMarketAnslysis(chart), 0);
    // The chart is gone as soon as the close returns, with no event loop run in between.
    EXPECT_TRUE(parent.findChildren<CMarketAnalysisChart*>().isEmpty());
}

// Keeps the warnings Qt writes while it lives.
class WarningsKept
{
public:
    WarningsKept() { previous = qInstallMessageHandler(&WarningsKept::keep); }
    ~WarningsKept() { qInstallMessageHandler(previous); }
    // Qt takes a plain function as its handler, so the lines are shared by all objects of this
    // class and outlive each one. A test has to clear them before it starts.
    static QStringList& lines()
    {
        static QStringList kept;
        return kept;
    }

private:
    static void keep(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Other message types are dropped while this handler is installed; nothing is passed on to
        // the previous one.
        if (type == QtWarningMsg || type == QtCriticalMsg)
            lines() << text;
    }
    QtMessageHandler previous = nullptr;
};

// The module opens with its chart squeezed to nothing by the trade area below: nothing is
// painted on a device without room.
TEST(ChartPanes, AChartWithoutRoomPaintsNothing)
{
    // Covers no room at all, no height, no width, and the smallest size that still has a pixel.
    const QSize sizes[] = {QSize(0, 0), QSize(300, 0), QSize(0, 200), QSize(1, 1)};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        QWidget parent;
        parent.resize(600, 400);
        void* chart = nullptr;
        // Installed before the chart is created, so warnings from its construction and first
        // layout are caught too.
        WarningsKept warnings;
        WarningsKept::lines().clear();
        ASSERT_EQ(CreateMarketAnslysis(chart, nullptr, "走势图", 0x56000000, rectOf(0, 0, 600, 400),
                                       win32::handleOf(&parent), 2015),
                  0);
        parent.show();
        // A width of 0 gives right = -1, which the chart's inclusive geometry turns back into a
        // width of 0.
        ASSERT_EQ(SetMarketAnslysisSize(chart, rectOf(0, 0, size.width(), size.height())), 0);
        // The empty code is ignored by the chart; the real one then clears the series and writes
        // the header and hint while there is no room.
        SetMarketAnslysisStockCode(chart, 1, "");
        SetMarketAnslysisStockCode(chart, 1, "600000");
        testkit::processEvents();
        // Paints at once instead of waiting for the event loop, so a warning is recorded before
        // the check below.
        chartOf(chart)->repaint();
        EXPECT_TRUE(WarningsKept::lines().filter(QStringLiteral("Paint")).isEmpty())
            << WarningsKept::lines().join("\n").toStdString();
        ASSERT_EQ(CloseMarketAnslysis(chart), 0);
    }
}

using ChartSeriesTest = SnapshotFixture;

TEST_F(ChartSeriesTest, DrawsTheCodesMinutesAndFollowsNewOnes)
{
    ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    // Five minutes in milliseconds, so that the exchange has bars before the code is shown.
    Step(5 * 60 * 1000);
    QWidget parent;
    void* chart = nullptr;
    ASSERT_EQ(CreateMarketAnslysis(chart, nullptr, "走势图", 0x56000000, rectOf(0, 0, 400, 300),
                                   win32::handleOf(&parent), 2015),
              0);
    CMarketAnalysisChart* widget = chartOf(chart);
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(SetMarketAnslysisStockCode(chart, 1, "600000"), 0);
    EXPECT_EQ(widget->code(), QStringLiteral("600000"));
    EXPECT_EQ(widget->market(), 1);
    // Answers may need several deliveries. The limit of 20 makes a missing answer fail the check
    // below instead of hanging the test.
    for (int i = 0; i < 20 && widget->pointCount() == 0; ++i)
        Deliver();
    const int first = widget->pointCount();
    ASSERT_GT(first, 0);
    const std::vector<sim::MinuteBar> bars = sim::SimExchange::instance().minuteBars("600000", 1);
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(first, int(bars.size()));
    // The simulated bars hold prices in ten-thousandths as well, hence the same divisor as in the
    // chart.
    EXPECT_DOUBLE_EQ(widget->lastPrice(), bars.back().close / 10000.0);
    EXPECT_TRUE(widget->headerText().contains(QStringLiteral("浦发银行")));
    EXPECT_TRUE(widget->headerText().contains(QStringLiteral("最新 ")));
    // a picture of the chart on request, to look at it as a trader would
    const QString shot = qEnvironmentVariable("CHART_SHOT_PATH");
    if (!shot.isEmpty()) {
        parent.resize(1200, 420);
        SetMarketAnslysisSize(chart, rectOf(0, 0, 1200, 420));
        widget->grab().save(shot);
    }

    // minutes that arrive later are drawn on the next refresh
    Step(3 * 60 * 1000);
    // Calls the refresh directly, so the test does not wait for the chart's timer.
    widget->requestSeries();
    for (int i = 0; i < 20 && widget->pointCount() == first; ++i)
        Deliver();
    EXPECT_GT(widget->pointCount(), first);
    CloseMarketAnslysis(chart);
}

// The cache's answer of a refresh, as it reaches the chart.
void answerMinutes(CMarketAnalysisChart* chart)
{
    AnswerHead head;
    // Zeroing also sets result to 0, which the chart requires before it reads the cache.
    std::memset(&head, 0, sizeof head);
    head.size = int(sizeof head);
    head.id = DATATYPE_STOCK_MIN;
    // The head lives on this function's stack, which works because SendMessage has the message
    // handled before it returns.
    SendMessage(win32::handleOf(chart), WM_MARKET_ANSWER, reinterpret_cast<WPARAM>(&head), 0);
}

TEST_F(ChartSeriesTest, DrawsAgainOnlyWhenItsMinutesChangedAndOnlyWhenSeen)
{
    ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    Step(5 * 60 * 1000);
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    void* chart = nullptr;
    ASSERT_EQ(CreateMarketAnslysis(chart, nullptr, "走势图", 0x56000000, rectOf(0, 0, 400, 300),
                                   win32::handleOf(&parent), 2015),
              0);
    CMarketAnalysisChart* widget = chartOf(chart);
    ASSERT_NE(widget, nullptr);
    auto* plot = widget->findChild<QCustomPlot*>();
    ASSERT_NE(plot, nullptr);
    // afterReplot is emitted at the end of each replot, so the spy counts real drawings and not
    // mere data changes.
    QSignalSpy replots(plot, &QCustomPlot::afterReplot);
    ASSERT_EQ(SetMarketAnslysisStockCode(chart, 1, "600000"), 0);
    for (int i = 0; i < 20 && widget->pointCount() == 0; ++i)
        Deliver();
    ASSERT_GT(widget->pointCount(), 0);

    struct RefreshCase { const char* name; bool shown; int minutes; int replots; };
    const RefreshCase cases[] = {
        {"the same minutes again", true, 0, 0},
        {"a new minute on the screen", true, 1, 1},
        {"new minutes behind another tab", false, 2, 0},
        {"the same minutes behind another tab", false, 0, 0},
    };
    // The cases build on each other. The third leaves a replot pending, and the fourth must not
    // lose it: unchanged minutes return from drawSeries before the pending flag is touched. The
    // check after the loop relies on that.
    for (const RefreshCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Hiding the parent makes the chart's isVisible false too, just as a tab behind another
        // would.
        parent.setVisible(c.shown);
        // Cleared after the visibility change, so a replot caused by showing the window is not
        // counted for the case.
        replots.clear();
        const int before = widget->pointCount();
        if (c.minutes > 0) {
            Step(c.minutes * 60 * 1000);
            widget->requestSeries();
            for (int i = 0; i < 20 && widget->pointCount() == before; ++i)
                Deliver();
            EXPECT_EQ(widget->pointCount(), before + c.minutes);   // the series itself follows
        } else {
            // Two answers with the same bytes check that neither leads to a drawing.
            answerMinutes(widget);
            answerMinutes(widget);
            EXPECT_EQ(widget->pointCount(), before);
        }
        EXPECT_EQ(replots.count(), c.replots);
    }
    replots.clear();
    parent.show();   // its tab comes forward: what came meanwhile is drawn once
    // The two minutes that arrived while hidden cost one drawing together.
    EXPECT_EQ(replots.count(), 1);
    CloseMarketAnslysis(chart);
}

} // namespace
