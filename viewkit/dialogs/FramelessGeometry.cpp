/*
 * Sorts a point into one of nine bands and turns cursor travel into a new window position or
 * rectangle. Callers store the start with press(), then ask movedTopLeft() or resized() for later
 * cursor positions; both only read the stored press. regionAt() supplies the region that
 * cursorFor() and resized() take.
 */
#include "viewkit/dialogs/FramelessGeometry.h"

int FramelessGeometry::regionAt(QPoint point, QSize size, int margin)
{
    int column = MiddleColumn;
    if (point.x() < margin)
        column = LeftBand;
    else if (point.x() > size.width() - margin)
        column = RightBand;
    int row = MiddleRow;
    if (point.y() < margin)
        row = TopBand;
    else if (point.y() > size.height() - margin)
        row = BottomBand;
    return column | row;
}

Qt::CursorShape FramelessGeometry::cursorFor(int region)
{
    switch (region) {
    case TopLeft:
    case BottomRight:
        return Qt::SizeFDiagCursor;
    case BottomLeft:
    case TopRight:
        return Qt::SizeBDiagCursor;
    case Left:
    case Right:
        return Qt::SizeHorCursor;
    case Top:
    case Bottom:
        return Qt::SizeVerCursor;
    default:
        return Qt::ArrowCursor;
    }
}

void FramelessGeometry::press(QPoint globalPos, QRect geometry)
{
    m_pressGlobalPos = globalPos;
    m_pressGeometry = geometry;
}

QPoint FramelessGeometry::movedTopLeft(QPoint globalPos) const
{
    return m_pressGeometry.topLeft() + (globalPos - m_pressGlobalPos);
}

QRect FramelessGeometry::resized(QPoint globalPos, int region, QSize minimum) const
{
    const QPoint d = globalPos - m_pressGlobalPos;
    QRect r = m_pressGeometry;
    // QRect's setLeft and setTop leave the opposite edge in place, so dragging the left band from
    // x 100 to 90 widens the rectangle by 10.
    if (region & LeftBand)
        r.setLeft(r.left() + d.x());
    else if (region & RightBand)
        r.setRight(r.right() + d.x());
    if (region & TopBand)
        r.setTop(r.top() + d.y());
    else if (region & BottomBand)
        r.setBottom(r.bottom() + d.y());
    // One side below its minimum refuses the whole step, the other axis included.
    if (r.width() < minimum.width() || r.height() < minimum.height())
        return QRect();
    return r;
}
