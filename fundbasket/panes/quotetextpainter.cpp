/*
 * Draws text at baselines through a borrowed painter and logs what was drawn; constructing a
 * helper empties the log.
 */
#include "fundbasket/panes/quotetextpainter.h"

#include <QFontMetrics>
#include <QPainter>

QuoteTextPainter::QuoteTextPainter(QPainter& painter, QVector<DrawnText>& drawn)
    : m_painter(painter)
    , m_drawn(drawn)
{
    m_drawn.clear();
}

void QuoteTextPainter::drawAt(int x, int y, const QString& text)
{
    if (text.isEmpty())
        return;
    m_painter.drawText(x, y, text);
    // The point goes through the painter's transform, so the log stays right under a translated or
    // scaled painter.
    m_drawn.push_back({m_painter.transform().map(QPoint(x, y)), text, m_painter.pen().color()});
}

void QuoteTextPainter::drawRightAligned(int endX, int y, const QString& text)
{
    drawAt(endX - m_painter.fontMetrics().horizontalAdvance(text), y, text);
}

void QuoteTextPainter::setColour(const QColor& colour)
{
    m_painter.setPen(colour);
}
