/*
 * Drives a frameless dialog with synthetic mouse events and checks its widget tree, title buttons,
 * edge resizing, moving, pinning, maximising and content embedding. The fixture shows a fresh
 * dialog of 559 x 391 at (100, 100) for each test, so expected geometries are plain numbers.
 * Hovers go to the title or content area and choose the resize region, while presses, drags and
 * releases go to the dialog itself. A drag therefore starts with a hover and a press, and its
 * later steps are measured from that press.
 */
#include "viewkit/dialogs/FramelessDialog.h"

#include "platform/testkit/TestSupport.h"
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The using-declarations make the content accessors callable from the tests.
class TestDialog : public FramelessDialog
{
public:
    using FramelessDialog::FramelessDialog;
    using FramelessDialog::getContentDialog;
    using FramelessDialog::getContentWidget;
};

class FramelessDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialog = std::make_unique<TestDialog>();
        // In local coordinates the last column is x = 558 and the last row y = 390; the band cases
        // and the corner presses below are built on these numbers.
        dialog->setGeometry(100, 100, 559, 391);
        dialog->show();
        testkit::processEvents();
    }

    QWidget* child(const char* name) { return dialog->findChild<QWidget*>(name); }
    QPushButton* button(const char* name) { return dialog->findChild<QPushButton*>(name); }
    int titleHeight() { return child("titleArea")->height(); }

    // A move without buttons over the title or the content area, as mouse tracking gives it.
    void hover(QPoint local)
    {
        // The title is 29 pixels high, so y = 28 still goes to the title area and y = 29 to the
        // content area.
        QWidget* area = child(local.y() < titleHeight() ? "titleArea" : "contentArea");
        // sendEvent skips Qt's own hit testing and coordinate mapping, so the position has to be
        // converted to the receiving area by hand.
        const QPoint inArea = area->mapFrom(dialog.get(), local);
        QMouseEvent move(QEvent::MouseMove, inArea, dialog->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(area, &move);
    }
    void mouse(QEvent::Type type, QPoint global, Qt::MouseButtons held = Qt::LeftButton)
    {
        // Qt reports no causing button for a move; the pressed ones are passed in held instead. A
        // press or release names the left button as its cause.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        // The local position is worked out anew for each event, because an earlier drag step may
        // have moved the dialog under the pointer.
        QMouseEvent event(type, dialog->mapFromGlobal(global), global, button, held, Qt::NoModifier);
        QApplication::sendEvent(dialog.get(), &event);
    }
    // Hovers to local, presses there and drags by each delta in turn (measured from the press).
    void pressAt(QPoint local)
    {
        // The hover has to come first: it sets the resize region that decides whether the
        // following drag moves, resizes or does nothing.
        hover(local);
        pressGlobal = dialog->mapToGlobal(local);
        mouse(QEvent::MouseButtonPress, pressGlobal);
    }
    void dragTo(QPoint delta) { mouse(QEvent::MouseMove, pressGlobal + delta); }
    void release(QPoint delta) { mouse(QEvent::MouseButtonRelease, pressGlobal + delta, Qt::NoButton); }
    // Sends the double click alone, without the press and release that a real mouse would produce
    // before it.
    void doubleClickAt(QPoint local)
    {
        hover(local);
        mouse(QEvent::MouseButtonDblClick, dialog->mapToGlobal(local));
    }

    std::unique_ptr<TestDialog> dialog;
    // Set by pressAt and read by dragTo and release, so those two need a pressAt before them. It
    // is kept in global coordinates because local ones would shift with the dialog.
    QPoint pressGlobal;
};

} // namespace

