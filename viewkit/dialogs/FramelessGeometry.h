#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

// Geometry of a window that draws its own frame: which edge band a point falls in, the
// cursor of that band, and the geometry that a move or an edge drag gives, measured from
// the press. It keeps no widget, so every frameless window can use the same arithmetic.
class FramelessGeometry
{
public:
    // A region is a column part plus a row part; the nine sums name the bands.
    enum Part {
        LeftBand = 0x10,
        MiddleColumn = 0x20,
        RightBand = 0x40,
        TopBand = 0x01,
        MiddleRow = 0x02,
        BottomBand = 0x04,
    };
    enum Region {
        TopLeft = LeftBand | TopBand,             // 17
        Left = LeftBand | MiddleRow,              // 18
        BottomLeft = LeftBand | BottomBand,       // 20
        Top = MiddleColumn | TopBand,             // 33
        Centre = MiddleColumn | MiddleRow,        // 34, no edge
        Bottom = MiddleColumn | BottomBand,       // 36
        TopRight = RightBand | TopBand,           // 65
        Right = RightBand | MiddleRow,            // 66
        BottomRight = RightBand | BottomBand,     // 68
    };

    // The region of point (window coordinates) in a window of size with bands margin wide.
    static int regionAt(QPoint point, QSize size, int margin);
    static Qt::CursorShape cursorFor(int region);

    // Remembers where a press was and the window's geometry then; moves and drags are
    // measured from here, so a refused step does not shift the next one.
    void press(QPoint globalPos, QRect geometry);
    QPoint pressGlobalPos() const { return m_pressGlobalPos; }
    QRect pressGeometry() const { return m_pressGeometry; }

    // Top-left corner after the cursor went from the press to globalPos.
    QPoint movedTopLeft(QPoint globalPos) const;
    // Geometry after dragging region's edges from the press to globalPos; an empty rectangle
    // when that would be smaller than minimum (the step is refused, not clamped).
    QRect resized(QPoint globalPos, int region, QSize minimum) const;

private:
    QPoint m_pressGlobalPos;
    QRect m_pressGeometry;
};
