#include "frame/status/ScrollLabel.h"
#include "frame/status/StatusBar.h"
#include "frame/status/StatusLabel.h"
#include "frame/window/ToolTip.h"
#include "platform/testkit/EventCounter.h"
#include "platform/testkit/PaintCounter.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/Clock.h"
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTimerEvent>
#include <gtest/gtest.h>
#include <functional>

TEST(StatusLabel, SignalsOncePerChangeAndRepolishes)
{
    StatusBar bar;
    StatusLabel* trade = bar.tradeLight();
    QSignalSpy changed(trade, &StatusLabel::statusChanged);
    EXPECT_EQ(trade->status(), StatusLabel::None);

    bar.setTradeStatus(StatusLabel::Warn);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(bar.tradeStatus(), StatusLabel::Warn);
    EXPECT_EQ(trade->property("status").toInt(), 2);
    bar.setTradeStatus(StatusLabel::Warn);
    EXPECT_EQ(changed.count(), 1);   // the same state again: nothing
    bar.setTradeStatus(StatusLabel::Success);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(bar.marketStatus(), StatusLabel::None);   // the other light is left alone
}

TEST(StatusLabel, TipLinesLeaveOutEmptyLinesAndEscapeSiteNames)
{
    StatusBar bar;
    bar.setMarketTips({QStringLiteral("现货行情已连接:10.0.0.1:9001"), QString(), QStringLiteral("期货<b>x</b>&")});
    const QString expected = QStringLiteral("<p style='line-height:120%'>现货行情已连接:10.0.0.1:9001<br>"
                                            "期货&lt;b&gt;x&lt;/b&gt;&amp;<br></p>");
    EXPECT_EQ(bar.marketLight()->tipText(), expected);
    EXPECT_EQ(bar.marketLight()->tipWindow()->text(), expected);
    EXPECT_EQ(bar.marketLight()->tipWindow()->objectName(), "marketTip");
    EXPECT_EQ(bar.tradeLight()->tipWindow()->objectName(), "tradeTip");

    StatusLabel bare;
    bare.setTipLines({"a"});   // without a tip window nothing happens
    EXPECT_TRUE(bare.tipText().isEmpty());
}

TEST(StatusBar, IndexPairsVersionAndWelcomeText)
{
    StatusBar bar;
    EXPECT_EQ(bar.label("company")->text(), "Sorvane");
    EXPECT_EQ(bar.scroller()->text(), QStringLiteral("欢迎使用Velmora证券交易Quillon!"));
    bar.setHuIndex(QStringLiteral("上证指数："), "3000.00  1.00  0.03%", "color:#e90000;");
    bar.setShenIndex(QStringLiteral("深证成指："), "1.00  -1.00  -50.00%", "color:#00e70b;");
    bar.setBoardIndex("", "", "");
    bar.setVersionText("V1.0");
    EXPECT_EQ(bar.label("huTitle")->text(), QStringLiteral("上证指数："));
    EXPECT_EQ(bar.label("huMsg")->text(), "3000.00  1.00  0.03%");
    EXPECT_EQ(bar.label("huMsg")->styleSheet(), "color:#e90000;");
    EXPECT_EQ(bar.label("shenMsg")->styleSheet(), "color:#00e70b;");
    EXPECT_TRUE(bar.label("boardMsg")->text().isEmpty());
    EXPECT_EQ(bar.versionText(), "V1.0");
}

TEST(StatusBar, TheTickersRoundOfTheSameColoursRestylesNothing)
{
    StatusBar bar;
    bar.resize(1400, 22);
    bar.show();
    bar.setHuIndex(QStringLiteral("上证指数："), "3000.00  1.00  0.03%", "color:#e90000;");
    bar.setShenIndex(QStringLiteral("深证成指："), "1.00  -1.00  -50.00%", "color:#00e70b;");
    QApplication::processEvents();
    testkit::EventCounter restyles(QEvent::StyleChange, {bar.label("huMsg"), bar.label("shenMsg")});
    testkit::EventCounter layouts(QEvent::LayoutRequest, {&bar});
    for (int round = 0; round < 3; ++round) {   // every 3 s the same indexes come again
        bar.setHuIndex(QStringLiteral("上证指数："), "3000.00  1.00  0.03%", "color:#e90000;");
        bar.setShenIndex(QStringLiteral("深证成指："), "1.00  -1.00  -50.00%", "color:#00e70b;");
        QApplication::processEvents();
    }
    EXPECT_EQ(restyles.count, 0);
    EXPECT_EQ(layouts.count, 0);
    bar.setHuIndex(QStringLiteral("上证指数："), "2990.00  -9.00  -0.30%", "color:#00e70b;");   // it turns
    EXPECT_EQ(bar.label("huMsg")->styleSheet(), "color:#00e70b;");
    EXPECT_EQ(bar.label("huMsg")->text(), "2990.00  -9.00  -0.30%");
    EXPECT_GT(restyles.count, 0);
}

