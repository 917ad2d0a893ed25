#pragma once

#include "viewkit/dialogs/FramelessGeometry.h"
#include <QPoint>
#include <QRect>
#include <functional>

class QMouseEvent;
class QWidget;

// Edge of a frameless window that a resize drags, numbered clockwise from the top.
enum FramelessEdge
{
    EdgeNone = 0,
    EdgeTop = 1,
    EdgeTopRight = 2,
    EdgeRight = 3,
    EdgeBottomRight = 4,
    EdgeBottom = 5,
    EdgeBottomLeft = 6,
    EdgeLeft = 7,
    EdgeTopLeft = 8,
};

// Moves and resizes a main window that draws its own frame (the terminal's frame window, a
// tab dragged out of it): the left button held over the border band resizes, over the title
// band it moves; a maximised window is first restored under the cursor. A dragged left or
// top edge goes to the cursor itself, a right or bottom edge grows by the cursor's way.
class FramelessWindowMouse
{
public:
    // border: width of the band along the edges; titleHeight: the band along the top that
    // moves the window; toggleMaximised: the window's own maximise/restore, which takes a
    // maximised window back to its normal geometry before it moves under the cursor.
    FramelessWindowMouse(QWidget& window, int border, int titleHeight, std::function<void()> toggleMaximised);

    // The edge of a position in window coordinates of a window of the size.
    static int edgeAt(QPoint point, QSize size, int border);
    static Qt::CursorShape cursorFor(int edge);
    // The available area of the window's screen (the primary screen's before it has one).
    static QRect availableArea(const QWidget& window);
    // Maximises the window over its screen's available area, keeping its normal geometry in
    // normalGeometry, or takes it back there; true when it is maximised now.
    static bool toggleMaximised(QWidget& window, QRect& normalGeometry);

    void mouseMove(const QMouseEvent& event);
    void release();

    int resizeEdge() const { return m_edge; }
    bool isMoving() const { return m_moving; }

private:
    void resizeTo(QPoint globalPos);
    void restoreUnderCursor(QPoint globalPos);

    QWidget& m_window;
    const int m_border;
    const int m_titleHeight;
    std::function<void()> m_toggleMaximised;
    bool m_moving = false;
    QPoint m_dragOffset;           // cursor in window coordinates at the start of a move
    FramelessGeometry m_press;     // global cursor and the window's geometry at the start of a resize
    int m_edge = EdgeNone;
};