TEST_F(FramelessDialogTest, BuildsTheNamedTreeWithItsSizes)
{
    EXPECT_EQ(dialog->objectName(), "FramelessDialog");
    EXPECT_EQ(dialog->windowTitle(), "Dialog");
    EXPECT_EQ(dialog->minimumSize(), QSize(500, 300));
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    // The window type is a value within the flags, not a single bit, and Qt::Tool shares bits with
    // other types. It has to be masked out and compared as a whole.
    EXPECT_EQ(dialog->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_TranslucentBackground));
    for (const char* name : {"titleArea", "labelTitle", "contentArea", "contentWrapper", "btnDown", "btnFix",
                             "btnMin", "btnMax", "btnClose"})
        EXPECT_NE(child(name), nullptr) << name;
    EXPECT_EQ(titleHeight(), 29);   // 28 pixels under a 1-pixel top border
    EXPECT_EQ(button("btnDown")->size(), QSize(40, 21));
    EXPECT_EQ(button("btnFix")->size(), QSize(31, 21));
    EXPECT_EQ(button("btnClose")->size(), QSize(41, 21));
    EXPECT_EQ(button("btnClose")->geometry().top(), 0);   // kept at the top of the bar
    // Mouse events pass through the label to the widget below, so the title text does not get in
    // the way of a drag.
    EXPECT_TRUE(child("labelTitle")->testAttribute(Qt::WA_TransparentForMouseEvents));

    dialog->setWindowTitle(QStringLiteral("篮子设置"));
    EXPECT_EQ(dialog->findChild<QLabel*>("labelTitle")->text(), QStringLiteral("篮子设置"));
}

TEST_F(FramelessDialogTest, TitleButtonFlagsShowAndHideTheFiveButtons)
{
    struct FlagsCase { int flags; bool down, fix, min, max, close; };
    // Bits 0 to 4 belong to down, fix, min, max and close, in the order of the fields. For example
    // 0x11 has bits 0 and 4 set, which leaves down and close, and 0x1E has bits 1 to 4 set, which
    // leaves out down.
    const FlagsCase cases[] = {
        {0xFFFF, true, true, true, true, true},
        {0, false, false, false, false, false},
        {0xFFFF, false, false, false, false, false},
        {0x11, true, false, false, false, true},
        {0x1E | 0x100, false, true, true, true, true},   // higher bits are ignored
    };
    for (const FlagsCase& c : cases) {
        SCOPED_TRACE(c.flags);
        dialog->setTitleButtonFlags(c.flags);
        // isHidden tells the button's own state, while isVisible would also depend on its
        // ancestors being shown.
        EXPECT_EQ(!button("btnDown")->isHidden(), c.down);
        EXPECT_EQ(!button("btnFix")->isHidden(), c.fix);
        EXPECT_EQ(!button("btnMin")->isHidden(), c.min);
        EXPECT_EQ(!button("btnMax")->isHidden(), c.max);
        EXPECT_EQ(!button("btnClose")->isHidden(), c.close);
    }
}

