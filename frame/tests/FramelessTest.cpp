/*
 * Checks how the frame window does the work of a system title bar and border itself, and where it
 * opens on the screen. The fixture shows a real frame at a known place and drives it with
 * synthetic mouse events, moving the real cursor along, since a drag is counted from the cursor's
 * position. Placement is tested first as a plain calculation on rectangles, from the screen area,
 * the menu window and the kept geometry, and then with real windows. The kept geometry lives in
 * config/UserConfig.ini, which cases share on disk, so those that depend on it remove the file.
 */
#include "frame/window/deskhost.h"
#include "frame/menu/MenuWindow.h"
#include "frame/startup/AppConfig.h"
#include "frame/window/FrameWindowPlacement.h"

#include "frame/tests/FakeLinkStateSource.h"
#include "platform/testkit/TestSupport.h"
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each case starts with a visible frame of 1100 x 800 at (100, 100); the numbers in the tables
// below are worked out from that.
class FramelessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = std::make_unique<deskhost>(links);
        frame->Init();
        frame->setGeometry(100, 100, 1100, 800);
        frame->show();
        testkit::processEvents();
    }
    // Destroys the frame while the link source it was built on still exists.
    void TearDown() override { frame.reset(); }

    // A mouse move at a position of the window, with or without the left button held.
    void moveTo(QPoint local, bool leftHeld)
    {
        const QPoint global = frame->mapToGlobal(local);
        // The real cursor goes to the same point as the event, so that dragBy can go on from
        // there.
        QCursor::setPos(global);
        QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton,
                         leftHeld ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(frame.get(), &move);
    }
    // A further move by delta in screen coordinates while the button is held.
    void dragBy(QPoint delta)
    {
        // The starting point is the cursor's present place, so moveTo must come first.
        const QPoint global = QCursor::pos() + delta;
        QCursor::setPos(global);
        // Worked out anew for each move, because the window itself may have moved or changed its
        // size since the last one.
        const QPoint local = frame->mapFromGlobal(global);
        QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame.get(), &move);
    }
    // Ends a drag. The place of the release does not matter to the cases, so the local position is
    // simply the origin.
    void release()
    {
        // Qt's convention for a release: the left button is the cause, and the set of buttons
        // still held is empty.
        QMouseEvent up(QEvent::MouseButtonRelease, QPoint(0, 0), QCursor::pos(), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(frame.get(), &up);
    }

    FakeLinkStateSource links;
    std::unique_ptr<deskhost> frame;
};

} // namespace

