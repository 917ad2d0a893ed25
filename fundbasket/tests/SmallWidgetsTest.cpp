/*
 * Drives three small widgets through simulated input and checks what the user would see or a
 * listener would receive. The completion edit is shown as a real window, fed key presses and
 * clicks, and judged by its text and by the rows, place and visibility of its popup list. The
 * label is checked through its signal. The timer runs first on a hand-moved clock, where time
 * passes only by advance() and due timers are fired by an explicit call, then on the default clock
 * under the event loop.
 */
#include "fundbasket/common/clocktimer.h"
#include "fundbasket/widgets/clickablelabel.h"
#include "fundbasket/widgets/completelineedit.h"
#include "platform/win32/Clock.h"
#include <QListView>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Two entries share the prefix "60" and the third starts with "0", so "60" leaves a list of two.
// Only the part before the double space ends up in the edit.
const QStringList words = {"600000  浦发银行", "600036  招商银行", "000001  平安银行"};

// GoogleTest builds a new fixture for each test, so a word list replaced in one test doesn't reach
// the next.
class CompleteLineEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        edit.setWordList(words);
        edit.resize(120, 24);
        edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    }

    QListView* popup() const { return edit.popup(); }
    QStringList shown() const
    {
        // The cast is unchecked: it relies on the popup's model being a QStringListModel.
        return static_cast<QStringListModel*>(popup()->model())->stringList();
    }
    // Gives -1 while no row is current, as an invalid index has row -1.
    int currentRow() const { return popup()->currentIndex().row(); }

    CompleteLineEdit edit;
};

TEST_F(CompleteLineEditTest, TypingShowsTheMatchesAndTakesASingleOneAtOnce)
{
    QTest::keyClicks(&edit, "60");
    EXPECT_TRUE(popup()->isVisible());
    EXPECT_EQ(shown(), QStringList({"600000  浦发银行", "600036  招商银行"}));
    EXPECT_TRUE(popup()->isWindow());
    EXPECT_EQ(popup()->width(), edit.width());
    EXPECT_EQ(popup()->pos(), edit.mapToGlobal(QPoint(0, edit.height())));

    // "600" and "6000" still fit both entries; "60003" fits only 600036, which is completed
    // without the final 6 being typed.
    QTest::keyClicks(&edit, "003");
    EXPECT_EQ(edit.text(), "600036");
    EXPECT_FALSE(popup()->isVisible());

    // taking the entry is no edit of the user's: the list stays as it was
    EXPECT_EQ(shown(), QStringList({"600036  招商银行"}));
}

TEST_F(CompleteLineEditTest, NoMatchOrNoTextHidesTheList)
{
    QTest::keyClicks(&edit, "6");
    ASSERT_TRUE(popup()->isVisible());
    QTest::keyClicks(&edit, "9");
    EXPECT_FALSE(popup()->isVisible());

    edit.clear();
    QTest::keyClicks(&edit, "60");
    ASSERT_TRUE(popup()->isVisible());
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Backspace);   // Backspace is the edit's own while the list shows
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_FALSE(popup()->isVisible());

    // the prefix matches case-sensitively and from the first character only
    edit.setWordList({"ab1234  x", "AB5678  y", "cab999  z"});
    // Each letter begins exactly one entry, so one key press is enough to complete it.
    for (const char* typed : {"a", "A", "c"}) {
        edit.clear();
        QTest::keyClicks(&edit, typed);
        EXPECT_EQ(edit.text(), QStringLiteral("%1").arg(typed == QByteArray("a") ? "ab1234" : typed == QByteArray("A") ? "AB5678" : "cab999"));
    }
    edit.clear();
    // "b" occurs inside "ab1234" and "cab999" but begins neither.
    QTest::keyClicks(&edit, "b");
    EXPECT_EQ(edit.text(), "b");
    EXPECT_FALSE(popup()->isVisible());
}

TEST_F(CompleteLineEditTest, UpAndDownWrapAroundTheList)
{
    QTest::keyClicks(&edit, "60");
    ASSERT_TRUE(popup()->isVisible());
    EXPECT_EQ(currentRow(), -1);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(currentRow(), 1) << "from no row Up goes to the last";
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(currentRow(), 0) << "Down on the last goes to the first";
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(currentRow(), 1) << "Up on the first goes to the last";
    // From row 1 the first Down wraps to 0 and the second returns to 1, the row Return takes
    // below.
    QTest::keyClick(&edit, Qt::Key_Down);
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(currentRow(), 1);
    EXPECT_EQ(edit.text(), "60") << "the keys steer the list, not the cursor";

    QSignalSpy returns(&edit, &QLineEdit::returnPressed);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(edit.text(), "600036");
    EXPECT_FALSE(popup()->isVisible());
    EXPECT_EQ(returns.count(), 0);
}