TEST_F(FramelessDialogTest, NineBandsGiveTheirRegionsAndCursors)
{
    struct BandCase { QPoint p; int region; Qt::CursorShape cursor; };
    // A region is a column part (16 left, 32 middle, 64 right) plus a row part (1 top, 2 middle, 4
    // bottom). So (2, 2) gives 16 + 1 = 17, (556, 388) gives 64 + 4 = 68, and the centre is 32 + 2
    // = 34.
    const BandCase cases[] = {
        {{2, 2}, 17, Qt::SizeFDiagCursor},   {{2, 200}, 18, Qt::SizeHorCursor},
        {{0, 390}, 20, Qt::SizeBDiagCursor}, {{280, 4}, 33, Qt::SizeVerCursor},
        {{280, 200}, 34, Qt::ArrowCursor},   {{280, 387}, 36, Qt::SizeVerCursor},
        {{555, 0}, 65, Qt::SizeBDiagCursor}, {{558, 200}, 66, Qt::SizeHorCursor},
        {{556, 388}, 68, Qt::SizeFDiagCursor},
        // the bands are 5 pixels: 5 and width - 5 are inside
        {{5, 5}, 34, Qt::ArrowCursor},       {{554, 386}, 34, Qt::ArrowCursor},
        {{280, 15}, 34, Qt::ArrowCursor},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(QString("%1,%2").arg(c.p.x()).arg(c.p.y()).toStdString());
        hover(c.p);
        EXPECT_EQ(dialog->resizeRegion(), c.region);
        EXPECT_EQ(dialog->cursor().shape(), c.cursor);
    }
    // entering or leaving an area puts the region back to the centre
    hover({558, 200});
    // The hover just before has set region 66, so the reset to 34 can be told from a region that
    // never changed.
    QEvent enter(QEvent::HoverEnter);
    QApplication::sendEvent(child("contentArea"), &enter);
    EXPECT_EQ(dialog->resizeRegion(), 34);
    EXPECT_EQ(dialog->cursor().shape(), Qt::ArrowCursor);
    // the content and the buttons keep the arrow, so only the bands show resize cursors
    EXPECT_EQ(child("contentWrapper")->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(button("btnClose")->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(FramelessDialogTest, TitleDragMovesAndEdgeDragResizes)
{
    pressAt({200, 15});
    dragTo({30, 40});
    EXPECT_EQ(dialog->geometry(), QRect(130, 140, 559, 391));
    // The delta counts from the press, so the result is 100 - 10 = 90 and 100 + 5 = 105. Adding it
    // to the previous step would give (120, 145).
    dragTo({-10, 5});
    EXPECT_EQ(dialog->geometry(), QRect(90, 105, 559, 391));
    release({-10, 5});

    const QRect start = dialog->geometry();
    pressAt({2, 2});   // top left corner
    dragTo({20, 10});
    // The bottom right corner stays in place: moving the top left corner by (20, 10) leaves 559 -
    // 20 = 539 by 391 - 10 = 381.
    EXPECT_EQ(dialog->geometry(), QRect(start.left() + 20, start.top() + 10, 539, 381));
    release({20, 10});

    // a press in the content away from the edges neither moves nor resizes
    const QRect now = dialog->geometry();
    pressAt({280, 200});
    dragTo({50, 50});
    EXPECT_EQ(dialog->geometry(), now);
    release({50, 50});
}

TEST_F(FramelessDialogTest, AResizeBelowTheMinimumIsRefusedAndTheNextStepMeasuresFromThePress)
{
    pressAt({556, 388});
    ASSERT_EQ(dialog->resizeRegion(), 68);
    dragTo({-100, -100});   // 459 x 291 would be too small
    EXPECT_EQ(dialog->geometry(), QRect(100, 100, 559, 391));
    dragTo({-59, 0});       // 500 wide: allowed
    EXPECT_EQ(dialog->geometry(), QRect(100, 100, 500, 391));
    dragTo({-60, 0});       // 499 wide: refused, the last good geometry stays
    EXPECT_EQ(dialog->geometry(), QRect(100, 100, 500, 391));
    // The sizes 559 + 10 = 569 and 391 + 10 = 401 start from the geometry at the press, not from
    // the 500 pixels left by the steps in between.
    dragTo({10, 10});
    EXPECT_EQ(dialog->geometry(), QRect(100, 100, 569, 401));
    release({10, 10});

    pressAt({2, 200});      // the left edge moves the left side only
    dragTo({-20, 30});
    // The 30 pixels downwards have no effect in this band. The left side goes from 100 to 80 and
    // the width from 569 to 589, so the right side stays where it was.
    EXPECT_EQ(dialog->geometry(), QRect(80, 100, 589, 401));
    release({-20, 30});
}

TEST_F(FramelessDialogTest, APinnedDialogNeitherMovesResizesMaximisesNorMinimises)
{
    // The button toggles: this click ends the floating state, and the one near the end of the test
    // brings it back.
    button("btnFix")->click();
    ASSERT_FALSE(dialog->isFloating());
    const QRect start = dialog->geometry();

    pressAt({200, 15});
    dragTo({30, 30});
    release({30, 30});
    hover({556, 388});
    EXPECT_EQ(dialog->resizeRegion(), 34);   // the cursor no longer follows the edges
    // The press lies in the bottom right corner band, where a floating dialog would start a resize
    // with region 68.
    mouse(QEvent::MouseButtonPress, dialog->mapToGlobal(QPoint(556, 388)));
    mouse(QEvent::MouseMove, dialog->mapToGlobal(QPoint(600, 420)));
    doubleClickAt({200, 15});
    button("btnMax")->click();
    button("btnMin")->click();
    testkit::processEvents();
    EXPECT_EQ(dialog->geometry(), start);
    EXPECT_FALSE(dialog->isMaximized());
    EXPECT_FALSE(dialog->isMinimized());

    button("btnFix")->click();   // floating again
    EXPECT_TRUE(dialog->isFloating());
    // The same double click had no effect while the dialog was pinned. That it maximises now shows
    // that the events do reach the dialog and that pinning was what stopped them.
    doubleClickAt({200, 15});
    EXPECT_TRUE(dialog->isMaximized());
}

TEST_F(FramelessDialogTest, AMaximisedDialogStaysPutAndADoubleClickRestoresIt)
{
    button("btnMax")->click();
    testkit::processEvents();
    ASSERT_TRUE(dialog->isMaximized());
    // Read after the events are processed, so that the later comparisons use the settled geometry.
    const QRect maximised = dialog->geometry();

    pressAt({200, 15});
    dragTo({40, 40});
    release({40, 40});
    EXPECT_EQ(dialog->geometry(), maximised);
    hover({2, 200});   // a maximised dialog shows no resize band
    EXPECT_EQ(dialog->resizeRegion(), 34);
    mouse(QEvent::MouseButtonPress, dialog->mapToGlobal(QPoint(2, 200)));
    mouse(QEvent::MouseMove, dialog->mapToGlobal(QPoint(60, 200)));
    EXPECT_EQ(dialog->geometry(), maximised);

    // The double click and the btnMax button switch the same state, so either one can undo the
    // other.
    doubleClickAt({200, 15});
    EXPECT_FALSE(dialog->isMaximized());
    button("btnMax")->click();
    EXPECT_TRUE(dialog->isMaximized());
    button("btnMax")->click();
    EXPECT_FALSE(dialog->isMaximized());
    doubleClickAt({200, 200});   // below the title nothing happens
    EXPECT_FALSE(dialog->isMaximized());
}

TEST_F(FramelessDialogTest, WithResizingOffTheCursorAndRegionStay)
{
    dialog->setResizeEnable(false);
    EXPECT_FALSE(dialog->getResizeEnable());
    hover({556, 388});
    EXPECT_EQ(dialog->resizeRegion(), 34);
    EXPECT_EQ(dialog->cursor().shape(), Qt::ArrowCursor);

    dialog->setResizeEnable(true);
    hover({556, 200});
    EXPECT_EQ(dialog->resizeRegion(), 66);
    // Switching resizing off freezes the region instead of resetting it: the hover over the centre
    // leaves 66 and the horizontal cursor, where 34 and the arrow would otherwise follow.
    dialog->setResizeEnable(false);
    hover({280, 200});
    EXPECT_EQ(dialog->resizeRegion(), 66);
    EXPECT_EQ(dialog->cursor().shape(), Qt::SizeHorCursor);

    dialog->setMoveEnable(false);
    // The region is still 66 here, so resizing must be on for the next hover to bring it back to
    // the centre. After that the move flag alone decides whether the title drag has an effect.
    dialog->setResizeEnable(true);
    hover({200, 15});
    pressAt({200, 15});
    dragTo({30, 30});
    EXPECT_EQ(dialog->geometry(), QRect(100, 100, 559, 391));
}

TEST_F(FramelessDialogTest, ContentIsEmbeddedOnce)
{
    QDialog* content = dialog->getContentDialog();
    // A second call has to return the same object; a new one for each call would lose what a
    // subclass had already put on the first.
    EXPECT_EQ(dialog->getContentDialog(), content);
    // Not being a window means that the content dialog is drawn inside its parent and does not
    // open as a top-level window of its own.
    EXPECT_FALSE(content->isWindow());
    EXPECT_TRUE(content->testAttribute(Qt::WA_StyledBackground));
    EXPECT_TRUE(child("contentWrapper")->isAncestorOf(content));
    QWidget* widget = dialog->getContentWidget();
    EXPECT_EQ(dialog->getContentWidget(), widget);
    EXPECT_NE(static_cast<QWidget*>(content), widget);

    // Created without a parent; once it sits below contentWrapper, the Qt object tree deletes it
    // with the dialog.
    auto* own = new QWidget;
    dialog->setContentWidget(own);
    EXPECT_TRUE(child("contentWrapper")->isAncestorOf(own));
    dialog->setContentWidget(nullptr);
    // Embedding the dialog in itself would make a cycle in the widget tree, so the call must leave
    // it without a parent, just as the null before it must do no harm.
    dialog->setContentWidget(dialog.get());
    EXPECT_EQ(dialog->parentWidget(), nullptr);
}

TEST_F(FramelessDialogTest, DownSignalsAndCloseClosesByButtonAndEscape)
{
    QSignalSpy down(dialog.get(), &FramelessDialog::downClicked);
    button("btnDown")->click();
    EXPECT_EQ(down.count(), 1);
    button("btnClose")->click();
    EXPECT_FALSE(dialog->isVisible());
    // Escape is checked through the button's shortcut property, as the click above has already
    // closed the dialog.
    EXPECT_EQ(button("btnClose")->shortcut(), QKeySequence(Qt::Key_Escape));
}