// At 1100 x 800 the last pixel is (1099, 799). Coordinates up to 2 count as left or top, and those
// from 1098 or 798 on as right or bottom, so (1097, 0) is still the plain top edge and (500, 797)
// is inside. Where two edges meet the corner wins.
TEST_F(FramelessTest, EdgesOfTheTwoPixelBorder)
{
    frame->resize(1100, 800);
    struct EdgeCase { QPoint p; int edge; Qt::CursorShape cursor; };
    const EdgeCase cases[] = {
        {{0, 0}, EdgeTopLeft, Qt::SizeFDiagCursor},     {{2, 2}, EdgeTopLeft, Qt::SizeFDiagCursor},
        {{500, 1}, EdgeTop, Qt::SizeVerCursor},         {{1097, 0}, EdgeTop, Qt::SizeVerCursor},
        {{1098, 2}, EdgeTopRight, Qt::SizeBDiagCursor}, {{1099, 400}, EdgeRight, Qt::SizeHorCursor},
        {{1098, 798}, EdgeBottomRight, Qt::SizeFDiagCursor}, {{500, 799}, EdgeBottom, Qt::SizeVerCursor},
        {{1, 798}, EdgeBottomLeft, Qt::SizeBDiagCursor}, {{0, 400}, EdgeLeft, Qt::SizeHorCursor},
        {{500, 400}, EdgeNone, Qt::ArrowCursor},        {{500, 797}, EdgeNone, Qt::ArrowCursor},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(QString("%1,%2").arg(c.p.x()).arg(c.p.y()).toStdString());
        EXPECT_EQ(frame->HitTestEdge(c.p), c.edge);
        frame->SetCursorForEdge(c.edge);
        EXPECT_EQ(frame->cursor().shape(), c.cursor);
    }
    // A number that is no edge falls back to the arrow.
    frame->SetCursorForEdge(42);
    EXPECT_EQ(frame->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(FramelessTest, BorderDragsResizeTheWindow)
{
    // The last field tells whether the window's position changes: dragging the left or the top
    // edge moves the origin, the other edges leave it where it is.
    struct ResizeCase { const char* name; QPoint start; QPoint delta; QSize size; bool moves; };
    const ResizeCase cases[] = {
        {"right", {1099, 400}, {40, 0}, {1140, 800}, false},
        {"bottom", {500, 799}, {0, 30}, {1100, 830}, false},
        {"bottom-right", {1099, 799}, {20, 25}, {1120, 825}, false},
        {"left", {0, 400}, {-30, 0}, {1130, 800}, true},
        {"top", {500, 0}, {0, -20}, {1100, 820}, true},
        {"top-left", {1, 1}, {-10, -15}, {1110, 815}, true},
        {"top-right", {1099, 0}, {10, -10}, {1110, 810}, true},
        {"bottom-left", {0, 799}, {-12, 8}, {1112, 808}, true},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the start, as the drag before has changed size and position.
        frame->setGeometry(100, 100, 1100, 800);
        testkit::processEvents();
        // A move onto the border with the button held is what starts the resizing; no press event
        // is needed.
        moveTo(c.start, true);
        ASSERT_NE(frame->resizeEdge(), EdgeNone);
        const QPoint startGlobal = QCursor::pos();
        dragBy(c.delta);
        testkit::processEvents();
        EXPECT_EQ(frame->size(), c.size);
        if (c.moves) {
            // a moving edge follows the cursor: start position of the cursor plus the delta
            const QPoint cursorNow = startGlobal + c.delta;
            // The top-left case starts at (1, 1), which is (101, 101) on the screen. After (-10,
            // -15) the cursor is at (91, 86), and there the window's corner must be. Only the
            // coordinate of the dragged edge is compared.
            if (c.start.x() <= 2) {
                EXPECT_EQ(frame->x(), cursorNow.x());
            }
            if (c.start.y() <= 2) {
                EXPECT_EQ(frame->y(), cursorNow.y());
            }
        } else {
            EXPECT_EQ(frame->pos(), QPoint(100, 100));
        }
        release();
        EXPECT_EQ(frame->resizeEdge(), EdgeNone);
        EXPECT_EQ(frame->cursor().shape(), Qt::ArrowCursor);
    }
}

// 1100 - 500 would be 600, so the width stops at the minimum of 1024.
TEST_F(FramelessTest, MinimumSizeLimitsTheResize)
{
    moveTo({1099, 400}, true);
    dragBy({-500, 0});
    EXPECT_EQ(frame->width(), 1024);
    release();
}

// Row 10 lies below the resize border but still in the band that moves the window. From (100, 100)
// a drag by (150, 60) ends at (250, 160) with the size unchanged.
TEST_F(FramelessTest, TopBandMovesTheWindow)
{
    moveTo({400, 10}, true);
    EXPECT_TRUE(frame->isDragging());
    dragBy({150, 60});
    testkit::processEvents();
    EXPECT_EQ(frame->pos(), QPoint(250, 160));
    release();
    EXPECT_FALSE(frame->isDragging());

    // without the button nothing starts; inside the window nothing starts either
    moveTo({400, 10}, false);
    EXPECT_FALSE(frame->isDragging());
    moveTo({400, 300}, true);
    EXPECT_FALSE(frame->isDragging());
    EXPECT_EQ(frame->resizeEdge(), EdgeNone);
}

TEST_F(FramelessTest, DraggingAMaximisedWindowRestoresItUnderTheCursor)
{
    frame->showMax();
    testkit::processEvents();
    ASSERT_TRUE(frame->isMaximized());
    // Read while the window is maximised; it is the rectangle to which the drag has to return.
    const QRect normal = frame->savedNormalRect();
    moveTo({600, 12}, true);
    testkit::processEvents();
    EXPECT_FALSE(frame->isMaximized());
    const QPoint cursor = QCursor::pos();
    EXPECT_EQ(frame->size(), normal.size());
    // The cursor ends up in the middle of the restored width and 4 pixels below the top, so a
    // width of 1100 puts the left side 550 pixels left of the cursor.
    EXPECT_EQ(frame->pos(), QPoint(cursor.x() - frame->width() / 2, cursor.y() - 4));
    // the move itself starts with the next mouse move
    EXPECT_FALSE(frame->isDragging());
}

TEST_F(FramelessTest, MaximiseButtonTogglesAndSwapsItsImages)
{
    const QString folder = QCoreApplication::applicationDirPath();
    EXPECT_TRUE(frame->maxButton()->styleSheet().contains(folder + "/Skin/Restore_Normal.png"));
    frame->maxButton()->click();
    testkit::processEvents();
    EXPECT_TRUE(frame->isMaximized());
    // Noted before the window grew, so it is the place and size from the fixture.
    EXPECT_EQ(frame->savedNormalRect(), QRect(100, 100, 1100, 800));
    EXPECT_EQ(frame->geometry(), frame->AvailableScreenRect());
    EXPECT_TRUE(frame->maxButton()->styleSheet().contains(folder + "/Skin/Restore_Hot.png"));

    frame->maxButton()->click();
    testkit::processEvents();
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(frame->geometry(), QRect(100, 100, 1100, 800));
    // Compares the complete style sheet, so nothing of the restore images may be left in it. The
    // single %1 is filled in at all three places.
    EXPECT_EQ(frame->maxButton()->styleSheet(),
              QString("QPushButton{border-image: url(%1/Skin/Max_Normal.png);}"
                      "QPushButton:hover{border-image: url(%1/Skin/Max_Hot.png);}"
                      "QPushButton:pressed{border-image: url(%1/Skin/Max_Pushed.png);}")
                  .arg(folder));
    EXPECT_EQ(frame->maxButton()->size(), QSize(18, 12));
}

TEST_F(FramelessTest, FirstTabFillsTheScreenAndCentresTheNormalRectangle)
{
    frame->hide();
    frame->resize(1200, 800);
    // Stands in for the tab host's report of its first tab, which shows the frame.
    frame->AdjustFromTabHost(true);
    testkit::processEvents();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->geometry(), frame->AvailableScreenRect());   // no menu window, nothing kept
    const QRect area = frame->AvailableScreenRect();
    const QRect saved = frame->savedNormalRect();
    // The rectangle for a later restore lies in the middle of the area: 1200 wide in an area of
    // 1920 it would start at 360.
    EXPECT_EQ(saved.left(), area.left() + (area.width() - saved.width()) / 2);
    EXPECT_EQ(saved.top(), area.top() + (area.height() - saved.height()) / 2);
}

// The box is 100 pixels wide and ends at the right edge: 1300 - 100 gives 1200 and 1050 - 100
// gives 950. It is put in place when the window paints, so each resize needs a grab before the
// check.
TEST_F(FramelessTest, TitleButtonsFollowTheRightEdge)
{
    frame->resize(1300, 850);
    frame->grab();   // paints
    EXPECT_EQ(frame->titleButtonBox()->geometry(), QRect(1200, 0, 100, 30));
    frame->resize(1050, 850);
    frame->grab();
    EXPECT_EQ(frame->titleButtonBox()->geometry(), QRect(950, 0, 100, 30));
    // minimise then maximise (then the exit) in a row
    const QList<QPushButton*> buttons = frame->titleButtonBox()->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_LT(frame->minButton()->x(), frame->maxButton()->x());
    EXPECT_LT(frame->maxButton()->x(), frame->closeButton()->x());
}

TEST_F(FramelessTest, MinimiseButtonMinimises)
{
    frame->minButton()->click();
    testkit::processEvents();
    EXPECT_TRUE(frame->isMinimized());
}

TEST_F(FramelessTest, ButtonImagesUseTheProgramFolder)
{
    QPushButton button;
    // The button comes out with the rectangle's width and height; its position is not checked
    // here.
    frame->SetButtonImages(&button, "a.png", "b.png", "c.png", QRect(5, 5, 30, 20));
    const QString folder = QCoreApplication::applicationDirPath();
    EXPECT_EQ(button.styleSheet(), QString("QPushButton{border-image: url(%1/a.png);}"
                                           "QPushButton:hover{border-image: url(%1/b.png);}"
                                           "QPushButton:pressed{border-image: url(%1/c.png);}")
                                       .arg(folder));
    EXPECT_EQ(button.size(), QSize(30, 20));
    // A null button must be accepted; the check is simply that the call returns.
    frame->SetButtonImages(nullptr, "a.png", "b.png", "c.png", QRect(0, 0, 1, 1));
}

// An empty menu rectangle stands for no menu window, an empty saved one for no kept geometry.
struct PlacementCase
{
    const char* what;
    QRect menu;
    QRect saved;
    QRect expected;
};

TEST(FrameWindowPlacementTest, OpensBelowTheMenuWindowOrWhereItWasLeftInsideTheScreen)
{
    const QRect area(0, 0, 1024, 768);
    // Under a bar of 145 there remain 768 - 145 = 623 rows. With the bar at 500 only 123 rows are
    // left below, so the 500 above are taken. A kept 900 x 600 at (300, 400) is pushed back to
    // 1024 - 900 = 124 and 768 - 600 = 168.
    const PlacementCase cases[] = {
        {"nothing known: the whole area", QRect(), QRect(), area},
        {"below the menu window", QRect(0, 0, 1024, 145), QRect(), QRect(0, 145, 1024, 623)},
        {"above a menu window lower down with no room under it", QRect(0, 500, 1024, 145), QRect(),
         QRect(0, 0, 1024, 500)},
        {"kept geometry", QRect(0, 0, 1024, 145), QRect(10, 150, 900, 600), QRect(10, 150, 900, 600)},
        {"kept geometry partly off the screen moves in", QRect(), QRect(300, 400, 900, 600),
         QRect(124, 168, 900, 600)},
        {"kept geometry larger than the screen shrinks", QRect(), QRect(-50, -50, 1920, 1080), area},
        {"kept geometry off every screen is not used", QRect(0, 0, 1024, 145), QRect(3000, 3000, 900, 600),
         QRect(0, 145, 1024, 623)},
        {"a kept speck is not used", QRect(), QRect(0, 0, 20, 20), area},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect placed = FrameWindowPlacement::initialRect(area, c.menu, c.saved);
        EXPECT_EQ(placed, c.expected);
        EXPECT_TRUE(area.contains(placed));
    }
}

// As the table before, but with the screen as part of the case.
struct ScreenPlacementCase
{
    const char* what;
    QRect area;
    QRect menu;
    QRect saved;
    QRect expected;
};

// Defined ahead of the table because the table copies both screens when it is initialised, which
// within one source file happens in the order of definition.
const QRect kSmallScreen(0, 0, 1280, 800);
const QRect kLargeScreen(0, 0, 1920, 1080);

// Where a window manager puts the menu window is its own choice: the frame keeps clear of it.
const ScreenPlacementCase screenPlacementCases[] = {
    {"1280x800, bar at the top", kSmallScreen, QRect(0, 0, 1220, 145), QRect(), QRect(0, 145, 1280, 655)},
    {"1280x800, bar centred", kSmallScreen, QRect(30, 327, 1220, 145), QRect(), QRect(0, 472, 1280, 328)},
    {"1920x1080, bar at the top", kLargeScreen, QRect(0, 0, 1220, 145), QRect(), QRect(0, 145, 1920, 935)},
    {"1920x1080, bar centred", kLargeScreen, QRect(350, 467, 1220, 145), QRect(), QRect(0, 612, 1920, 468)},
    {"1920x1080, bar at the bottom", kLargeScreen, QRect(350, 935, 1220, 145), QRect(), QRect(0, 0, 1920, 935)},
    {"1920x1080, narrow bar at the left in the middle", kLargeScreen, QRect(0, 300, 700, 600), QRect(),
     QRect(700, 0, 1220, 1080)},
    {"kept on 1920x1080, opened on 1280x800", kSmallScreen, QRect(0, 0, 1220, 145), QRect(0, 145, 1920, 935),
     QRect(0, 145, 1280, 655)},
    {"kept over the bar moves below it", kLargeScreen, QRect(0, 0, 1220, 145), QRect(100, 50, 1200, 800),
     QRect(100, 145, 1200, 800)},
    {"kept full screen, bar centred", kLargeScreen, QRect(350, 467, 1220, 145), QRect(0, 0, 1920, 1080),
     QRect(0, 612, 1920, 468)},
};

// A centred bar at 327 on 800 rows leaves 327 above and 328 below, so the frame goes below by a
// single row. The narrow bar of 700 leaves a strip of 1220 x 1080 at its right, larger than those
// above and below it. A kept rectangle over the bar is moved when it fits, from top 50 to 145, and
// cut down when it does not.
TEST(FrameWindowPlacementTest, NeverCoversTheMenuWindowOnCommonScreens)
{
    for (const ScreenPlacementCase& c : screenPlacementCases) {
        SCOPED_TRACE(c.what);
        const QRect placed = FrameWindowPlacement::initialRect(c.area, c.menu, c.saved);
        EXPECT_EQ(placed, c.expected);
        EXPECT_TRUE(c.area.contains(placed));
        EXPECT_FALSE(placed.intersects(c.menu));
    }
}

// The text is what stands after Geometry= in the file: left, top, width, height.
struct KeptGeometryCase
{
    const char* text;
    QRect expected;   // empty: not taken
};

// Extreme numbers must be turned down before anything is added to them: 2147483000 + 2147483647
// does not fit into an int. A size of 32767 is still taken while 40000 is not; a zero width and a
// missing fourth number are refused too.
TEST(FrameWindowPlacementTest, KeptGeometryBeyondAnyScreenIsNotTaken)
{
    const KeptGeometryCase cases[] = {
        {"10,20,900,600", QRect(10, 20, 900, 600)},
        {"-20,-30,32767,32767", QRect(-20, -30, 32767, 32767)},
        {"2147483000,2147483000,2147483647,2147483647", QRect()},
        {"0,0,2147483647,600", QRect()},
        {"0,0,900,40000", QRect()},
        {"-2147483648,0,900,600", QRect()},
        {"0,0,0,600", QRect()},
        {"0,0,900", QRect()},
    };
    // Opening a file for writing does not create its folder.
    QDir().mkpath(GetAppFilePath("config"));
    const QString path = GetAppFilePath("config/UserConfig.ini");
    for (const KeptGeometryCase& c : cases) {
        SCOPED_TRACE(c.text);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("[FrameWindow]\r\nGeometry=") + c.text + "\r\n");
        // Closed before the load so that the text has really been written out.
        file.close();
        const QRect kept = FrameWindowPlacement::loadSaved();
        EXPECT_EQ(kept, c.expected);
        // A refused geometry arrives here as an empty one, so the placement has to manage without
        // it and still stay on the screen.
        const QRect placed = FrameWindowPlacement::initialRect(kSmallScreen, QRect(0, 0, 1220, 145), kept);
        EXPECT_TRUE(kSmallScreen.contains(placed));
    }
    QFile::remove(path);
}

