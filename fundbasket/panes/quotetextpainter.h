#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <QVector>

class QPainter;

// One text of a hand-painted quote widget, where and in which colour it was drawn (widget
// coordinates of its baseline start). The widgets keep the texts of their last paint, so
// what a trader sees can be checked without reading pixels.
struct DrawnText
{
    QPoint at;
    QString text;
    QColor colour;
};

// Draws texts at baselines, left- or right-aligned, with the painter's current pen and keeps
// each one in the widget's list of drawn texts.
class QuoteTextPainter
{
public:
    QuoteTextPainter(QPainter& painter, QVector<DrawnText>& drawn);

    void drawAt(int x, int y, const QString& text);
    // The text ends at x.
    void drawRightAligned(int endX, int y, const QString& text);
    void setColour(const QColor& colour);
    QPainter& painter() { return m_painter; }

private:
    QPainter& m_painter;
    QVector<DrawnText>& m_drawn;
};
