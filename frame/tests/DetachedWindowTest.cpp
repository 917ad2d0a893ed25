/*
 * Checks a frameless window that does its own title bar, edge resizing, dragging and maximising.
 * Each test gets a fresh window of 1000 by 700 at 200,150. The helpers send hand-made mouse events
 * straight to the window, and the two that move also place the real cursor, from which later steps
 * are measured. A gesture is a moveTo with the button held, which starts it, then dragBy for the
 * way, then release, which ends it.
 */
#include "frame/window/CWidget.h"

#include "platform/testkit/TestSupport.h"
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

class DetachedWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<CWidget>();
        window->setGeometry(200, 150, 1000, 700);
        window->setTitle(QStringLiteral("拖出窗口"));
        window->show();
        // Has to follow setGeometry, since the stored normal rectangle takes its size from the
        // window. Only the stored rectangle is centred; the window itself stays at 200,150.
        window->storeCenteredGeometry();
        testkit::processEvents();
    }

    // A move event has no button of its own, so the held button is told in the buttons argument
    // alone. With leftHeld false the move is a mere hover, which changes the cursor shape but
    // starts nothing.
    void moveTo(QPoint local, bool leftHeld)
    {
        const QPoint global = window->mapToGlobal(local);
        QCursor::setPos(global);
        QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, leftHeld ? Qt::LeftButton : Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(window.get(), &move);
    }
    // The delta counts from where the cursor stands now, so a moveTo has to come first. The local
    // position is worked out anew for each call, because an earlier drag may have moved the window
    // under the cursor.
    void dragBy(QPoint delta)
    {
        const QPoint global = QCursor::pos() + delta;
        QCursor::setPos(global);
        QMouseEvent move(QEvent::MouseMove, window->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(window.get(), &move);
        testkit::processEvents();
    }
    // Leaves the real cursor where it is, so a press followed by release is a click without any
    // move between.
    void press(QPoint local)
    {
        QMouseEvent down(QEvent::MouseButtonPress, local, window->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(window.get(), &down);
    }
    // The button is already missing from the held ones here, as Qt reports a release. The local
    // position is a fixed 0,0; the end of a gesture does not depend on where it happens.
    void release()
    {
        QMouseEvent up(QEvent::MouseButtonRelease, QPoint(0, 0), QCursor::pos(), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(window.get(), &up);
    }

    std::unique_ptr<CWidget> window;
};

} // namespace

TEST_F(DetachedWindowTest, FramelessWindowWithItsOwnTitleBar)
{
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window->hasMouseTracking());
    EXPECT_EQ(window->layout()->contentsMargins(), QMargins(5, 0, 5, 0));
    EXPECT_EQ(window->titleBar()->height(), 24);
    EXPECT_TRUE(window->titleBar()->hasMouseTracking());
    EXPECT_EQ(window->titleBar()->layout()->contentsMargins(), QMargins(15, 5, 15, 0));
    EXPECT_EQ(window->titleBar()->layout()->spacing(), 8);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("拖出窗口"));
    QLabel* title = window->titleLabel();
    EXPECT_EQ(title->text(), QStringLiteral("拖出窗口"));
    EXPECT_EQ(title->size(), QSize(200, 19));
    EXPECT_EQ(title->font().pixelSize(), 14);
    EXPECT_EQ(title->font().family(), QStringLiteral("微软雅黑"));
    EXPECT_EQ(title->styleSheet(), "color:white;");
    EXPECT_EQ(title->alignment(), Qt::AlignLeft | Qt::AlignBottom);
    EXPECT_EQ(window->minButton()->size(), QSize(18, 12));
    EXPECT_EQ(window->maxButton()->size(), QSize(18, 12));
    EXPECT_EQ(window->backButton()->size(), QSize(12, 12));
    // The order from left to right is title, minimise, maximise, back.
    EXPECT_LT(title->x(), window->minButton()->x());
    EXPECT_LT(window->minButton()->x(), window->maxButton()->x());
    EXPECT_LT(window->maxButton()->x(), window->backButton()->x());

    const QString folder = QCoreApplication::applicationDirPath();
    // One arg call fills in all three places, because it replaces each occurrence of %1.
    EXPECT_EQ(window->minButton()->styleSheet(),
              QString("QPushButton{border-image: url(%1/Skin/Min_Normal.png);}"
                      "QPushButton:hover{border-image: url(%1/Skin/Min_Hot.png);}"
                      "QPushButton:pressed{border-image: url(%1/Skin/Min_Pushed.png);}")
                  .arg(folder));
    EXPECT_TRUE(window->maxButton()->styleSheet().contains(folder + "/Skin/Max_Hot.png"));
    // The back button names the same image three times, where the minimise button has one for each
    // of its states.
    EXPECT_EQ(window->backButton()->styleSheet().count(folder + "/Skin/ScrollBottom.png"), 3);
}