// The real frame and menu window, the bar where a window manager centred it on each screen.
TEST_F(FramelessTest, TheFrameOpensBesideTheMenuWindowWhereverItStands)
{
    // A geometry kept by an earlier run would otherwise decide the place instead of the menu
    // window.
    QFile::remove(GetAppFilePath("config/UserConfig.ini"));
    MenuWindow menu;
    for (const QRect& area : {kSmallScreen, kLargeScreen}) {
        SCOPED_TRACE(area.width());
        menu.fitInto(area);
        menu.show();
        menu.move(area.center() - QPoint(menu.width() / 2, menu.height() / 2));
        testkit::processEvents();
        // Hidden first, so that the placement happens as it does when the window opens.
        frame->hide();
        frame->PlaceOnScreen(area);
        frame->show();
        testkit::processEvents();
        EXPECT_TRUE(area.contains(frame->geometry()));
        // The strip beside a centred bar is lower than the minimum height of 768 that the frame is
        // built with, so this holds only if the placement lets that minimum give way.
        EXPECT_FALSE(frame->frameGeometry().intersects(menu.frameGeometry()));
        // Full width means that the frame went above or below the bar and not to one side.
        EXPECT_EQ(frame->width(), area.width());
    }
}

// Opens the frame twice: first with nothing kept, so the menu window decides, and then after
// KeepPlacement, when the kept rectangle does.
TEST_F(FramelessTest, TheFrameOpensBelowTheMenuWindowAndWhereItWasLeftNextTime)
{
    QFile::remove(GetAppFilePath("config/UserConfig.ini"));
    QDir().mkpath(GetAppFilePath("config"));
    MenuWindow menu;
    menu.show();
    menu.move(frame->AvailableScreenRect().topLeft());
    testkit::processEvents();
    frame->hide();
    frame->AdjustFromTabHost(true);
    testkit::processEvents();
    const QRect area = frame->AvailableScreenRect();
    EXPECT_TRUE(area.contains(frame->geometry()));
    // QRect::bottom() is the last row inside, top + height - 1, so the first free row is one
    // further: 145 for a bar of 145 rows at the top.
    EXPECT_GE(frame->geometry().top(), menu.frameGeometry().bottom() + 1);   // the tab bar is not under it

    // Four rows lower and four rows less high, so the bottom stays where it was. The rectangle is
    // still valid on this screen but differs from the place the frame would choose by itself.
    const QRect moved(area.left(), frame->geometry().top() + 4, area.width(), frame->height() - 4);
    // Without this the minimum size could enlarge the rectangle, and the comparison at the end
    // would fail.
    frame->setMinimumSize(0, 0);
    frame->setGeometry(moved);
    testkit::processEvents();
    // Has to run while the window still has the geometry to be kept, before it is hidden and
    // placed again.
    frame->KeepPlacement();
    frame->hide();
    frame->AdjustFromTabHost(true);
    testkit::processEvents();
    EXPECT_EQ(frame->geometry(), moved);
    QFile::remove(GetAppFilePath("config/UserConfig.ini"));
}
