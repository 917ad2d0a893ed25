/*
 * Turns plain mouse moves into window moves and resizes without needing a press event: the first
 * move with the left button held over a band starts the drag. mouseMove() then stays in that mode,
 * kept in m_edge or m_moving, until release() clears both, so the owner has to pass button
 * releases on. FramelessGeometry does the band arithmetic, and kEdgeRegions translates between its
 * regions and the edge numbers; the order of that table must match FramelessEdge.
 */
#include "viewkit/dialogs/FramelessWindowMouse.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

namespace {

// the edges in the order of FramelessEdge, as regions of FramelessGeometry
const int kEdgeRegions[] = {
    FramelessGeometry::Centre,      FramelessGeometry::Top,    FramelessGeometry::TopRight,
    FramelessGeometry::Right,       FramelessGeometry::BottomRight, FramelessGeometry::Bottom,
    FramelessGeometry::BottomLeft,  FramelessGeometry::Left,   FramelessGeometry::TopLeft,
};

} // namespace

FramelessWindowMouse::FramelessWindowMouse(QWidget& window, int border, int titleHeight,
                                           std::function<void()> toggleMaximised)
    : m_window(window), m_border(border), m_titleHeight(titleHeight), m_toggleMaximised(std::move(toggleMaximised))
{
}

int FramelessWindowMouse::edgeAt(QPoint point, QSize size, int border)
{
    // the band takes the border's last pixel too
    const int region = FramelessGeometry::regionAt(point, size, border + 1);
    // The extra pixel matters on the far side: at width 100 and border 5, x 95 lies outside
    // mouseMove()'s inner rectangle (5 to 94), and regionAt() puts it in the right band only with
    // margin 6.
    for (int edge = EdgeNone; edge <= EdgeTopLeft; ++edge) {
        if (kEdgeRegions[edge] == region)
            return edge;
    }
    return EdgeNone;
}

Qt::CursorShape FramelessWindowMouse::cursorFor(int edge)
{
    // Keeps the table index in range; a number outside 1 to 8 gets the arrow.
    if (edge <= EdgeNone || edge > EdgeTopLeft)
        return Qt::ArrowCursor;
    return FramelessGeometry::cursorFor(kEdgeRegions[edge]);
}

QRect FramelessWindowMouse::availableArea(const QWidget& window)
{
    QScreen* holder = window.screen();
    if (!holder)
        holder = QGuiApplication::primaryScreen();
    // Without any screen the area is an empty rectangle.
    return holder ? holder->availableGeometry() : QRect();
}

bool FramelessWindowMouse::toggleMaximised(QWidget& window, QRect& normalGeometry)
{
    if (window.isMaximized()) {
        window.showNormal();
        window.setGeometry(normalGeometry);
        return false;
    }
    window.showMaximized();
    normalGeometry = window.geometry();
    window.setGeometry(availableArea(window));
    return true;
}

void FramelessWindowMouse::mouseMove(const QMouseEvent& event)
{
    // A running resize is handled before the band tests, because the cursor may leave the band
    // while it drags.
    if (m_edge != EdgeNone) {
        // the cursor itself, not the event: a resize makes Qt send moves of its own
        resizeTo(QCursor::pos());
        return;
    }
    if (m_moving) {
        m_window.move(event.globalPos() - m_dragOffset);
        return;
    }
    const QPoint p = event.pos();
    const int w = m_window.width();
    const int h = m_window.height();
    const bool leftHeld = event.buttons() & Qt::LeftButton;
    const QRect whole(0, 0, w, h);
    const QRect inner(m_border, m_border, w - 2 * m_border, h - 2 * m_border);
    if (whole.contains(p) && !inner.contains(p)) {
        const int edge = edgeAt(p, m_window.size(), m_border);
        m_window.setCursor(cursorFor(edge));
        if (!leftHeld)
            return;
        // Restoring starts no drag yet: the next move is tested against the restored window, and a
        // drag then starts from the new geometry.
        if (m_window.isMaximized()) {
            restoreUnderCursor(event.globalPos());
            return;
        }
        m_press.press(event.globalPos(), m_window.geometry());
        m_edge = edge;
        return;
    }
    if (whole.contains(p) && QRect(0, 0, w, m_titleHeight).contains(p)) {
        m_window.setCursor(Qt::ArrowCursor);
        if (!leftHeld)
            return;
        if (m_window.isMaximized()) {
            restoreUnderCursor(event.globalPos());
            return;
        }
        // The grip point inside the window: gripped at (40, 8), a cursor at global (500, 300) puts
        // the corner at (460, 292).
        m_dragOffset = p;
        m_moving = true;
        return;
    }
    m_window.setCursor(Qt::ArrowCursor);
    m_edge = EdgeNone;
    m_moving = false;
}

void FramelessWindowMouse::release()
{
    m_moving = false;
    m_edge = EdgeNone;
    m_window.setCursor(Qt::ArrowCursor);
}

void FramelessWindowMouse::resizeTo(QPoint globalPos)
{
    const QPoint start = m_press.pressGlobalPos();
    const QSize size0 = m_press.pressGeometry().size();
    const int dx = globalPos.x() - start.x();
    const int dy = globalPos.y() - start.y();
    const int region = kEdgeRegions[m_edge];
    // These start from the present geometry so that an axis the dragged edge does not touch stays
    // as it is.
    int width = m_window.width();
    int height = m_window.height();
    int left = m_window.x();
    int top = m_window.y();
    if (region & FramelessGeometry::LeftBand) {
        // Pressed at x 102 on a window 300 wide and now at 82, dx is -20, which gives width 320
        // and left 82.
        width = size0.width() - dx;
        left = start.x() + dx;
    } else if (region & FramelessGeometry::RightBand) {
        width = size0.width() + dx;
    }
    if (region & FramelessGeometry::TopBand) {
        height = size0.height() - dy;
        top = start.y() + dy;
    } else if (region & FramelessGeometry::BottomBand) {
        height = size0.height() + dy;
    }
    // the size first (the window's minimum holds it), then the position, so that a moved
    // edge follows the cursor
    m_window.resize(width, height);
    if (region & (FramelessGeometry::LeftBand | FramelessGeometry::TopBand))
        m_window.move(left, top);
}

void FramelessWindowMouse::restoreUnderCursor(QPoint globalPos)
{
    m_toggleMaximised();
    // The width is read after the toggle, so it is the restored one: cursor (800, 10) and width
    // 600 put the corner at (500, 6).
    m_window.move(globalPos.x() - m_window.width() / 2, globalPos.y() - 4);
}