TEST(ToolTip, FollowsTheMouseOverItsLightAndSitsAtItsCorner)
{
    StatusBar bar;
    bar.resize(1086, 22);
    bar.show();
    ToolTip* tradeTip = bar.tradeLight()->tipWindow();
    ToolTip* marketTip = bar.marketLight()->tipWindow();
    tradeTip->setFixedSize(230, 100);   // as the application's style sheet makes it
    tradeTip->hide();

    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar.tradeLight(), &enter);
    EXPECT_TRUE(tradeTip->isVisible());
    // the bottom-right corner sits at the light's top-left corner shifted by the offsets,
    // which an application style sheet of an earlier test may have set
    const QPoint corner = bar.tradeLight()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(tradeTip->pos(), QPoint(corner.x() + tradeTip->rightOffset() - 230,
                                      corner.y() + tradeTip->bottomOffset() - 100));

    QApplication::sendEvent(bar.tradeLight(), &leave);
    QApplication::sendEvent(bar.marketLight(), &enter);
    EXPECT_FALSE(tradeTip->isVisible());
    EXPECT_TRUE(marketTip->isVisible());

    tradeTip->setRightOffset(31);
    tradeTip->setBottomOffset(-5);
    tradeTip->showAt(QPoint(500, 400));
    EXPECT_EQ(tradeTip->pos(), QPoint(500 + 31 - 230, 400 - 5 - 100));
}

TEST(ToolTip, GoesWithItsLight)
{
    auto* light = new StatusLabel();
    QPointer<ToolTip> tip = new ToolTip("tradeTip", QString());
    light->setTipWindow(tip);
    delete light;
    EXPECT_TRUE(testkit::processEventsUntil([&]() { return tip.isNull(); }));
}

// The test owns the clock: the label's own timer may fire at any time, but the run moves only
// when the test moves the clock.
class ScrollLabelTest : public ::testing::Test
{
protected:
    void tick(int steps = 1)
    {
        clock.advance(std::uint64_t(steps) * ScrollLabel::kStepMs);
        QTimerEvent event(label.timerId());
        QApplication::sendEvent(&label, &event);
    }
    void SetUp() override { label.show(); }
    void resizeTo(int width) { label.resize(width, 20); }
    void paint() { label.grab(); }
    // what the window's backing store holds: the frames as the screen got them
    QImage shown() { return label.screen()->grabWindow(label.winId()).toImage().convertToFormat(QImage::Format_RGB32); }

    win32::ManualClock clock;
    win32::ScopedClock installed{&clock};
    ScrollLabel label;
};

TEST_F(ScrollLabelTest, RunsAcrossAndStartsAgainAtTheRightEdge)
{
    EXPECT_TRUE(label.timerRunning());
    label.setText("Quillon");
    resizeTo(50);
    paint();   // the new width is measured; nothing is drawn this time
    const int width = label.textWidth();
    ASSERT_GT(width, 0);
    for (int i = 0; i < width + 50; ++i)
        tick();
    EXPECT_EQ(label.offset(), width + 50);
    tick();
    EXPECT_EQ(label.offset(), 0);
}

TEST_F(ScrollLabelTest, WidthAndTextRules)
{
    label.setText("Quillon");
    resizeTo(200);
    paint();
    for (int i = 0; i < 7; ++i)
        tick();
    resizeTo(8);                       // 10 px and narrower: the label width stays
    EXPECT_EQ(label.labelWidth(), 200);
    resizeTo(300);                     // growing keeps the offset
    EXPECT_EQ(label.labelWidth(), 300);
    EXPECT_EQ(label.offset(), 7);
    paint();                           // a text of the same width goes on where it was
    EXPECT_EQ(label.offset(), 7);
    label.setText("Quillon Quillon");  // another width restarts from the right edge
    paint();
    EXPECT_EQ(label.offset(), 0);
    tick();
    resizeTo(100);                     // shrinking restarts too
    EXPECT_EQ(label.offset(), 0);
}

