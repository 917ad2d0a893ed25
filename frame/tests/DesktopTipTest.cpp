/*
 * Takes the desktop tip through showing, hiding, showing again and closing, on the real primary
 * screen and in real animation time. There is one tip at a time, reached through instance(), and
 * one animation for both directions: forward brings the tip in, backward takes it out, after which
 * instance() is null. As the tip outlives a test body, the fixture removes it after each test.
 */
#include "frame/window/DesktopTip.h"
#include "frame/tests/FrameTestSupport.h"
#include "platform/testkit/TestSupport.h"
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

bool untilShown()
{
    // A missing tip counts as not yet shown, so the wait runs out after three seconds instead of
    // following a null pointer.
    return testkit::processEventsUntil([]() { return DesktopTip::instance() && DesktopTip::instance()->isFullyShown(); },
                                       std::chrono::milliseconds(3000));
}

} // namespace

class DesktopTipTest : public ::testing::Test
{
protected:
    // Waits until the tip has gone, because a leftover one would break tests that begin by
    // expecting none.
    void TearDown() override { frametest::dismissDesktopTip(); }
};

TEST_F(DesktopTipTest, ShowsOnlyTheNonEmptyLinesEscaped)
{
    // The empty middle line leaves no `<br>` behind, while the last shown line keeps its own.
    DesktopTip::ShowTip({QStringLiteral("现货行情:连接断开,正在重连."), QString(), "a<b>"});
    ASSERT_NE(DesktopTip::instance(), nullptr);
    EXPECT_EQ(DesktopTip::instance()->contentText(),
              QStringLiteral("<p style='line-height:120%'>现货行情:连接断开,正在重连.<br>a&lt;b&gt;<br></p>"));
    DesktopTip::ShowTip({QString(), QString()});
    EXPECT_EQ(DesktopTip::instance()->contentText(), "<p style='line-height:120%'></p>");
    EXPECT_EQ(DesktopTip::instance()->size(), QSize(310, 213));
}

TEST_F(DesktopTipTest, SlidesUpIntoTheCornerAndReplaysWhenShownAgain)
{
    DesktopTip::ShowTip({"x"});
    DesktopTip* tip = DesktopTip::instance();
    ASSERT_TRUE(untilShown());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // On an available area of 1920 by 1040 the tip has to end at 1610,827.
    EXPECT_EQ(tip->pos(), QPoint(area.width() - 310, area.height() - 213));
    EXPECT_DOUBLE_EQ(tip->windowOpacity(), 1.0);

    DesktopTip::ShowTip({"y"});   // the same tip plays its appearance from the start
    EXPECT_EQ(DesktopTip::instance(), tip);
    EXPECT_FALSE(tip->isFullyShown());
    EXPECT_EQ(tip->animation()->state(), QAbstractAnimation::Running);
    // A finished appearance stands at its end time, so a time in the first half proves a restart.
    EXPECT_LT(tip->animation()->currentTime(), DesktopTip::kFadeMs / 2);
    EXPECT_TRUE(untilShown());
}

TEST_F(DesktopTipTest, HideFadesOutThenTheTipIsGone)
{
    DesktopTip::HideTip();   // none up: nothing happens
    EXPECT_EQ(DesktopTip::instance(), nullptr);

    DesktopTip::ShowTip({"x"});
    ASSERT_TRUE(untilShown());
    // The QPointer becomes null by itself when the tip is deleted, which is what the wait below
    // looks for.
    QPointer<DesktopTip> tip = DesktopTip::instance();
    DesktopTip::HideTip();
    DesktopTip::HideTip();   // twice in one disappearance: no further effect
    EXPECT_EQ(tip->animation()->direction(), QAbstractAnimation::Backward);
    EXPECT_EQ(DesktopTip::instance(), tip.data());   // still there while it fades out
    EXPECT_TRUE(testkit::processEventsUntil([&]() { return tip.isNull(); }, std::chrono::milliseconds(3000)));
    EXPECT_EQ(DesktopTip::instance(), nullptr);
}

TEST_F(DesktopTipTest, ShowDuringTheDisappearanceTurnsItRound)
{
    DesktopTip::ShowTip({"x"});
    ASSERT_TRUE(untilShown());
    DesktopTip* tip = DesktopTip::instance();
    DesktopTip::HideTip();
    // The time runs down while the animation plays backward, so this gets the disappearance under
    // way before the new show.
    testkit::processEventsUntil([&]() { return tip->animation()->currentTime() < DesktopTip::kFadeMs - 200; },
                                std::chrono::milliseconds(2000));
    DesktopTip::ShowTip({"y"});
    EXPECT_EQ(tip->animation()->direction(), QAbstractAnimation::Forward);
    EXPECT_TRUE(untilShown());
    EXPECT_EQ(DesktopTip::instance(), tip);
}

TEST_F(DesktopTipTest, CloseButtonRemovesItAndTheNextShowMakesANewOne)
{
    DesktopTip::ShowTip({"x"});
    QPointer<DesktopTip> tip = DesktopTip::instance();
    tip->findChild<QPushButton*>("btnClose")->click();
    ASSERT_TRUE(testkit::processEventsUntil([&]() { return tip.isNull(); }, std::chrono::milliseconds(3000)));
    DesktopTip::ShowTip({"y"});
    ASSERT_NE(DesktopTip::instance(), nullptr);
    // a new tip, playing its appearance with the new lines
    EXPECT_TRUE(DesktopTip::instance()->contentText().contains("y<br>"));
    EXPECT_EQ(DesktopTip::instance()->animation()->direction(), QAbstractAnimation::Forward);
}