TEST_F(DetachedWindowTest, PaintsDarkBlueAndKeepsTheTitleBarOnTop)
{
    const QImage image = window->grab().toImage();
    // The point 2,300 lies in the side margin of 5 pixels and below the title bar, so it shows the
    // window's own background and no child.
    EXPECT_EQ(QColor(image.pixel(2, 300)), QColor(8, 55, 96));
    // The bar covers the full 1000 pixels, although the side margins would leave 990 to a widget
    // placed between them.
    EXPECT_EQ(window->titleBar()->geometry(), QRect(0, 0, 1000, 24));
}

TEST_F(DetachedWindowTest, ContentGoesBelowTheTitleBar)
{
    auto* page = new QWidget;
    // A widget hidden explicitly does not come up with its parent, so being visible later proves
    // that setContentWidget shows it.
    page->hide();
    window->setContentWidget(page);
    EXPECT_EQ(window->contentWidget(), page);
    EXPECT_EQ(page->parentWidget(), window.get());
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(window->layout()->indexOf(page), 1);
}

TEST_F(DetachedWindowTest, NormalGeometryIsCentredOnTheScreen)
{
    const QRect area = window->screen()->availableGeometry();
    const QRect normal = window->normalGeometryRect();
    EXPECT_EQ(normal.size(), QSize(1000, 700));
    // On a screen area 1920 wide that begins at 0, the left side is (1920 - 1000) / 2 = 460, not
    // the 200 where the window stands.
    EXPECT_EQ(normal.left(), area.left() + (area.width() - 1000) / 2);
    EXPECT_EQ(normal.top(), area.top() + (area.height() - 700) / 2);
}