TEST_F(CompleteLineEditTest, ReturnWithoutARowDoesNothingAndIsKept)
{
    QSignalSpy returns(&edit, &QLineEdit::returnPressed);
    QTest::keyClicks(&edit, "60");
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClick(&edit, Qt::Key_Enter);
    EXPECT_EQ(edit.text(), "60");
    EXPECT_TRUE(popup()->isVisible());
    EXPECT_EQ(returns.count(), 0);

    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_FALSE(popup()->isVisible());
    EXPECT_EQ(edit.text(), "60");
    // with the list hidden, Return is the edit's again
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(returns.count(), 1);
}

TEST_F(CompleteLineEditTest, AClickOnAnEntryTakesIt)
{
    QTest::keyClicks(&edit, "60");
    ASSERT_TRUE(popup()->isVisible());
    // visualRect() is in viewport coordinates, so the click has to go to the viewport and not to
    // the view.
    const QRect second = popup()->visualRect(popup()->model()->index(1, 0));
    QTest::mouseClick(popup()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(edit.text(), "600036");
    EXPECT_FALSE(popup()->isVisible());
}

TEST_F(CompleteLineEditTest, AShownListKeepsItsPlace)
{
    QTest::keyClicks(&edit, "6");
    ASSERT_TRUE(popup()->isVisible());
    const QPoint place = popup()->pos();
    // A place worked out again on the next key would differ by (30, 40). "60" still has two
    // matches, so the list stays open.
    edit.move(edit.pos() + QPoint(30, 40));
    QTest::keyClicks(&edit, "0");
    EXPECT_TRUE(popup()->isVisible());
    EXPECT_EQ(popup()->pos(), place);
}

TEST(ClickableLabel, EveryPressEmitsClickedOnce)
{
    ClickableLabel label;
    label.setText(QStringLiteral("1/2"));
    QSignalSpy clicks(&label, &ClickableLabel::clicked);
    QTest::mousePress(&label, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    QTest::mouseRelease(&label, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    // The right button counts too, and its press and release together add one.
    QTest::mouseClick(&label, Qt::RightButton);
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
}

TEST(ClockTimer, FiresOnceTheReplacedClockHasMovedOn)
{
    // Declared first so that it is destroyed last, after the timer and the scope that holds its
    // address.
    win32::ManualClock clock;
    win32::ScopedClock installed(&clock);
    ClockTimer timer;
    int fired = 0;
    QObject::connect(&timer, &ClockTimer::timeout, [&]() { ++fired; });
    timer.start(400);
    EXPECT_TRUE(timer.isActive());
    clock.advance(399);
    ClockTimer::fireDue();
    EXPECT_EQ(fired, 0);
    clock.advance(1);
    ClockTimer::fireDue();
    // The second call finds nothing due: the timer fires once per start.
    ClockTimer::fireDue();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.isActive());

    // a restart measures from the restart; a stop fires nothing
    timer.start();
    clock.advance(300);
    timer.start();
    // 600 have passed since the first start but only 300 since the second, short of the 400
    // interval.
    clock.advance(300);
    ClockTimer::fireDue();
    EXPECT_EQ(fired, 1);
    timer.stop();
    clock.advance(1000);
    ClockTimer::fireDue();
    EXPECT_EQ(fired, 1);

    // a single shot whose context is gone calls nothing
    int calls = 0;
    auto context = std::make_unique<QObject>();
    ClockTimer::singleShot(10, context.get(), [&]() { ++calls; });
    ClockTimer::singleShot(20, &timer, [&]() { ++calls; });
    context.reset();
    // Both deadlines, 10 and 20, are now reached, but only the shot whose context still lives is
    // counted.
    clock.advance(20);
    ClockTimer::fireDue();
    EXPECT_EQ(calls, 1);
}

TEST(ClockTimer, RunsOnTheSteadyClockToo)
{
    ClockTimer timer;
    QSignalSpy fired(&timer, &ClockTimer::timeout);
    timer.start(5);
    // No manual clock is installed here, so wait() runs the event loop until the signal comes, for
    // at most two seconds.
    EXPECT_TRUE(fired.wait(2000));
    EXPECT_EQ(fired.count(), 1);
}

} // namespace
