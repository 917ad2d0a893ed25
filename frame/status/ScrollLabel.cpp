#include "frame/status/ScrollLabel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QResizeEvent>
#include <QTimerEvent>

ScrollLabel::ScrollLabel(QWidget* parent) : QLabel(parent)
{
    // the label draws its own ground, so that a frame of the run repaints nothing beneath it
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    QStyleOption option;
    option.initFrom(this);
    painter.fillRect(rect(), palette().brush(backgroundRole()));
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    const QFontMetrics metrics = painter.fontMetrics();
    const QPixmap& picture = textPicture(metrics);
    const int width = picture.isNull() ? 0 : qRound(picture.width() / picture.devicePixelRatio());
    const int baseLine = (height() + metrics.capHeight()) / 2;
    // a text of another width starts again from the right edge, from the next frame on
    if (width != m_textWidth && width > 0) {
        m_textWidth = width;
        m_offset = 0;
        return;
    }
    if (!picture.isNull())
        painter.drawPixmap(m_labelWidth - m_offset, baseLine - metrics.ascent(), picture);
}

const QPixmap& ScrollLabel::textPicture(const QFontMetrics& metrics)
{
    const QString shown = text();
    const QColor colour = palette().color(foregroundRole());
    if (shown == m_pictureText && font() == m_pictureFont && colour == m_pictureColour && !m_picture.isNull())
        return m_picture;
    m_pictureText = shown;
    m_pictureFont = font();
    m_pictureColour = colour;
    const int width = metrics.horizontalAdvance(shown);
    if (width <= 0) {
        m_picture = QPixmap();
        return m_picture;
    }
    const qreal ratio = devicePixelRatioF();
    m_picture = QPixmap(QSize(width, metrics.height()) * ratio);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(Qt::transparent);
    QPainter painter(&m_picture);
    painter.setFont(font());
    painter.setPen(colour);
    painter.drawText(0, metrics.ascent(), shown);
    return m_picture;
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
