#include "frame/status/ScrollLabel.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTimerEvent>

ScrollLabel::ScrollLabel(QWidget* parent) : QLabel(parent)
{
    m_timer.start(kStepMs, this);
}

void ScrollLabel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QLabel::timerEvent(event);
        return;
    }
    ++m_offset;
    if (m_offset > m_textWidth + m_labelWidth)
        m_offset = 0;
    update();
}

void ScrollLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics = painter.fontMetrics();
    const int width = metrics.horizontalAdvance(text());
    const int baseLine = (height() + metrics.capHeight()) / 2;
    // a text of another width starts again from the right edge, from the next frame on
    if (width != m_textWidth && width > 0) {
        m_textWidth = width;
        m_offset = 0;
        return;
    }
    painter.drawText(m_labelWidth - m_offset, baseLine, text());
}

void ScrollLabel::resizeEvent(QResizeEvent* event)
{
    const int width = event->size().width();
    if (width > 10) {
        if (width < m_labelWidth)
            m_offset = 0;
        m_labelWidth = width;
    }
    QLabel::resizeEvent(event);
}