TEST_F(ScrollLabelTest, EachFrameMovesTheSamePictureOfTheText)
{
    label.setStyleSheet("color: rgb(255, 0, 0);");
    label.setText("Quillon");
    resizeTo(200);
    paint();
    for (int i = 0; i < 100; ++i)
        tick();
    // the text is at 200 - 100 = 100: red pixels lie there and nowhere left of it
    const QImage frame = label.grab().toImage();
    bool redAtText = false;
    bool redLeftOfIt = false;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const QColor pixel = frame.pixelColor(x, y);
            if (pixel.red() > 200 && pixel.green() < 80) {
                redAtText |= x >= 100 && x < 100 + label.textWidth();
                redLeftOfIt |= x < 99;
            }
        }
    }
    EXPECT_TRUE(redAtText);
    EXPECT_FALSE(redLeftOfIt);
}

TEST_F(ScrollLabelTest, AFrameMovesTheTextDrawnAndRepaintsOnlyTheColumnItUncovers)
{
    label.setText("Quillon");
    resizeTo(400);
    paint();
    QApplication::processEvents();
    const int width = label.textWidth();
    ASSERT_GT(width, 0);
    testkit::PaintCounter counter({&label});
    tick();   // offset 1: the text's first column enters at the right edge
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(counter.painted.boundingRect(), QRect(399, 0, 1, label.height()));
    tick(99);
    QApplication::processEvents();
    counter.reset();
    tick();   // offset 101: the text moves from x 300 to x 299, and uncovers the column behind it
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(counter.painted.boundingRect(), QRect(299 + width, 0, 1, label.height()));
    tick(width + 400 - 101);
    QApplication::processEvents();
    counter.reset();
    tick();   // the text has left at the left edge and waits beyond the right edge: nothing shows
    QApplication::processEvents();
    EXPECT_EQ(label.offset(), 0);
    EXPECT_EQ(counter.paints, 0);
}

TEST_F(ScrollLabelTest, TheFramesOnTheScreenAreWhatAWholePaintDraws)
{
    label.setStyleSheet("color: rgb(255, 0, 0); background: rgb(14, 93, 152);");
    label.setText("Quillon");
    resizeTo(200);
    paint();
    QApplication::processEvents();
    const int width = label.textWidth();
    ASSERT_GT(width, 0);
    // into the label, across it, out at the left edge and round again, one and several steps
    struct FrameCase { int steps; };
    const FrameCase cases[] = {{1}, {7}, {100}, {1}, {3}, {width + 60}, {40}, {1}};
    for (const FrameCase& c : cases) {
        tick(c.steps);
        QApplication::processEvents();
        SCOPED_TRACE(label.offset());
        EXPECT_EQ(shown(), label.grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
}

TEST_F(ScrollLabelTest, TheRunFollowsTheClockNotTheTicks)
{
    label.setText("Quillon");
    resizeTo(200);
    paint();
    struct ClockCase { int advanceMs; int offset; };
    const ClockCase cases[] = {
        {0, 0},     // a tick of the label's own timer with the clock standing: nothing moves
        {19, 0},    // not yet a whole step
        {1, 1},     // the step is complete
        {60, 4},    // a late tick takes every step it missed
        {10, 4},
        {10, 5},
    };
    for (const ClockCase& c : cases) {
        clock.advance(std::uint64_t(c.advanceMs));
        QTimerEvent event(label.timerId());
        QApplication::sendEvent(&label, &event);
        EXPECT_EQ(label.offset(), c.offset) << "after " << c.advanceMs << " ms";
    }
    // a run of many missed steps comes round past the right edge as the single steps would
    const int cycle = label.textWidth() + label.labelWidth() + 1;
    tick(cycle + 2);
    EXPECT_EQ(label.offset(), 7);
}

TEST_F(ScrollLabelTest, ALabelOffTheScreenGoesOnCountingWithoutPainting)
{
    label.setText("Quillon");
    resizeTo(200);
    paint();
    QApplication::processEvents();
    struct OffScreenCase { const char* name; std::function<void(QWidget&)> put; };
    const OffScreenCase cases[] = {
        {"minimised", [](QWidget& w) { w.showMinimized(); }},
        {"hidden", [](QWidget& w) { w.hide(); }},
    };
    for (const OffScreenCase& c : cases) {
        SCOPED_TRACE(c.name);
        label.showNormal();
        QApplication::processEvents();
        c.put(label);
        QApplication::processEvents();
        testkit::PaintCounter counter({&label});
        const int before = label.offset();
        for (int i = 0; i < 20; ++i)
            tick();
        QApplication::processEvents();
        EXPECT_EQ(label.offset(), before + 20);
        EXPECT_EQ(counter.paints, 0);
        EXPECT_TRUE(label.timerRunning());
    }
    label.showNormal();   // back on the screen it is drawn where the run has got to
    testkit::PaintCounter counter({&label});
    EXPECT_TRUE(testkit::processEventsUntil([&] { return counter.paints > 0; }));
}