TEST_F(DetachedWindowTest, EdgesOfTheTwoPixelBand)
{
    struct EdgeCase { QPoint p; int edge; Qt::CursorShape cursor; };
    // Edges are numbered clockwise from the top, 1, to the top left corner, 8, and even numbers
    // are corners. In a window 1000 wide the right band is x 998 and 999, the left one 0 and 1. A
    // point in two bands, such as 998,1, counts as the corner.
    const EdgeCase cases[] = {
        {{500, 0}, 1, Qt::SizeVerCursor},  {{998, 1}, 2, Qt::SizeBDiagCursor}, {{999, 300}, 3, Qt::SizeHorCursor},
        {{998, 699}, 4, Qt::SizeFDiagCursor}, {{500, 698}, 5, Qt::SizeVerCursor}, {{0, 699}, 6, Qt::SizeBDiagCursor},
        {{1, 300}, 7, Qt::SizeHorCursor},   {{0, 0}, 8, Qt::SizeFDiagCursor},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(QString("%1,%2").arg(c.p.x()).arg(c.p.y()).toStdString());
        EXPECT_EQ(window->EdgeAt(c.p), c.edge);
        moveTo(c.p, false);
        EXPECT_EQ(window->cursor().shape(), c.cursor);
        EXPECT_EQ(window->resizeEdge(), 0);   // without the button nothing starts
    }
    // At y 12 the point is below the band of two pixels but still inside the bar of 24.
    moveTo({500, 12}, false);   // the title bar
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    moveTo({500, 300}, false);
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(DetachedWindowTest, EachEdgeResizesAsItsTableSays)
{
    // The size grows by the part of the delta that points outward: the top left row drags by
    // -10,-15 and gets 1010 by 715. Only a left edge changes x and only a top edge changes y,
    // which the two flags tell.
    struct ResizeCase { const char* name; QPoint start; QPoint delta; QSize size; bool movesX; bool movesY; };
    const ResizeCase cases[] = {
        {"top", {500, 0}, {0, -20}, {1000, 720}, false, true},
        {"top right", {999, 0}, {15, -10}, {1015, 710}, false, true},
        {"right", {999, 300}, {40, 0}, {1040, 700}, false, false},
        {"bottom right", {999, 699}, {20, 25}, {1020, 725}, false, false},
        {"bottom", {500, 699}, {0, 30}, {1000, 730}, false, false},
        {"bottom left", {0, 699}, {-12, 8}, {1012, 708}, true, false},
        {"left", {0, 300}, {-30, 0}, {1030, 700}, true, false},
        {"top left", {0, 0}, {-10, -15}, {1010, 715}, true, true},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The row before left the window resized, and each row counts on the same start.
        window->setGeometry(200, 150, 1000, 700);
        testkit::processEvents();
        moveTo(c.start, true);
        ASSERT_NE(window->resizeEdge(), 0);
        // Taken after moveTo, which has put the cursor on the edge that is to be dragged.
        const QPoint cursorStart = QCursor::pos();
        dragBy(c.delta);
        EXPECT_EQ(window->size(), c.size);
        // a moved edge follows the cursor
        const QPoint cursorNow = cursorStart + c.delta;
        // These rows start at local x 0, so cursor and left edge coincide: for the bottom left
        // one, 200 - 12 = 188.
        EXPECT_EQ(window->x(), c.movesX ? cursorNow.x() : 200);
        EXPECT_EQ(window->y(), c.movesY ? cursorNow.y() : 150);
        release();
        EXPECT_EQ(window->resizeEdge(), 0);
        EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    }
}

TEST_F(DetachedWindowTest, TitleBarMovesTheWindowAndAClickDoesNot)
{
    press({400, 12});
    release();
    EXPECT_EQ(window->pos(), QPoint(200, 150));
    EXPECT_FALSE(window->isMoving());

    // A held move over the bar is enough to start moving, without a press before it. It only takes
    // hold; the window changes place with the drags that follow.
    moveTo({400, 12}, true);
    ASSERT_TRUE(window->isMoving());
    dragBy({150, 60});
    EXPECT_EQ(window->pos(), QPoint(350, 210));
    // the window follows the cursor wherever it goes
    dragBy({-600, 400});
    // From 350,210 the drag by -600,400 gives -250,610, so the window may leave the screen on the
    // left.
    EXPECT_EQ(window->pos(), QPoint(-250, 610));
    release();
    EXPECT_FALSE(window->isMoving());

    // This point is in neither the edge band nor the title bar.
    moveTo({400, 300}, true);   // inside the page area nothing starts
    EXPECT_FALSE(window->isMoving());
    EXPECT_EQ(window->resizeEdge(), 0);
}

TEST_F(DetachedWindowTest, MaximiseTogglesAndSwapsItsImages)
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QRect before = window->geometry();
    window->maxButton()->click();
    testkit::processEvents();
    ASSERT_TRUE(window->isMaximized());
    EXPECT_EQ(window->geometry(), window->screen()->availableGeometry());
    EXPECT_TRUE(window->maxButton()->styleSheet().contains(folder + "/Skin/Restore_Normal.png"));
    // Maximising stores the place the window had just before, replacing the centred rectangle from
    // SetUp. That is why the second click brings back 200,150.
    EXPECT_EQ(window->normalGeometryRect(), before);

    window->maxButton()->click();
    testkit::processEvents();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(window->geometry(), before);
    EXPECT_TRUE(window->maxButton()->styleSheet().contains(folder + "/Skin/Max_Normal.png"));
}

TEST_F(DetachedWindowTest, DraggingAMaximisedWindowRestoresItUnderTheCursor)
{
    window->showMax();
    testkit::processEvents();
    ASSERT_TRUE(window->isMaximized());
    const QSize normal = window->normalGeometryRect().size();
    moveTo({600, 12}, true);
    testkit::processEvents();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(window->size(), normal);
    const QPoint cursor = QCursor::pos();
    // The restored window is centred on the cursor across and has its top 4 pixels above it, so at
    // a width of 1000 its left side is 500 pixels left of the cursor.
    EXPECT_EQ(window->pos(), QPoint(cursor.x() - window->width() / 2, cursor.y() - 4));
    EXPECT_FALSE(window->isMoving());   // the move starts with the next mouse move
}

TEST_F(DetachedWindowTest, BackAndCloseSignalAlsoWhileMaximised)
{
    // The two signals must stay apart: the back button sends only the first and leaves the window
    // up, while closing sends the second once and hides it.
    QSignalSpy back(window.get(), &CWidget::sig_doubleClickedTitleBar);
    QSignalSpy closed(window.get(), &CWidget::sig_delCurrWidget);
    window->showMax();
    testkit::processEvents();
    window->backButton()->click();
    EXPECT_EQ(back.count(), 1);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(window->isVisible());   // the tab host decides what becomes of the window
    window->close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(DetachedWindowTest, MinimiseButtonMinimises)
{
    window->minButton()->click();
    testkit::processEvents();
    EXPECT_TRUE(window->isMinimized());
}
